/*
 * Carries one page orientation from print to print: the printer gets it before the dialog opens,
 * and it is taken back from the printer only after OK, so a cancelled dialog leaves the shared
 * value as it was.
 */
#include "core/ui/PrintDialog.h"

#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "core/base/PrintSetup.h"
#include "core/ui/ScreenFit.h"
#include "platform/report/PdfFileJob.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QString>

void ApplyPrintSetup(QPrinter& printer)
{
    printer.setPageOrientation(PrintSetupOrientation());
}

bool RunPrintDialog(QPrinter& printer, QWidget* owner, const QString& objectName)
{
    ApplyPrintSetup(printer);
    QPrintDialog dialog(&printer, owner);
    dialog.setObjectName(objectName);
    KeepAboveStayOnTopWindows(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SetPrintSetupOrientation(printer.pageLayout().orientation());
    return true;
}

bool PrintShowingFailure(QPrinter& printer, const std::function<void()>& print)
{
    TPdfFileJob job(printer);
    print();
    // An empty text means success, so the same string decides both whether a message appears and
    // what is returned.
    const QString error = FinishPrintSaying(job);
    if (!error.isEmpty())
        ShowMessage(error);
    return error.isEmpty();
}
