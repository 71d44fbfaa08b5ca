// The graph window's menus: the menu bar, the popup menus and the state they are set from.

#include "graph/ui/GraphForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationLists.h"
#include "core/ui/FormTranslation.h"
#include "graph/editor/ValueClipboard.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphExportMenu.h"
#include "graph/ui/GraphImportMenu.h"
#include "graph/ui/GraphNavBar.h"
#include "graph/ui/GraphPaintBox.h"
#include "graph/window/DepthPlotMenu.h"
#include "graph/window/GraphDigitizing.h"
#include "graph/window/GraphExportService.h"
#include "graph/window/GraphRecompute.h"
#include "graph/window/OnlineView.h"

#include <QMenu>
#include <QMenuBar>
#include <cmath>

namespace {
// Builds the context menus and the menus of the bar, and brings their items in line with the
// window's state. Context menus are created for one showing and vanish when exec returns, while
// bar menus stay and, where their items depend on state, refresh them in aboutToShow. MenuInput
// collects that state, functions such as GraphPopupStates turn it into a table keyed by object
// name, and ApplyMenuStates writes the table to the items. The object names are therefore the link
// between an item and its state: an item whose name is not in the table is skipped without notice.
template <class Slot>
QAction* AddMenuItem(QMenu& menu, const char* name, const QString& caption, Slot slot, bool checkable = false)
{
    QAction* item = menu.addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(checkable);
    // A slot that takes a bool is connected directly and gets the new check state; one without
    // parameters is wrapped. With the menu as context, the connection ends when the menu is
    // destroyed.
    if constexpr (std::is_invocable_v<Slot, bool>)
        QObject::connect(item, &QAction::triggered, &menu, slot);
    else
        QObject::connect(item, &QAction::triggered, &menu, [slot](bool) { slot(); });
    return item;
}

QMenu* AddSubMenu(QMenu& menu, const char* name, const QString& caption)
{
    QMenu* sub = menu.addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name));
    // A submenu appears in its parent as an action. ApplyMenuStates looks up actions only, so
    // without this name it could neither disable nor hide the submenu as a whole.
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    return sub;
}

// The menu bar's items carry their text numbers, so that a language switch translates them.
template <class Slot>
QAction* AddTextItem(QMenu& menu, const char* name, int textId, Slot slot, bool checkable = false)
{
    QAction* item = AddMenuItem(menu, name, LangMenuText(textId), slot, checkable);
    SetTag(item, textId);
    return item;
}

QMenu* AddTextMenu(QMenu& menu, const char* name, int textId)
{
    QMenu* sub = AddSubMenu(menu, name, LangMenuText(textId));
    SetTag(sub, textId);
    return sub;
}

QMenu* AddBarMenu(QMenuBar& bar, const char* name, int textId)
{
    QMenu* menu = bar.addMenu(LangMenuText(textId));
    menu->setObjectName(QString::fromLatin1(name));
    SetTag(menu, textId);
    return menu;
}

// Sets every item of the menu and its submenus that has a state.
void ApplyMenuStates(QMenu& menu, const TMenuStates& states)
{
    // findChildren searches recursively, and submenus are children of their menu, so one call on
    // the top menu reaches the nested items as well.
    for (QAction* item : menu.findChildren<QAction*>()) {
        const auto it = states.find(item->objectName());
        if (it == states.end())
            continue;
        item->setEnabled(it->second.Enabled);
        item->setVisible(it->second.Visible);
        // setChecked emits toggled but not triggered. The slots hang on triggered, so setting a
        // mark here does not run the command.
        if (item->isCheckable())
            item->setChecked(it->second.Checked);
        // An empty caption keeps the present text. The two MinMaxStep items are created without
        // text, so theirs can only come from here.
        if (!it->second.Caption.isEmpty())
            item->setText(it->second.Caption);
    }
}
} // namespace

