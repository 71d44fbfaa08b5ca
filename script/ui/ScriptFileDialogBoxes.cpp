/*
 * Answers a script's request for a file name or a printer setup with modal dialogs owned by the
 * window DialogOwner gives. Switching the registration on puts both functions into the shared hook
 * object; switching it off removes them again, so the hooks hold either both or neither. A
 * cancelled file dialog reaches the script side as an empty name.
 */
#include "script/ui/ScriptFileDialogBoxes.h"

#include "core/ui/PrintDialog.h"
#include "core/ui/ScreenFit.h"
#include "script/env/functions/FileDialogFunctions.h"

#include <QFileDialog>

namespace {

QString AskScriptFileInDialog(const TScriptFileRequest& request)
{
    QFileDialog dialog(DialogOwner());
    dialog.setObjectName(QStringLiteral("ScriptFileDialog"));
    KeepAboveStayOnTopWindows(dialog);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.Folder.isEmpty())
        dialog.setDirectory(request.Folder);
    if (!request.Filter.isEmpty())
        dialog.setNameFilter(request.Filter);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                 : QString();
}

bool AskScriptPrinterSetupInDialog()
{
    return RunPrintDialog(ScriptPrinter(), DialogOwner(), QStringLiteral("PrinterSetupDialog"));
}

}  // namespace

void RegisterScriptFileDialogs(bool on)
{
    TScriptFileDialogs& dialogs = ScriptFileDialogs();
    // A hook object as freshly constructed carries the answers without windows, so they need not
    // be repeated here.
    const TScriptFileDialogs withoutWindows;
    dialogs.AskFile = on ? AskScriptFileInDialog : withoutWindows.AskFile;
    dialogs.AskPrinterSetup = on ? AskScriptPrinterSetupInDialog : withoutWindows.AskPrinterSetup;
}
