#pragma once

// What the graph window's menus and keys may do in the window's present state: the enabled,
// checked and visible states of the popup and Extras items (by the items' object names), and the
// command a key stands for. The window applies them; tests read them without a display.

#include "graph/window/GraphEvaluationService.h"
#include "graph/window/GraphPeriods.h"

#include <QString>
#include <map>
#include <set>

struct TMenuItemState {
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
    QString Caption; // empty: the item keeps its caption
    bool operator==(const TMenuItemState&) const = default;
};
using TMenuStates = std::map<QString, TMenuItemState>;

// The window state the menus depend on.
struct TGraphMenuInput {
    int SensorCount = 1;
    bool StatusSensor = false;
    bool MeansAllowed = true;
    bool SumsAllowed = false;
    bool Periodic = true;
    bool VirtualSensor = false;
    bool RecomputeOffered = false; // a recompute service is registered
    bool ImportOffered = false;    // a file import service is registered
    int ValueType = 0;
    int SourceType = 0;
    int GraphType = 0;
    TPeriodPage Page = ppRange;
    bool RulersVisible = true;
    double RulerDistance = 0; // days
    bool Zoomed = false;
    bool ControlsVisible = true;
    bool XRaster = false;
    bool YRaster = false;
    bool EditorActive = false;
    bool CurveShaped = false; // the editor's curve tool runs or a chart is being digitised
    bool NumTableOpen = false; // the window's numeric table is open
    bool NavBarVisible = true;
    bool AutoRepaint = false;
    bool FilterShown = false;
    bool MinMaxShown = false;
    int MinMaxStep = 1; // which extreme pair the band shows, 1 or 2
    bool TrendShown = false;
    int SumLineMode = 0; // 0 off, 1 running sum, 2..4 time integral per second, minute, hour
    int LanguageOffset = 0; // 0 German, 10000 English, 20000 French
    std::set<TGraphEvaluation> Evaluations; // the ones a registered service offers
};

TMenuStates GraphPopupStates(const TGraphMenuInput& in);
TMenuStates ExtrasMenuStates(const TGraphMenuInput& in);

// A click on min-max item step (1 or 2): the checked item switches the band off, the other one
// switches it to its step.
void ClickMinMaxItem(bool& shown, int& step, int clicked);
// A click on a sum line item (1 running sum, 2..4 integral per second, minute, hour): checks it
// alone, or unchecks it when it was checked; the new mode (0: no sum line).
int ClickSumLineItem(int current, int clicked);

// The commands of the graph window's keys.
enum class TGraphKeyCommand {
    None,
    Close,
    StepRulerLeft,
    StepRulerRight,
    DeleteNote,
    DeleteCurvePoint,
    DayInfo,
    DayInfoAskDate,
    RemoveSensor,
    AutoScale,
    AutoScaleStacked,
    ShowPopup,
    NextPeriod,
    PreviousPeriod,
    ZoomBack,
    ZoomBase,
    OnlineKey,      // Space in an online window goes to its monitoring run
    ArrangeWindows, // F5
    NextWindow,     // F6
    MainWindow,     // Shift+F6
};

struct TGraphKeyInput {
    int Key = 0; // Qt::Key
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Keypad = false;
    bool EditorActive = false;
    bool NoteSelected = false;
    bool CurveTool = false;   // a curve tool of the editor runs: Delete and Backspace remove its point
    bool RulerFocus = false;  // the paint box holds the focus, so the arrows step the active ruler
    bool PickerFocus = false; // one of the period's date and time pickers holds the focus
    bool TabsFocus = false;   // the multigraph's page control holds the focus
    int SensorCount = 1;
    int ActiveSensor = 1;
    bool Online = false;
};

TGraphKeyCommand GraphKeyCommand(const TGraphKeyInput& in);

// Zooming to the rulers needs them shown and more than 10 seconds apart.
bool CanZoomToRulers(bool rulersVisible, double distance);