void TGraphForm::ShowOnlinePopup(QPoint global)
{
    // The menu lives on the stack: exec blocks until it is closed, and the menu with its items is
    // gone when the method returns.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("OnlinePopup"));
    AddMenuItem(menu, "OverlayStatisticsMenuItem", LangText(9040), [this](bool on) { SetOverlayStatistics(on); }, true);
    QMenu* grid = AddSubMenu(menu, "Raster1", LangText(266));
    // SetGridLines sets both directions at once, so each item passes on the other direction's
    // present value unchanged.
    AddMenuItem(*grid, "horizontal1", LangText(9646), [this](bool on) { SetGridLines(on, yRaster); }, true);
    AddMenuItem(*grid, "vertikal1", LangText(9647), [this](bool on) { SetGridLines(xRaster, on); }, true);
    QMenu* spans = AddSubMenu(menu, "OnlineSpanMenuItem", LangText(9041));
    // Each choice gets its own object name, so its mark can be set by name. The '~' in text 9042
    // stands for the number: for 5 minutes it is replaced by "5". QString makes a copy, because
    // replace changes the string it is called on.
    for (int minutes : OnlineMinuteChoices)
        AddMenuItem(*spans, OnlineMinutesItemName(minutes).toLatin1().constData(), QString(LangText(9042)).replace(QLatin1Char('~'), QString::number(minutes)),
                    [this, minutes] { SetOnlineMinutes(minutes); }, true);
    ApplyMenuStates(menu, OnlinePopupStates({overlayStatistics, xRaster, yRaster, onlineMinutes}));
    menu.exec(global);
}

