/*
 * Turns a snapshot of the graph window's state into menu item states and key commands. The two
 * menu functions fill a map keyed by object name, which the window then applies to its items; the
 * key function returns a single command for the window to carry out. The click helpers work out
 * the next min-max or sum line setting, which comes back as input when the states are next
 * computed. No state is kept between calls, so the result is only as current as the snapshot
 * passed in.
 */
#include "graph/window/GraphMenus.h"

#include "core/base/LangTexts.h"

#include <Qt>

namespace {
// Ruler distances are in days, so the limit is as well.
constexpr double TenSeconds = 10.0 / 86400;

bool Offers(const TGraphMenuInput& in, TGraphEvaluation e)
{
    return in.Evaluations.count(e) > 0;
}

// Leaves the item visible; Shown below instead sets visibility and leaves the item unchecked.
TMenuItemState Item(bool enabled, bool checked = false)
{
    TMenuItemState state;
    state.Enabled = enabled;
    state.Checked = checked;
    return state;
}

TMenuItemState Shown(bool visible, bool enabled = true)
{
    TMenuItemState state;
    state.Visible = visible;
    state.Enabled = enabled;
    return state;
}
} // namespace

bool CanZoomToRulers(bool rulersVisible, double distance)
{
    // Exactly ten seconds is not enough, and a negative distance fails too, so the caller has to
    // pass the distance without a sign.
    return rulersVisible && distance > TenSeconds;
}

TMenuStates GraphPopupStates(const TGraphMenuInput& in)
{
    const bool single = in.SensorCount == 1;
    TMenuStates s;
    // A curve being shaped keeps the view its points were placed in.
    s[QStringLiteral("LinealZoomMenu")] =
        Item(!in.CurveShaped && CanZoomToRulers(in.RulersVisible, in.RulerDistance));
    s[QStringLiteral("ReZoomMenu")] = Item(!in.CurveShaped && in.Zoomed);
    s[QStringLiteral("LinealMenu")] = Item(true, in.RulersVisible);
    s[QStringLiteral("Bedienelemente1")] = Item(true, in.ControlsVisible);
    // Needs aggregated values (daily, monthly or yearly) of a window with one sensor; single
    // values leave it disabled.
    s[QStringLiteral("StatistikMenu")] = Item(single && in.ValueType >= 1 && in.ValueType <= 3);
    // Also gates the check marks below: a SumLineMode left over from single values checks nothing
    // once daily values are shown.
    const bool sumLine = single && in.ValueType == 0 && !in.StatusSensor;
    s[QStringLiteral("SummenlinieMenuItem")] = Item(sumLine);
    // Position i stands for SumLineMode i + 1, so the order of the names matters; mode 0 checks
    // none.
    const char* sumItems[] = {"SummeMenuItem", "IntegralSecMenuItem", "IntegralMinMenuItem", "IntegralHourMenuItem"};
    for (int i = 0; i < 4; ++i)
        s[QString::fromLatin1(sumItems[i])] = Item(true, sumLine && in.SumLineMode == i + 1);
    // One numeric table per window; the open one comes to the front through the button.
    const bool newTable = Offers(in, TGraphEvaluation::NumericTable) && !in.NumTableOpen;
    // The view's item and the editor's item stand in one popup: one of them shows.
    s[QStringLiteral("NumerikMenuItem1")] = Shown(!in.EditorActive, newTable);
    // Both items get the same enabled state, so switching the editor on or off changes only which
    // one is seen.
    s[QStringLiteral("NumerikMenuItem2")] = Shown(in.EditorActive, newTable);
    // A status sensor's series is not edited by hand.
    s[QStringLiteral("Editor1")] = Item(!in.EditorActive && !in.StatusSensor);

    // The position in this list is compared with the page number, so the order must follow
    // TPeriodPage.
    const char* periodItems[] = {"ZeitraumMenuItem", "TagMenuItem", "MonatMenuItem", "HalbjahrMenuItem", "JahrMenuItem"};
    for (int p = 0; p < 5; ++p)
        s[QString::fromLatin1(periodItems[p])] = Item(true, in.Page == p);

    s[QStringLiteral("EinzelwertMenuItem")] = Item(true, in.ValueType == 0);
    // Rows are value types 1 to 3, columns source types 0 to 2. Value type 2 with source type 1
    // checks MWgewMittelMenuItem alone; value type 0 checks none of the nine.
    const char* valueItems[3][3] = {{"TWMittelMenuItem", "TWgewMittelMenuItem", "TWSummeMenuItem"},
                                    {"MWMittelMenuItem", "MWgewMittelMenuItem", "MWSummeMenuItem"},
                                    {"JWMittelMenuItem", "JWgewMittelMenuItem", "JWSummeMenuItem"}};
    for (int v = 1; v <= 3; ++v) {
        const bool shown = in.ValueType == v;
        s[QString::fromLatin1(valueItems[v - 1][0])] = Item(in.MeansAllowed, shown && in.SourceType == 0);
        // The time-weighted mean is offered for aperiodic sensors only, on top of the general
        // permission for means.
        s[QString::fromLatin1(valueItems[v - 1][1])] =
            Item(in.MeansAllowed && !in.Periodic, shown && in.SourceType == 1);
        s[QString::fromLatin1(valueItems[v - 1][2])] = Item(in.SumsAllowed, shown && in.SourceType == 2);
    }
    s[QStringLiteral("Rasterhorizontal")] = Item(true, in.XRaster);
    s[QStringLiteral("Rastervertikal")] = Item(true, in.YRaster);

    // The two extreme pairs of an aggregated value come from the next finer values.
    static const int minMaxTexts[4][2] = {{7, 6}, {7, 6}, {8, 7}, {9, 8}};
    // Single values and values out of range take row 1, which also keeps the index inside the
    // table. For yearly values, type 3, the captions are texts 9 and 8.
    const int v = in.ValueType >= 1 && in.ValueType <= 3 ? in.ValueType : 1;
    TMenuItemState step1 = Item(true, in.MinMaxShown && in.MinMaxStep == 1);
    step1.Caption = LangText(minMaxTexts[v][0]);
    TMenuItemState step2 = Item(true, in.MinMaxShown && in.MinMaxStep == 2);
    step2.Caption = LangText(minMaxTexts[v][1]);
    s[QStringLiteral("MinMaxStep1MenuItem")] = step1;
    s[QStringLiteral("MinMaxStep2MenuItem")] = step2;
    s[QStringLiteral("GleitendesMittel21")] = Item(true, in.FilterShown);

    // The position is the GraphType number, so a new drawing type has to be added at the end and
    // the loop limit raised.
    const char* typeItems[] = {"PolygonMenuItem", "TreppeMenuItem", "BalkenMenuItem",
                               "KreuzeMenuItem",  "DotsMenuItem",   "PeaksMenuItem"};
    for (int t = 0; t < 6; ++t)
        s[QString::fromLatin1(typeItems[t])] = Item(true, in.GraphType == t);
    // The editor works on single values drawn as a polygon: its popup changes neither.
    s[QStringLiteral("GraphtypMenuItem")] = Item(!in.StatusSensor && !in.EditorActive);
    s[QStringLiteral("WerteartMenuItem")] = Item(!in.StatusSensor && !in.EditorActive);
    s[QStringLiteral("AutoRepaintMenuItem")] = Item(true, in.AutoRepaint);
    return s;
}

