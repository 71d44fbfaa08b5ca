#pragma once

// The graph window's export items, served by the writers of the export subsystem: lock-time
// question, target dialog, replace or append, the description and the writer's outcome.
// Registered at start-up in the graph window's export slot.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The dialogs the exports open; tests replace them so nothing waits on a user.
struct TGraphExportDialogs {
    // A save dialog starting at initialPath with the default extension; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& initialPath, const QString& extension)> SaveFile;
    // A folder dialog; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder)> ChooseFolder;
    // A question with the answers QMessageBox::Yes, No and Cancel.
    std::function<int(QWidget* parent, const QString& text)> AskYesNoCancel;
    // A choice from a list; empty when none was made.
    std::function<QString(QWidget* parent, const QString& caption, const QString& label, const QStringList& items,
                          const QString& current)>
        ChooseFromList;
};

// Replaces the dialogs; returns the ones in force before (empty members: the standard dialogs).
TGraphExportDialogs SetGraphExportDialogs(TGraphExportDialogs dialogs);

// The folder the save dialog starts in: the folder of the last chosen target (the program folder
// at first, empty after a cancelled dialog).
QString LastExportFolder();

void RegisterGraphExports(bool registering);
