#include "automation/ui/AlmRunDlgForm.h"

#include <QLabel>

TKAlmRunDlgForm::TKAlmRunDlgForm(TJob& job, std::shared_ptr<const TRunTextsFeed> texts, QWidget* parent)
    : TCommRunWindow(job, std::move(texts), {"KAlmRunDlgForm", 5610, 5605, "Alarm/message protocol"}, parent)
{
    status = AddRow("TxtStatus", 693, "Status", "LblStatus");
    lastCallTime = AddRow("TxtLastCall", 5604, "Last alarm", "LblLastCallTime");
    station = AddRow("TxtMs", 131, "Station", "LblMs");
    sensor = AddRow("TxtSs", 132, "Sensor", "LblSs");
    FinishLayout();
}

void TKAlmRunDlgForm::ShowRunTexts(const TKomRuntimeText& runTexts)
{
    status->setText(runTexts.StatusText);
    // The run keeps the time of its last alarm where a polling run keeps its next call.
    lastCallTime->setText(RunTimeText(runTexts.NextCallTime));
    station->setText(runTexts.StationText);
    sensor->setText(runTexts.SensorText);
    ShowStatusBarText(runTexts.StatusBarText);
}
