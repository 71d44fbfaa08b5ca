// The graph window following new data and as the online view of a monitoring run.

#include "graph/ui/GraphForm.h"

#include "core/base/StationNumbers.h"
#include "graph/window/OnlineView.h"

#include <QDir>
#include <QMenuBar>
#include <algorithm>

void TGraphForm::SetAutoRepaint(bool on)
{
    autoRepaint = on;
    if (on)
        SetPeriodPage(ppRange);
}

// UpdateControls comes last because it reads the state set here: with navBarVisible false it keeps
// the navigation bar hidden.
void TGraphForm::MakeOnline(IOnlineGraphHost* host)
{
    onlineHost = host;
    onlineMinutes = OnlineMinuteChoices.front();
    for (QMenuBar* bar : findChildren<QMenuBar*>())
        bar->hide();
    SetControlsVisible(false);
    navBarVisible = false;
    rulersVisible = false;
    UpdateControls();
}

void TGraphForm::SetOnlineMinutes(int minutes)
{
    onlineMinutes = minutes;
    const TTimeRange shown = OnlineRange(view.EndTime, minutes);
    SetTimeRange(true, shown.Start, shown.End);
}

void TGraphForm::SetOverlayStatistics(bool on)
{
    overlayStatistics = on;
    RedrawGraph();
}

// Slots count from 1, and a slot outside the sensors is ignored. The range goes into the curve's
// settings, from which PaintCurves reads the inactive curves; the active one is painted from view,
// so view must take the values as well.
void TGraphForm::SetCurveRange(int slot, double yMin, double yMax)
{
    if (slot < 1 || slot > SensorCount())
        return;
    TGraphSensor& g = *sensors[size_t(slot - 1)];
    g.Settings.YMin = yMin;
    g.Settings.YMax = yMax;
    frameValid = false; // the value axes
    if (slot - 1 != active)
        return;
    view.YMin = yMin;
    view.YMax = yMax;
    TakeBaseRange();
    if (SensorCount() > 1)
        ShowSlotInPanel();
}

void TGraphForm::RefreshAfterNewData()
{
    if (IsOnline()) { // the monitoring run moves the range; the live series needs no reload
        RedrawGraph();
        return;
    }
    double newest = 0;
    for (auto& s : sensors) {
        s->Reload();
        newest = std::max(newest, s->Data->LastValidTime);
    }
    // Set directly, not through the tab bar: UpdateControls then selects the tab with its signals
    // blocked, so ApplyPeriodPage does not run from there and replace the range computed here.
    page = ppRange;
    const TTimeRange shown = FollowNewest({view.StartTime, view.EndTime}, newest);
    period = shown;
    SetTimeRange(false, shown.Start, shown.End);
    UpdateControls();
    RedrawGraph();
}

// Several slots may show the same sensor, so the loop goes on after a match and one redraw serves
// them all. Folders are compared without regard to case, and a number that TrySensorNumber rejects
// is compared as it stands. Returns false when no curve shows the sensor.
bool TGraphForm::ReloadSensor(const QString& stationFolder, const QString& sensor)
{
    // A store names its sensor in its file name ("SSD0001"), in upper case or not.
    auto normal = [](const QString& number) {
        QString result;
        return TrySensorNumber(number, result) ? result : number;
    };
    const QString folder = QDir::cleanPath(stationFolder);
    const QString number = normal(sensor);
    bool found = false;
    for (auto& s : sensors)
        if (QDir::cleanPath(s->StationDir).compare(folder, Qt::CaseInsensitive) == 0 &&
            normal(s->Settings.SensorNr) == number) {
            s->Reload();
            found = true;
        }
    if (found)
        RedrawGraph();
    return found;
}
