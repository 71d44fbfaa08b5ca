#include "core/ui/ProgramEnd.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

QMetaObject::Connection EndEventLoopWithLastWindow(QGuiApplication& app)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { QCoreApplication::exit(0); });
}

bool CloseOtherWindows(const QWidget* mainWindow)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != mainWindow && window->isVisible() && window->testAttribute(Qt::WA_QuitOnClose) &&
            type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop)
            windows << window;
    }
    // Closing one may free another.
    for (const QPointer<QWidget>& window : windows)
        if (window && window->isVisible() && !window->close())
            return false;
    return true;
}