void TGraphForm::ShowContextMenu(QPoint global)
{
    // An online window has its own short menu, and none of the items below are built for it.
    if (IsOnline()) {
        ShowOnlinePopup(global);
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GraphPopup"));
    AddPopupItems(menu);
    // The states are applied after all items exist, because they are found by name in the finished
    // menu.
    ApplyMenuStates(menu, GraphPopupStates(MenuInput()));
    menu.exec(global);
}

void TGraphForm::AddPopupItems(QMenu& menu)
{
    AddMenuItem(menu, "LinealMenu", LangText(8008), [this](bool on) { SetRulersVisible(on); }, true);
    AddMenuItem(menu, "LinealZoomMenu", LangText(9644), [this] { ZoomToRulers(); });
    AddMenuItem(menu, "ReZoomMenu", LangText(8300), [this] { ReZoom(); });
    AddMenuItem(menu, "NotizMenuItem", LangText(329), [this] { NewNote(); });
    AddEditorPopupItems(menu);
    AddMenuItem(menu, "NeuesteDatenMenuItem", LangText(9648), [this] { ShowNewestData(); });
    menu.addSeparator();
    const char* periodItems[] = {"ZeitraumMenuItem", "TagMenuItem", "MonatMenuItem", "HalbjahrMenuItem", "JahrMenuItem"};
    const int periodTexts[] = {8000, 202, 203, 8001, 205};
    // The index is cast to TPeriodPage, so both arrays must keep the order of that type. For p = 1
    // the item is TagMenuItem with text 202, and it selects TPeriodPage(1).
    for (int p = 0; p < 5; ++p)
        AddMenuItem(menu, periodItems[p], LangText(periodTexts[p]), [this, p] { SetPeriodPage(TPeriodPage(p)); }, true);
    QMenu* values = AddSubMenu(menu, "WerteartMenuItem", LangText(195));
    // Value type 0 has no choice of source, so it is a single item and passes source 0.
    AddMenuItem(*values, "EinzelwertMenuItem", LangText(7), [this] { SetValueTypeFromMenu(0, 0); }, true);
    // The position of a row gives the value type and the position within Items gives the source,
    // so neither may be reordered alone.
    static const struct {
        const char* Menu;
        int Text;
        const char* Items[3];
    } aggregates[] = {{"TWMenuItem", 8, {"TWMittelMenuItem", "TWgewMittelMenuItem", "TWSummeMenuItem"}},
                      {"MWMenuItem", 9, {"MWMittelMenuItem", "MWgewMittelMenuItem", "MWSummeMenuItem"}},
                      {"JWMenuItem", 8005, {"JWMittelMenuItem", "JWgewMittelMenuItem", "JWSummeMenuItem"}}};
    const int sourceTexts[] = {11, 8006, 13};
    // Value types start at 1 but rows at 0: v = 2 with source = 2 reads row 1, adds
    // MWSummeMenuItem with text 13 and calls SetValueTypeFromMenu(2, 2).
    for (int v = 1; v <= 3; ++v) {
        QMenu* sub = AddSubMenu(*values, aggregates[v - 1].Menu, LangText(aggregates[v - 1].Text));
        for (int source = 0; source < 3; ++source)
            AddMenuItem(*sub, aggregates[v - 1].Items[source], LangText(sourceTexts[source]),
                        [this, v, source] { SetValueTypeFromMenu(v, source); }, true);
    }
    QMenu* types = AddSubMenu(menu, "GraphtypMenuItem", LangText(215));
    const char* typeItems[] = {"PolygonMenuItem", "TreppeMenuItem", "BalkenMenuItem",
                               "KreuzeMenuItem",  "DotsMenuItem",   "PeaksMenuItem"};
    // The captions are consecutive texts from 209 on: t = 2 adds BalkenMenuItem with text 211 and
    // calls GraphTypeChosen(2). A new type needs its text number to follow the same sequence.
    for (int t = 0; t < 6; ++t)
        AddMenuItem(*types, typeItems[t], LangText(209 + t), [this, t] { GraphTypeChosen(t); }, true);
    QMenu* grid = AddSubMenu(menu, "RasterMenuItem", LangText(266));
    AddMenuItem(*grid, "Rasterhorizontal", LangText(9646), [this](bool on) { SetGridLines(on, yRaster); }, true);
    AddMenuItem(*grid, "Rastervertikal", LangText(9647), [this](bool on) { SetGridLines(xRaster, on); }, true);
    QMenu* statistics = AddSubMenu(menu, "StatistikMenu", LangText(9649));
    AddMenuItem(*statistics, "MinMaxStep1MenuItem", QString(), [this] { ClickMinMax(1); }, true);
    AddMenuItem(*statistics, "MinMaxStep2MenuItem", QString(), [this] { ClickMinMax(2); }, true);
    AddMenuItem(*statistics, "GleitendesMittel21", LangText(9653), [this](bool on) { SetMovingAverage(on); }, true);
    QMenu* sumLine = AddSubMenu(menu, "SummenlinieMenuItem", LangText(249));
    const char* sumItems[] = {"SummeMenuItem", "IntegralSecMenuItem", "IntegralMinMenuItem", "IntegralHourMenuItem"};
    const int sumTexts[] = {13, 9650, 9651, 9652};
    // Modes are counted from 1 here, so i = 3 adds IntegralHourMenuItem and passes mode 4 to
    // ClickSumLine.
    for (int i = 0; i < 4; ++i)
        AddMenuItem(*sumLine, sumItems[i], LangText(sumTexts[i]), [this, i] { ClickSumLine(i + 1); }, true);
    AddMenuItem(menu, "Bedienelemente1", LangText(9645), [this](bool on) { SetControlsVisible(on); }, true);
    menu.addSeparator();
    AddMenuItem(menu, "NumerikMenuItem1", LangText(9640), [this] { OpenNumTable(); });
    AddMenuItem(menu, "AutoRepaintMenuItem", LangText(8952), [this](bool on) { SetAutoRepaint(on); }, true);
}

// Enabled states are set right while building, which is enough because the popup is made anew for
// each showing. ApplyMenuStates runs afterwards and overrides them for names that its table
// contains.
void TGraphForm::AddEditorPopupItems(QMenu& menu)
{
    TGraphEditorBox* editor = editorBox;
    const bool editing = editor->Active();
    AddMenuItem(menu, "Editor1", LangText(196), [editor] { editor->Enter(); });
    AddMenuItem(menu, "EditOKMenu", LangText(9660), [editor] { editor->Apply(); })->setEnabled(editing);
    AddMenuItem(menu, "EditCancelMenu", LangText(47), [editor] { editor->Cancel(); })->setEnabled(editing);
    // Copying needs a range between the two rulers.
    AddMenuItem(menu, "CopyMenuItem", LangText(225), [editor] { editor->CopyBetweenRulers(); })
        ->setEnabled(editing && !editor->SubModeRunning() && rulers[1].Time != rulers[0].Time);
    // Pasting needs a filled value clipboard, and like copying it is blocked while another editor
    // mode is running.
    AddMenuItem(menu, "EinfgenMenuItem", LangText(9010), [editor] { editor->StartPaste(); })
        ->setEnabled(editing && !editor->SubModeRunning() && ValueClipboard().Valid);
    // The service pointer serves as a condition: without a digitizing service the item is shown
    // but disabled.
    AddMenuItem(menu, "DigitalisierenMenuItem", LangText(749), [editor] { editor->StartDigitizing(); })
        ->setEnabled(editing && !editor->SubModeRunning() && GraphDigitizeService::Get());
    AddMenuItem(menu, "NumerikMenuItem2", LangText(9640), [this] { OpenNumTable(); });
    // The '&' would mark an access key in a menu, so it is taken out of the text.
    QMenu* operations = AddSubMenu(menu, "EditierenMenu", QString(LangText(62)).remove(QLatin1Char('&')));
    // Disabling the submenu's entry blocks all operations at once; the flag in each row below only
    // adds the limits of the single operation.
    operations->setEnabled(editing && !editor->SubModeRunning());
    // Taken from the edited slot, because it is that curve's series the operations change.
    // Deleting values and typing them in depend on it.
    const bool aperiodic = !Sensor(editor->EditedSlot()).IsPeriodic();
    // Each row pairs an item with the editor method it runs, so a new operation needs only one
    // more row here.
    const struct {
        const char* Name;
        QString Caption;
        void (TGraphEditorBox::*Run)();
        bool Enabled;
    } items[] = {{"Einzelwert1", LangText(9663), &TGraphEditorBox::EditSingleValueAtRuler, true},
                 {"AusreierLoch1", LangText(9664), &TGraphEditorBox::ReplaceOutlierAtRuler, true},
                 {"DeleteEWMenuItem", LangText(37), &TGraphEditorBox::DeleteValueAtRuler, aperiodic},
                 {"DeleteBereichMenuItem", LangText(37), &TGraphEditorBox::DeleteRangeBetweenRulers, aperiodic},
                 {"LochGebietMenuItem", LangText(9665), &TGraphEditorBox::FillHolesBetweenRulers, true},
                 {"SchwelleMenuItem", LangText(9666), &TGraphEditorBox::ApplyThresholdBetweenRulers, true},
                 {"Offset1", QStringLiteral("Ax + B"), &TGraphEditorBox::ApplyAxbBetweenRulers, true},
                 {"MirrorMenuItem", LangText(744), &TGraphEditorBox::MirrorBetweenRulers, true},
                 {"FilterMenuItem", LangText(524), &TGraphEditorBox::FilterBetweenRulers, true},
                 // A value typed at any time would fall off a periodic series' grid.
                 {"ManuelleEingabeMenuItem", LangText(227), &TGraphEditorBox::EnterValueByHand, aperiodic},
                 {"FlagsEditMenuItem", LangText(740), &TGraphEditorBox::EditFlagsBetweenRulers, true}};
    // The method pointer is copied into the handler: items is local and gone by the time the menu
    // is shown, so a reference to the row would dangle.
    for (const auto& item : items)
        AddMenuItem(*operations, item.Name, item.Caption, [editor, run = item.Run] { (editor->*run)(); })
            ->setEnabled(item.Enabled);
}

void TGraphForm::BuildInfoMenu(QMenuBar* menuBar)
{
    infoMenu = AddBarMenu(*menuBar, "InfoDatenMenu", 604);
    // One pass builds the station's submenu and one the sensor's. The handlers capture station by
    // value, so each keeps its own kind.
    for (const bool station : {true, false}) {
        QMenu* sub = AddTextMenu(*infoMenu, station ? "MSIMenuItem" : "SSIMenuItem", station ? 131 : 132);
        QAction* show = AddTextItem(
            *sub, station ? "MSInfoShowMenuItem" : "SSInfoShowMenuItem", 192,
            [this, station] {
                // Has to be worked out before the flag is cleared. With station entries shown,
                // clicking the station item again gives true and only clears them; clicking the
                // sensor item gives false, so the station's entries are replaced by the sensor's,
                // and LoadInfoData sets the flag again.
                const bool hide = showInfoData && infoOfStation == station;
                showInfoData = false;
                ClearInfoEntries();
                if (!hide)
                    LoadInfoData(station);
                paintBox->update();
            },
            true);
        QAction* add = AddTextItem(*sub, station ? "NewMSInfoMenuItem" : "NewSSInfoMenuItem", 613,
                                   [this, station] {
                                       // The right to edit is tested at the click and answered
                                       // with a message; the item itself is not disabled for lack
                                       // of it.
                                       if (!editorBox->MayEditData()) {
                                           ShowMessage(LangText(629));
                                           return;
                                       }
                                       if (IGraphInfoService* service = TService<IGraphInfoService>::Get())
                                           service->NewInfo(this, InfoSource(station), ActiveRulerTime(),
                                                            [window = QPointer<TGraphForm>(this)] {
                                                                if (window)
                                                                    window->InfoEntriesChanged();
                                                            });
                                   });
        // Only the sensor's submenu can adjust the curve to its entries; for the station the
        // pointer stays null and is tested below.
        QAction* adjust = station ? nullptr
                                  : AddTextItem(*sub, "AdjustToInfoMenuItem", 614,
                                                [this] { AdjustToObserverValues(); });
        // The states are worked out at each opening, because the entries shown, the editor and the
        // rulers change while the menu exists.
        connect(sub, &QMenu::aboutToShow, this, [this, station, show, add, adjust] {
            const bool shown = showInfoData && infoOfStation == station;
            // A click toggles the mark of a checkable item by itself, so it is set again from what
            // is really shown.
            show->setChecked(shown);
            // A new entry can be added only while entries of the same kind are shown.
            add->setEnabled(shown);
            if (adjust)
                adjust->setEnabled(shown && editorBox->Active() && !editorBox->SubModeRunning() && rulersVisible
                                   && rulers[0].Time != rulers[1].Time);
        });
    }
}

void TGraphForm::BuildOriginalDataMenu(QMenuBar* menuBar)
{
    originalDataMenu = AddBarMenu(*menuBar, "UrdatenMenu", 9011);
    QMenu* menu = originalDataMenu;
    QAction* show = AddTextItem(
        *menu, "UrDatenAnzeigenMenuItem", 192,
        [this] {
            // The flag is what counts, not the item's mark, which is set from it at the next
            // opening. The caches are dropped before the redraw, so that it does not use the
            // picture of the other data.
            showOriginalData = !showOriginalData;
            InvalidateCaches();
            RedrawGraph();
        },
        true);
    QAction* restore = AddTextItem(*menu, "UrDatenRestoreMenuItem", 9012, [this] { RestoreOriginalData(); });
    connect(menu, &QMenu::aboutToShow, this, [this, show, restore] {
        // Original data is offered only for single values, value type 0, of a curve that is not
        // virtual.
        const bool stored = valueType == 0 && ActiveGraph().Params.VirtualType == 0;
        show->setEnabled(stored);
        show->setChecked(showOriginalData);
        // Restoring also requires that the originals are on screen, that there is a single curve
        // and that the editor is closed. RestoreOriginalData tests the editor again, and the right
        // to edit as well.
        restore->setEnabled(stored && showOriginalData && SensorCount() == 1 && !editorBox->Active());
    });
}

void TGraphForm::BuildExtrasMenu(QMenuBar* menuBar)
{
    extrasMenu = AddBarMenu(*menuBar, "Extras", 85);
    QMenu& m = *extrasMenu;
    AddTextItem(m, "NumerikMenuItem3", 9640, [this] { OpenNumTable(); });
    AddTextItem(m, "HaupttabelleMenu", 9641, [this] { OpenEvaluation(TGraphEvaluation::MainTableReport); });
    AddTextItem(m, "DauertabelleMenu", 9642, [this] { OpenEvaluation(TGraphEvaluation::DurationTable); });
    AddTextItem(m, "JahrbuchseiteMenu", 9643, [this] { OpenEvaluation(TGraphEvaluation::YearbookPage); });
    AddTextItem(m, "LangzeitauswertungMenuItem", 852,
                [this] { OpenEvaluation(TGraphEvaluation::LongTermReport); });
    AddTextItem(m, "JBSDornelMenuItem", 9871, [this] { OpenEvaluation(TGraphEvaluation::CustomerPage); });
    AddTextItem(m, "KorrelogrammMenuItem", 463, [this] { OpenEvaluation(TGraphEvaluation::Correlation); });
    QMenu* depthPlots = AddTextMenu(m, "DepthPlotMenuItem", 940);
    AddTextItem(m, "TrendMenuItem", 222, [this] { SwitchTrend(); }, true);
    // The context is put together when the export asks for it, not when the menu is built, so it
    // carries the range, value type and curves shown at that moment. Params and series are
    // pointers into the window's sensors and hold only as long as these do.
    AddGraphExportMenu(m, [this] {
        const TGraphSensor& g = ActiveGraph();
        // The shown series counts as edited only if it is a different object from the curve's own
        // data; otherwise EditedSeries is null.
        TSensorData& shown = CurveSeries(g);
        TGraphExportContext c{.Workspace = g.Workspace,
                              .StationDir = g.StationDir,
                              .Station = g.Settings.StationNr,
                              .StationName = g.StationName,
                              .Sensor = g.Settings.SensorNr,
                              .SensorName = g.Params.Name,
                              .Params = &g.Params,
                              .EditedSeries = &shown != g.Data.get() ? &shown : nullptr,
                              .ValueType = valueType,
                              .SourceType = sourceType,
                              .Start = view.StartTime,
                              .End = view.EndTime,
                              .Curves = {},
                              .Parent = this};
        // The list takes in every curve of the window, the active one included.
        for (const auto& curve : sensors)
            c.Curves.push_back({curve->StationDir, curve->Settings.SensorNr, &curve->Params});
        return c;
    });
    AddGraphImportMenu(
        m, this, [this] { return ImportTarget(); },
        [this](const std::optional<TImportedDays>& stored) { ShowImportedData(stored); });
    AddTextItem(m, "VirtSensorrechnenMenuItem", 9043, [this] { RecomputeVirtualSensor(); });
    m.addSeparator();
    AddTextItem(m, "SearchGapsMenuItem", 833, [this] { ShowGapSearch(); });
    AddTextItem(m, "NavigationshilfeMenuItem", 187, [this](bool on) {
        // The wish is stored even with several curves, where the bar itself stays hidden because
        // it is shown for a single curve only.
        navBarVisible = on;
        navBar->setVisible(on && SensorCount() == 1);
    }, true);
    AddTextItem(m, "TagesinfoMenuItem", 9183, [this] { ShowDayOverview(); });
    AddTextItem(m, "AutoRepaintMenuItem", 8952, [this](bool on) { SetAutoRepaint(on); }, true);
    m.addSeparator();
    QAction* options = AddTextItem(m, "Optionen1", 68, [this] { EditProgramOptions(); });
    // The order matters: FillDepthPlotMenu runs after the states were applied, so the visibility
    // it gives the depth plot submenu is the one that stays.
    connect(extrasMenu, &QMenu::aboutToShow, this, [this, options, depthPlots] {
        ApplyMenuStates(*extrasMenu, ExtrasMenuStates(MenuInput()));
        FillDepthPlotMenu(*depthPlots);
        EnableWindowItem(options, TShellWindow::OptionsDialog);
    });
}

// Filled anew at each opening, because the sensors offered depend on the active curve's station.
// OpenEvaluation gets the chosen sensor's number in place of the active one.
void TGraphForm::FillDepthPlotMenu(QMenu& menu)
{
    menu.clear();
    IGraphEvaluationService* service = GraphEvaluationService::Get();
    const TGraphSensor& g = ActiveGraph();
    QStringList stationSensors;
    // Without a service that offers the depth diagram the list stays empty, so there is no sensor
    // number for which the lambda below would have to ask the service.
    if (service && service->Available(TGraphEvaluation::DepthDiagram))
        ListStationSensors(WorkspaceFolder(g.Workspace), g.Settings.StationNr, stationSensors, g.Workspace);
    const QList<TDepthPlotItem> items =
        DepthPlotItems(stationSensors, [service](int number) { return service->IsDepthParameter(number); });
    for (int i = 0; i < items.size(); ++i) {
        // Copied for the handler, since items ends with this method while the menu entries stay.
        const QString sensor = items[i].Sensor;
        QAction* item = menu.addAction(items[i].Name);
        // Names count from 1, so the first entry is DepthPlotMenuItem1.
        item->setObjectName(QStringLiteral("DepthPlotMenuItem%1").arg(i + 1));
        connect(item, &QAction::triggered, this, [this, sensor] { OpenEvaluation(TGraphEvaluation::DepthDiagram, sensor); });
    }
    // A station with no fitting sensors hides the whole submenu instead of opening it empty.
    menu.menuAction()->setVisible(!items.isEmpty());
}

// Takes a snapshot of the window for the state tables without changing anything; the popup and the
// extras menu both use it, so their items follow the same values.
TGraphMenuInput TGraphForm::MenuInput() const
{
    const TGraphSensor& g = ActiveGraph();
    TGraphMenuInput in;
    in.SensorCount = SensorCount();
    in.StatusSensor = g.IsStatusSensor();
    in.MeansAllowed = g.Params.Average;
    in.SumsAllowed = g.Params.Summate;
    in.Periodic = g.IsPeriodic();
    in.ValueType = valueType;
    in.SourceType = sourceType;
    in.GraphType = g.Settings.GraphType;
    in.Page = page;
    in.RulersVisible = rulersVisible;
    // The rulers may stand in either order, so only the size of their distance is passed on.
    in.RulerDistance = std::abs(rulers[1].Time - rulers[0].Time);
    in.Zoomed = IsZoomed();
    in.ControlsVisible = controlsVisible;
    in.XRaster = xRaster;
    in.YRaster = yRaster;
    in.NavBarVisible = navBarVisible;
    in.AutoRepaint = autoRepaint;
    in.FilterShown = aggregateLines.FilterShown;
    in.MinMaxShown = aggregateLines.MinMaxShown;
    in.MinMaxStep = aggregateLines.MinMaxMode;
    in.SumLineMode = sumLineMode;
    // The trend object exists only after it was first switched on, so null counts as not shown.
    in.TrendShown = trend && trend->Active();
    in.LanguageOffset = LanguageOffset();
    in.VirtualSensor = g.Params.VirtualType > 0;
    // The editor box may be null here. EditorActive is then false, and the next line stops at it
    // before it touches the box.
    in.EditorActive = editorBox && editorBox->Active();
    in.CurveShaped = in.EditorActive && (editorBox->CurveTool().Running() || editorBox->Digitizing());
    in.NumTableOpen = numTable != nullptr;
    in.RecomputeOffered = GraphRecomputeService::Get() != nullptr;
    in.ImportOffered = TService<IGraphFileImportService>::Get() != nullptr;
    // Without the service the set stays empty, so no evaluation is reported as available.
    if (IGraphEvaluationService* service = GraphEvaluationService::Get())
        for (TGraphEvaluation e : AllGraphEvaluations)
            if (service->Available(e))
                in.Evaluations.insert(e);
    return in;
}

QString TGraphForm::MultiGraphNameCaption()
{
    return LangText(124) + QStringLiteral("...");
}

void TGraphForm::BuildMultiGraphMenu(QMenuBar* menuBar)
{
    multiGraphMenu = AddBarMenu(*menuBar, "MultiGraphMenu", 86);
    // Added without a text number, because the caption is text 124 plus dots, which the number
    // alone would not give back.
    AddMenuItem(*multiGraphMenu, "MultiNameMenuItem", MultiGraphNameCaption(), [this] {
        // The dialog works on a copy, so cancelling keeps the old name. The callback may be unset,
        // in which case the item does nothing. A name of blanks only is trimmed to an empty one.
        QString name = multiGraphName;
        if (AskMultiGraphName && AskMultiGraphName(name))
            multiGraphName = name.trimmed();
    });
    QAction* save = AddTextItem(*multiGraphMenu, "MultiConfigSaveMenuItem", 263, [this] { SaveMultiGraph(); });
    // Saving needs a name, so the item stays disabled until one has been given.
    connect(multiGraphMenu, &QMenu::aboutToShow, this, [this, save] { save->setEnabled(!multiGraphName.isEmpty()); });
    // The menu starts out hidden; multiGraphMenu keeps the pointer through which it can be shown.
    multiGraphMenu->menuAction()->setVisible(false);
}

// These items do not depend on the window's state, so the menu needs neither an aboutToShow
// handler nor a member that keeps it.
void TGraphForm::BuildFileMenu(QMenuBar* menuBar)
{
    QMenu* file = AddBarMenu(*menuBar, "Datei1", 65);
    AddTextItem(*file, "BitmapSpeichernMenuItem", 178, [this] { SavePictureCommand(); });
    AddTextItem(*file, "MetafileMenuItem", 9620, [this] { SaveVectorPictureCommand(); });
    AddTextItem(*file, "Drucken1", 81, [this] { PrintCommand(); });
}
