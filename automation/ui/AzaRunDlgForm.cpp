/*
 * Lays out the value labels of a reading job's run window and copies each new set of run texts
 * into them.
 */
#include "automation/ui/AzaRunDlgForm.h"

#include <QLabel>

TKAZRunDlgForm::TKAZRunDlgForm(TJob& job, std::shared_ptr<const TRunTextsFeed> texts, QWidget* parent)
    : TCommRunWindow(job, std::move(texts), {"KAZRunDlgForm", 5550, 5552, "Auto read protocol"}, parent)
{
    status = AddRow("TxtStatus", 693, "Status", "LblStatus");
    // AddBeside() uses the row added last, so the limit status shares the status row and the value
    // kind shares the sensor row; the call order decides this.
    limitStatus = AddBeside("LblLimitStatus");
    nextCallTime = AddRow("TxtNextCall", 5551, "Next call", "LblNextCallTime");
    station = AddRow("TxtMs", 131, "Station", "LblMs");
    sensor = AddRow("TxtSs", 132, "Sensor", "LblSs");
    valueKind = AddBeside("LblWerteart");
    FinishLayout();
}

void TKAZRunDlgForm::ShowRunTexts(const TKomRuntimeText& runTexts)
{
    status->setText(runTexts.StatusText);
    limitStatus->setText(runTexts.LimitStatusText);
    nextCallTime->setText(RunTimeText(runTexts.NextCallTime));
    station->setText(runTexts.StationText);
    sensor->setText(runTexts.SensorText);
    valueKind->setText(runTexts.ValueKindText);
    ShowStatusBarText(runTexts.StatusBarText);
}
