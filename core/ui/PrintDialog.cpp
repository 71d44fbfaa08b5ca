#include "core/ui/PrintDialog.h"

#include "core/base/PrintSetup.h"
#include "core/ui/ScreenFit.h"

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