TMenuStates ExtrasMenuStates(const TGraphMenuInput& in)
{
    const bool german = in.LanguageOffset == 0;
    const bool single = in.SensorCount == 1;
    TMenuStates s;
    // Language and status sensor decide whether a report item is there at all; several sensors, a
    // running editor or a service that does not offer the report only grey it out.
    auto report = [&](TGraphEvaluation e) {
        return Shown(german && !in.StatusSensor, single && !in.EditorActive && Offers(in, e));
    };
    s[QStringLiteral("HaupttabelleMenu")] = report(TGraphEvaluation::MainTableReport);
    s[QStringLiteral("DauertabelleMenu")] = report(TGraphEvaluation::DurationTable);
    s[QStringLiteral("JahrbuchseiteMenu")] = report(TGraphEvaluation::YearbookPage);
    s[QStringLiteral("LangzeitauswertungMenuItem")] = Item(Offers(in, TGraphEvaluation::LongTermReport));
    // Hidden outside German like the reports, but neither a status sensor nor a running editor
    // affects it.
    s[QStringLiteral("JBSDornelMenuItem")] = Shown(german, Offers(in, TGraphEvaluation::CustomerPage));
    s[QStringLiteral("KorrelogrammMenuItem")] =
        Item(!in.EditorActive && Offers(in, TGraphEvaluation::Correlation));
    s[QStringLiteral("DepthPlotMenuItem")] = Item(Offers(in, TGraphEvaluation::DepthDiagram));
    // The check mark follows TrendShown even while the item is disabled.
    s[QStringLiteral("TrendMenuItem")] =
        Item(!in.EditorActive && Offers(in, TGraphEvaluation::TrendPolynomial), in.TrendShown);
    s[QStringLiteral("NumerikMenuItem3")] = Item(Offers(in, TGraphEvaluation::NumericTable));
    s[QStringLiteral("NavigationshilfeMenuItem")] = Item(single && !in.EditorActive, in.NavBarVisible);
    s[QStringLiteral("AutoRepaintMenuItem")] = Item(true, in.AutoRepaint);
    s[QStringLiteral("SearchGapsMenuItem")] = Item(true);
    // Needs a single virtual sensor, no running editor and a registered recompute service; if one
    // of these fails the item stays visible but disabled.
    s[QStringLiteral("VirtSensorrechnenMenuItem")] =
        Item(single && in.VirtualSensor && !in.EditorActive && in.RecomputeOffered);
    // A file goes into the one sensor shown; UVF and GW-1 plain text are German formats.
    s[QStringLiteral("ExtrasImportMenuItem")] = Item(single && !in.StatusSensor && in.ImportOffered);
    s[QStringLiteral("ImportUVF1MenuItem")] = Shown(german);
    s[QStringLiteral("GW1KlartextImportMenuItem")] = Shown(german);
    return s;
}

