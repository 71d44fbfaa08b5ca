// vantor3-example PROGRAM_FOLDER: puts the example workspace into a program folder that has no
// workspace list yet; a folder with one is left as it is.

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "platform/CNumbers.h"
#include "shell/ExampleWorkspace.h"

#include <QCoreApplication>
#include <QTextStream>
#include <exception>

// Exit codes: 0 after help or a finished run, 2 for a wrong command line, 1 when the work failed.
// Failure has two ways in: an exception, or a message sent to the sink, which goes to stderr and
// sets a flag that is read after CreateExampleWorkspace returns. A run that merely reported a
// problem therefore still ends with 1 and prints no success line.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    KeepCNumbers();
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    const char* const usage =
        "Usage: vantor3-example PROGRAM_FOLDER\n"
        "Puts the example workspace into a program folder that has no workspace list yet.\n";
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << usage;
        return 0;
    }
    // The list starts with the program's own name, so two entries mean one argument. A folder
    // whose name starts with a dash has to be given with a path, such as ./-data.
    if (arguments.size() != 2 || arguments[1].startsWith(QLatin1Char('-'))) {
        if (arguments.size() == 2)
            err << "vantor3-example: unknown option " << arguments[1] << '\n';
        err << usage;
        return 2;
    }
    bool failed = false;
    SetMessageSink([&](const QString& text) {
        err << text << '\n';
        failed = true;
    });
    try {
        const bool created = CreateExampleWorkspace(arguments[1], TodayDate());
        if (failed)
            return 1;
        QTextStream(stdout) << (created ? "Example workspace created in " : "Workspace list exists, nothing changed in ")
                            << arguments[1] << '\n';
        return 0;
    } catch (const std::exception& error) {
        err << "vantor3-example: " << error.what() << '\n';
        return 1;
    }
}
