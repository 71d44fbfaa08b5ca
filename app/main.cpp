#include "core/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantor3"));

    SetProgramDir(ResolveProgramDir(QApplication::arguments(), QApplication::applicationDirPath()));
    QDir().mkpath(ProgramDir());

    QMainWindow mainWindow;
    mainWindow.setObjectName(QStringLiteral("Vantor3Form"));
    mainWindow.setWindowTitle(QStringLiteral("Vantor3"));
    mainWindow.resize(1024, 700);
    mainWindow.show();
    return QApplication::exec();
}
