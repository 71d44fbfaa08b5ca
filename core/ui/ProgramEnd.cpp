#include "core/ui/ProgramEnd.h"

#include <QGuiApplication>

QMetaObject::Connection EndEventLoopWithLastWindow(QGuiApplication& app)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { QCoreApplication::exit(0); });
}