void ClickMinMaxItem(bool& shown, int& step, int clicked)
{
    // With step 1 shown, a click on 2 keeps the band and changes the step to 2; a second click on
    // 2 hides the band and leaves step at 2.
    if (shown && step == clicked) {
        shown = false;
        return;
    }
    shown = true;
    step = clicked;
}

int ClickSumLineItem(int current, int clicked)
{
    // With mode 3 active, a click on 3 gives 0 and a click on 4 gives 4, so two modes are never on
    // together.
    return current == clicked ? 0 : clicked;
}

TGraphKeyCommand GraphKeyCommand(const TGraphKeyInput& in)
{
    // Each key checks its own conditions and gives None when they fail, so a caller can pass such
    // a key on to the focused control.
    switch (in.Key) {
    case Qt::Key_Escape:
        // A running editor keeps Escape from closing the window.
        return in.EditorActive ? TGraphKeyCommand::None : TGraphKeyCommand::Close;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!in.RulerFocus)
            return TGraphKeyCommand::None;
        return in.Key == Qt::Key_Left ? TGraphKeyCommand::StepRulerLeft : TGraphKeyCommand::StepRulerRight;
    case Qt::Key_Backspace:
        return in.CurveTool ? TGraphKeyCommand::DeleteCurvePoint : TGraphKeyCommand::None;
    case Qt::Key_Delete:
        // The order sets the priority: a running curve tool takes Delete before a selected note,
        // and a note before removal of a sensor. Otherwise correcting a curve could delete a note.
        if (in.CurveTool)
            return TGraphKeyCommand::DeleteCurvePoint;
        if (in.NoteSelected)
            return TGraphKeyCommand::DeleteNote;
        // With more than two sensors required, at least two remain after the removal. Sensor 1
        // cannot be removed, and the page control must hold the focus so that Delete pressed
        // elsewhere does not drop a curve.
        if (!in.EditorActive && in.SensorCount > 2 && in.ActiveSensor != 1 && in.TabsFocus)
            return TGraphKeyCommand::RemoveSensor;
        return TGraphKeyCommand::None;
    case Qt::Key_D:
        // Alt is ruled out because AltGr can arrive as Ctrl plus Alt on Windows and would
        // otherwise set off the shortcut.
        if (!in.Ctrl || in.Alt || in.EditorActive)
            return TGraphKeyCommand::None;
        return in.Shift ? TGraphKeyCommand::DayInfoAskDate : TGraphKeyCommand::DayInfo;
    case Qt::Key_A:
        // Unlike Ctrl+D, scaling also works while the editor runs.
        if (!in.Ctrl || in.Alt)
            return TGraphKeyCommand::None;
        return in.Shift ? TGraphKeyCommand::AutoScaleStacked : TGraphKeyCommand::AutoScale;
    case Qt::Key_Menu:
        return TGraphKeyCommand::ShowPopup;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Only the keypad's plus and minus change the period. While a date or time picker has the
        // focus they are left to it.
        if (!in.Keypad || in.EditorActive || in.PickerFocus)
            return TGraphKeyCommand::None;
        return in.Key == Qt::Key_Plus ? TGraphKeyCommand::NextPeriod : TGraphKeyCommand::PreviousPeriod;
    case Qt::Key_Space:
        return in.Online ? TGraphKeyCommand::OnlineKey : TGraphKeyCommand::None;
    case Qt::Key_F5:
        return TGraphKeyCommand::ArrangeWindows;
    case Qt::Key_F6:
        return in.Shift ? TGraphKeyCommand::MainWindow : TGraphKeyCommand::NextWindow;
    case Qt::Key_F11:
        return TGraphKeyCommand::ZoomBack;
    case Qt::Key_F12:
        return TGraphKeyCommand::ZoomBase;
    default:
        return TGraphKeyCommand::None;
    }
}
