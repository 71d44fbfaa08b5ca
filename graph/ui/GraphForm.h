#pragma once

// The graph window: one stored sensor, or a multigraph of up to six, over a period of single
// values or daily, monthly or yearly values, with rulers, zoom, alarm-level lines, statistics
// texts and notes. The window lays out its controls and wires their events; what the handlers
// compute comes from the graph window logic (graph/window). The definitions are split by job over
// GraphForm*.cpp; the declarations below are grouped the same way.

#include "core/ui/ProgramEnd.h"
#include "core/ui/FormTranslation.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphDescription.h"
#include "graph/draw/LogicalMapping.h"
#include "graph/draw/TextLayoutCache.h"
#include "graph/window/AggregatedCurve.h"
#include "graph/window/GraphClosing.h"
#include "graph/window/GraphEvaluationService.h"
#include "graph/window/GraphInfoService.h"
#include "graph/window/GraphMenus.h"
#include "graph/window/GraphFiles.h"
#include "graph/window/GraphPeriods.h"
#include "graph/window/GraphSensor.h"
#include "graph/window/GraphView.h"
#include "graph/window/GraphZoom.h"
#include "graph/window/PluginMenus.h"
#include "graph/window/RulerPosition.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QHBoxLayout;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QDragEnterEvent;
class QDropEvent;
class QTabBar;
class QTimeEdit;
class QVBoxLayout;
class QToolButton;
class QPushButton;
class TGraphDateField;
class TGraphNavBar;
class TGraphPaintBox;
class IGraphScriptEvents;
class IOnlineGraphHost;
class TAvgDlg;
class TGraphEditorBox;
class TDayInfoForm;
class TInfoMarker;
struct TDraggedSensor;

struct TGraphNote {
    QStringList Lines;
    QPoint Anchor{0, PlotY1}; // logical units
};

class TGraphForm : public QWidget, public TTranslatableForm, public IWindowCloseQuery {
    Q_OBJECT // the main window finds its evaluation windows by their class name

public:
    // ---- Curves, period, value and graph type (GraphForm.cpp; the curves added in GraphFormMultiGraph.cpp).
    // A window for the sensor, showing start..end when both are non-zero, else the last days.
    explicit TGraphForm(std::unique_ptr<TGraphSensor> sensor, double start = 0, double end = 0,
                        QWidget* parent = nullptr);
    ~TGraphForm() override;
    // After a language switch: menus, controls and caption in the new language (GraphFormPanels.cpp).
    void ApplyLanguage() override;

    int Workspace() const { return sensors.front()->Workspace; }
    int SensorCount() const { return int(sensors.size()); }
    int ActiveSensor() const { return active + 1; }
    // Adds a curve (up to six); false when the window is full.
    bool AddSensor(std::unique_ptr<TGraphSensor> sensor);
    // False when the curve stays as it was: a y limit typed for the active curve is no number.
    bool SetActiveSensor(int slot);
    void SetTimeRange(bool redraw, double start, double end);
    void SetPeriodPage(TPeriodPage page);
    void SetValueType(int valueType);
    void SetSourceType(int sourceType);
    void SetGraphType(int graphType);
    // The value type group clicked (or set by the menu): the value type applied and the scripts told.
    void ValueGroupClicked(int valueType);
    // A value type and source chosen from the popup menu.
    void SetValueTypeFromMenu(int valueType, int sourceType);
    // The graph type box changed (or was set by the menu): the type applied and the scripts told.
    void GraphTypeChosen(int graphType);
    void NextPeriod();
    void PreviousPeriod();
    bool IsZoomed() const;
    void RedrawGraph();
    // Online: new readings arrived and the range slid; the curves and the time axis are drawn
    // again over the header and value axes kept from the last full redraw.
    void ShowNewReadings();

    // ---- What the window shows: state, rulers (GraphFormMouse.cpp), axis limits, notes, the plot.
    const TGraphView& View() const { return view; }
    const TGraphSensor& Sensor(int slot) const { return *sensors[size_t(slot - 1)]; }
    TGraphSensor& Sensor(int slot) { return *sensors[size_t(slot - 1)]; }
    const QImage& Bitmap() const { return bitmap; }
    // Ruler times (A, B).
    double RulerTime(int ruler) const { return rulers[ruler].Time; }
    double RulerValue(int ruler) const { return rulers[ruler].Value; }
    const TRulerPoint& Ruler(int ruler) const { return rulers[ruler]; }
    int ActiveRuler() const { return activeRuler; }
    // The active ruler's time while the rulers are shown.
    std::optional<double> ActiveRulerTime() const
    {
        return rulersVisible ? std::optional<double>(rulers[activeRuler].Time) : std::nullopt;
    }
    // Snaps the ruler onto the stored value (or, with aggregated values, the interval record)
    // at or after t.
    void MoveRuler(int ruler, double t);
    // Moves the earlier (later: the later) of the two rulers as MoveRuler does.
    void MoveRulerInTimeOrder(bool later, double t);
    // The active ruler n values (or interval records) on; past the shown range the graph steps
    // one period.
    void StepActiveRuler(int n);
    // Shows the rulers and brings them into [start, end]: one before start moves to start, one
    // after end to end and, when no value stands there, one value back.
    void KeepRulersInRange(double start, double end);
    // Asks for a new upper or lower end of the value axis and redraws with it.
    // The slot's own end of the value axis; with common (a single graph, or Shift) the shared
    // axis of every curve, typed in the slot's units.
    void EditAxisLimit(bool upper, bool common = true, int slot = 1);
    // The curve whose value axis stands on the right when not every curve has one.
    void SetRightAxisSensor(int slot);
    std::vector<TGraphNote>& Notes() { return notes; }
    // The note last clicked or edited (-1: none); Delete on the paint box removes it.
    int SelectedNote() const { return selectedNote; }
    // Device positions of the plot area and of a note's square (empty while it has no text).
    QRect PlotRect() const { return QRect(ToDevice({PlotX0, PlotY1}), ToDevice({PlotX1, PlotY0})); }
    QPoint NoteSquareAt(int note) const { return NoteSquare(notes[size_t(note)]).topLeft(); }
    // The logical plot space on the paint box, the paint box itself and a repaint of what lies
    // over its bitmap (rulers, notes, a curve tool).
    const TLogicalMapping& Mapping() const { return mapping; }
    QWidget* PlotWidget() const;
    void UpdateOverlays();
    // The minimum, maximum and smoothed lines of aggregated values (set before a redraw).
    TAggregateLines& AggregateLines() { return aggregateLines; }

    // ---- Following new data and the online view (GraphFormOnline.cpp).
    // Following new data: with AutoRepaint on, the program's refresh after new data reloads the
    // series and moves the range so that the newest value stays in view.
    bool AutoRepaint() const { return autoRepaint; }
    void SetAutoRepaint(bool on);
    void RefreshAfterNewData();
    // The online view: the window shows live curves (their sensors' Live views) over the last
    // OnlineMinutes up to the end of its range, which the monitoring run moves; host hears Space
    // and the closing. Called once, right after construction; the run redraws as readings come.
    void MakeOnline(IOnlineGraphHost* host);
    bool IsOnline() const { return onlineHost != nullptr; }
    int OnlineMinutes() const { return onlineMinutes; }
    void SetOnlineMinutes(int minutes);
    void SetOverlayStatistics(bool on);
    // A curve's value range set by its monitoring run (widened to take in a reading); the active
    // curve's is the range shown and the one a reset returns to. Nothing is redrawn.
    void SetCurveRange(int slot, double yMin, double yMax);
    bool OverlayStatisticsShown() const { return overlayStatistics; }

    // The stored series of a sensor changed (a writer committed): the curves that read it reload;
    // false when the window shows none of them.
    bool ReloadSensor(const QString& stationFolder, const QString& sensor);

    // ---- Menu and key commands (GraphFormCommands.cpp, GraphFormEvaluations.cpp, GraphFormMenus.cpp).
    // View commands: zoom to the interval between the rulers; one zoom step back (the base view
    // when no step is left); the base view at once; the rulers and the control panel shown or
    // hidden; grid lines along the value and the time axis.
    void ZoomToRulers();
    void ReZoom();
    void ZoomToBase();
    void SetRulersVisible(bool on);
    bool RulersVisible() const { return rulersVisible; }
    void SetControlsVisible(bool on);
    bool ControlsVisible() const { return controlsVisible; }
    void SetGridLines(bool alongValues, bool alongTimes);
    // The y ranges from what the curves painted; stacked gives each curve of a multigraph a band.
    void AutoScale(bool stacked);
    // Removes the active curve of a multigraph of three or more (not the first).
    void RemoveSensor();
    // The state the menus are set from.
    TGraphMenuInput MenuInput() const;
    // Opens an evaluation window of the registered evaluation service on what the window shows;
    // sensor names the depth sensor of a depth diagram.
    void OpenEvaluation(TGraphEvaluation evaluation, const QString& sensor = {});
    // The numeric table beside the window (the rulers shown first); while it is open its button
    // is disabled and another call brings it to the front. ReleaseNumTable: the table has closed.
    void OpenNumTable();
    void ReleaseNumTable();
    TGraphEvaluationContext EvaluationContext() const;
    // Switches the trend polynomial of the aggregated curve on (with its degree dialog) or off.
    void SwitchTrend();
    // The program options dialog; the grid and axis options it changed apply at once.
    void EditProgramOptions();
    // The sensor's newest data: from the day it last received data to the day after its last.
    void ShowNewestData();
    // The min-max band of aggregated values from extreme pair step (1, 2); a second click on the
    // same step switches it off.
    void ClickMinMax(int step);
    // The sum line (1 running sum, 2..4 integral per second, minute, hour); a second click on the
    // same item switches it off.
    void ClickSumLine(int mode);
    int SumLineMode() const { return sumLineMode; }
    // The moving average of aggregated values, with its smoothing dialog.
    void SetMovingAverage(bool on);
    // Recomputes the shown virtual sensor over the days of the period pickers; the window waits
    // disabled and shows the new series afterwards. Refused (text 245) while its temporary series
    // exists (an editor or an update at work).
    void RecomputeVirtualSensor();
    // The daily values of the whole series drawn across the navigation bar (single graphs), until
    // the shown range changes.
    void ShowDayOverview();
    // Opens a gap search window bound to this window.
    void ShowGapSearch();
    // Shows the gap from b to e with its margins, the rulers on its ends.
    void ShowGap(double b, double e);

    // ---- The control panel's statistics boxes and the information entries shown.
    // The active curve's range statistics as the last painting of the window showed them; none
    // while a new painting is due or when it showed no statistics (no valid value).
    std::optional<TRangeStats> ShownStatistics() const;
    // The range statistics the control panel asks for: extremes, mean, total.
    bool ExtremaChecked() const;
    bool MeanChecked() const;
    bool TotalChecked() const;
    // The source of the information entries shown as markers; none while they are hidden.
    std::optional<TGraphInfoSource> ShownInfoSource();
    // An entry was saved or deleted in its editor: the entries are loaded afresh and drawn, and
    // the numeric table lists them anew.
    void InfoEntriesChanged();

    // ---- The editor and the day information.
    // The graph editor of the window; while it runs the active curve shows its edit buffer.
    TGraphEditorBox& Editor() { return *editorBox; }
    // The edit buffer changed: the curves are painted afresh and the rulers read their values again.
    void SeriesEdited();
    // Swaps the window's view controls for the editor's and back.
    void ShowEditor(bool editing);
    // The day information window for the day at the active ruler, or of a date asked first;
    // none when the day has no block or the question was cancelled.
    TDayInfoForm* ShowDayInfo(bool askDate);

    // ---- Drops (GraphFormDrops.cpp), pictures and printing (GraphFormPrinting.cpp).
    // Files and folders dropped on the window: each file goes the import road of its extension
    // into the window's sensor, a folder's files with those of its subfolders; one that fails
    // does not stop the others. Nothing happens without the import right.
    void ImportDroppedNames(const QStringList& names);
    // A sensor dragged from the station tree becomes the window's next curve, made active; one of
    // another workspace, a seventh, or one dropped while the editor runs is refused.
    void AddDroppedSensor(const TDraggedSensor& sensor);
    // The graph as the window shows it; the extension names the format (BMP, GIF, PNG). False,
    // after a message, when the format is not one of them or the file cannot be written.
    bool SavePicture(const QString& fileName);
    // The graph's header and axes, without the curves, as a vector picture (SVG).
    bool SaveVectorPicture(const QString& fileName);
    // The whole graph on the printer's page.
    void PrintGraph(QPrinter& printer);
    // The whole graph on a printer canvas of a print job already begun (several windows on one
    // sheet): the canvas's options place it on the page.
    void PaintOnPrinter(TGraphCanvas& canvas, QSize page, int fontHeight);

    // ---- Plug-ins (GraphFormPlugins.cpp) and script programs (GraphForm.cpp).
    // What a graph or export plug-in learns of the window: its period, curves, y range and rulers.
    TGraphPluginContext PluginContext() const;
    // A plug-in item: an import plug-in asks for the file to convert and imports what it wrote,
    // an export plug-in first asks for its file or folder as its name says.
    void RunPlugin(TPluginKind kind, const QString& scriptFile);
    // The file or folder an export plug-in writes to (a save or folder dialog unless replaced by
    // tests); empty on Cancel.
    std::function<QString(TExportPluginTarget target)> AskExportPluginTarget;

    // Script programs that hear the window's events, in the order they were attached.
    void AttachScriptEvents(IGraphScriptEvents* program);
    void DetachScriptEvents(IGraphScriptEvents* program);
    // A plug-in's recorded drawing, painted over the graph until the next one replaces it or the
    // graph itself is drawn anew (a new range, size or content), as a drawing on the window would be.
    void ShowPluginDrawing(std::shared_ptr<const QPicture> drawing);

    // ---- The multigraph's name and save (GraphFormMultiGraph.cpp), and the questions tests replace.
    // The name a multigraph is stored under (empty: none), and whether its presentation is as
    // stored; closing a named multigraph that changed asks to save it through SaveMultiGraph.
    const QString& MultiGraphName() const { return multiGraphName; }
    void SetMultiGraphName(const QString& name) { multiGraphName = name; }
    bool MultiGraphSaved() const { return multiGraphSaved; }
    void SetMultiGraphSaved(bool saved) { multiGraphSaved = saved; }
    // Writes the multigraph under its name (nothing without a name or with one curve) unless
    // replaced by tests; false when the write failed.
    std::function<bool()> SaveMultiGraph;
    // The name question of the multigraph menu; false on Cancel.
    std::function<bool(QString& name)> AskMultiGraphName;
    // The save question at closing (a Yes/No box unless replaced by tests).
    std::function<TSaveAnswer(const QString& text)> AskSaveMultiGraph;

    // The colour chosen for a multigraph curve (a colour dialog unless replaced by tests);
    // invalid on Cancel.
    std::function<QColor(const QColor& current)> AskColor;

    // The question for a value axis end (caption, prompt, the answer preset with the current
    // value); false on Cancel. A standard input box unless replaced (tests).
    std::function<bool(const QString& caption, const QString& prompt, QString& answer)> AskAxisLimit;

    // The free area of the screen the window may widen into when the editor opens (its screen's
    // unless replaced by tests).
    std::function<QRect()> FreeScreenArea;

private:
    std::vector<std::unique_ptr<TGraphSensor>> sensors;
    int active = 0;
    TGraphView view;
    TTimeRange period;
    TPeriodPage page = ppRange;
    int valueType = 0;
    int sourceType = 0;
    TZoomHistory zoom;
    double axisStep = 1;
    QImage bitmap;
    bool bitmapValid = false;
    bool statisticsShown = false; // the bitmap's painting drew the active curve's statistics
    QImage frame; // online: the bitmap's header and value axes
    bool frameValid = false;
    TTextLayoutCache bitmapTexts; // the labels of the last bitmap, laid out
    // Online: where the curves and the time axis were painted over the copy of the frame; none
    // when the bitmap is no such copy.
    std::optional<QRect> contentArea;
    TLogicalMapping mapping;
    TRulerPoint rulers[2];
    int rulerRows[2] = {1, 1}; // interval records the rulers stand on, with aggregated values
    int activeRuler = 0;
    bool rulersVisible = true;
    bool controlsVisible = true;
    int sumLineMode = 0;
    bool showOriginalData = false;
    bool showInfoData = false;
    bool infoOfStation = false;
    std::vector<TGraphInfoEntry> infoEntries;
    std::vector<TInfoMarker*> infoMarkers; // one per entry, children of the paint box
    double infoFrom = 0; // the period the entries were loaded for
    double infoTo = 0;
    bool navBarVisible = true;
    bool showAllAxes = true;
    bool dynamicAxes = false;
    int rightAxisSensor = 1;
    TAvgDlg* avgDlg = nullptr;
    bool xRaster = false;
    bool yRaster = false;
    double baseYMin = 0; // the y range of the unzoomed view
    double baseYMax = 0;
    std::vector<IGraphScriptEvents*> scriptPrograms;
    std::shared_ptr<const QPicture> pluginDrawing;
    TAggregateLines aggregateLines;
    std::unique_ptr<IGraphTrend> trend; // made on first use by the evaluation service
    // The trend is fed and drawn from the active curve's aggregated values only.
    bool TrendFed() const { return trend && trend->Active() && ActiveGraph().Settings.ValueType > 0; }
    bool autoRepaint = false;
    QString multiGraphName;
    bool multiGraphSaved = true;
    IOnlineGraphHost* onlineHost = nullptr;
    int onlineMinutes = 1;
    bool overlayStatistics = false;
    double corruptDay = 0; // named in the caption
    double navigatedDay = 0; // likewise: the day clicked on the navigation bar
    std::optional<QPoint> zoomAnchor; // logical
    QPoint zoomCorner;
    int draggedRuler = -1;
    bool shiftAtDown = false;
    std::vector<TGraphNote> notes;
    int editedNote = -1;
    int selectedNote = -1;
    int draggedNote = -1;
    QPoint noteGrab; // mouse position inside the dragged note's square

    TGraphNavBar* navBar = nullptr;
    TGraphPaintBox* paintBox = nullptr;
    QHBoxLayout* plotRow = nullptr; // the paint box, with the main window's tree lent on its left
    QTabBar* pageControl = nullptr;
    QTabBar* multiGraphPageControl = nullptr;
    TGraphDateField* startDateBox = nullptr;
    QTimeEdit* startTimeBox = nullptr;
    TGraphDateField* endDateBox = nullptr;
    QTimeEdit* endTimeBox = nullptr;
    QButtonGroup* valueGroup = nullptr;
    QButtonGroup* sourceGroup = nullptr;
    QComboBox* graphTypeComboBox = nullptr;
    QCheckBox* extremaCheck = nullptr;
    QCheckBox* mittelCheck = nullptr;
    QCheckBox* summeCheck = nullptr;
    QCheckBox* levelCheckBox = nullptr;
    QPlainTextEdit* notizMemo = nullptr;
    QWidget* controlPanel = nullptr;
    QWidget* valuePanel = nullptr;
    QWidget* sourcePanel = nullptr;
    QWidget* multiGraphPanel = nullptr;
    QLabel* multiNameLabel = nullptr;
    QPushButton* multiSignLabel = nullptr;
    QSpinBox* multiDayEdit = nullptr;
    QTimeEdit* multiDTPicker = nullptr;
    QLineEdit* multiYMinEdit = nullptr;
    QLineEdit* multiYMaxEdit = nullptr;
    QPushButton* colorPanel = nullptr;
    QPushButton* multiValueTypeLabel = nullptr;
    QComboBox* multiChannelComboBox = nullptr;
    QSlider* y2AxisTrackBar = nullptr;
    QMenu* extrasMenu = nullptr;
    QMenu* infoMenu = nullptr;         // "Infodaten": single graphs only
    QMenu* originalDataMenu = nullptr; // "Urdaten": single graphs only
    QMenu* multiGraphMenu = nullptr;
    TGraphEditorBox* editorBox = nullptr;
    QPushButton* editorButton = nullptr;
    QPushButton* numerik1Button = nullptr;
    QPointer<QDialog> numTable; // the numeric table window, while open
    // The window's place before the editor widened it, and the place it got: leaving the editor
    // goes back to the first unless the user has resized the window since (a window the user
    // only moved keeps its new place).
    QRect placeBeforeEditor;
    QRect placeWithEditor;

    // ---- Core (GraphForm.cpp): the shown curve and period, caption, caches, closing, script events.
    // The series a curve paints and the rulers read: the edit buffer for the edited curve.
    TSensorData& CurveSeries(const TGraphSensor& g);
    TGraphSensor& ActiveGraph() { return *sensors[size_t(active)]; }
    const TGraphSensor& ActiveGraph() const { return *sensors[size_t(active)]; }
    // Shows a new period from scratch: the cached curves of the old one are dropped.
    void ShowPeriod(TTimeRange shown);
    void StepPeriodBy(int direction);
    void ApplyPeriodPage();
    void UpdateCaption();
    // A click on the navigation bar at time t: the pickers move there and the range is shown.
    void MoveToNavigatedTime(double t);
    void InvalidateCaches();
    // Whether the overlays over the bitmap stay where they are while the period slides.
    bool OverlaysStandStill() const;
    void RaiseRangeChanged();
    // The numeric table's events (scripts have none of them).
    void RaiseTimeExtentChanged();
    void RaiseEvaluationKindChanged();
    void RaiseRulerMoved(double time);
    void RaiseShownCurveChanged();
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;

    // ---- Controls laid out (GraphFormPanels.cpp).
    void BuildControls();
    void BuildPlotArea(QVBoxLayout* layout);
    void BuildPeriodPanel(QWidget* panel, QHBoxLayout* row);
    void BuildOptionPanel(QWidget* panel, QHBoxLayout* row);
    void UpdateControls();
    void ShowPeriodInPickers();
    TTimeRange PeriodFromPickers() const;

    // ---- The multigraph (GraphFormMultiGraph.cpp).
    void BuildMultiGraphPanel(QWidget* panel, QHBoxLayout* row);
    void ShowSlotInPanel();
    // A status sensor's bit names, its drawn bit chosen; hidden for other sensors.
    void ShowSlotChannels();
    // The active curve's limits in the panel's edits; a text being typed stays unless overTyped.
    void ShowSlotLimits(bool overTyped);
    // The typed y limit of the active curve; a text that is no number is ignored.
    void ApplyLimitEdit(bool upper);
    // Before another curve becomes active: the typed limit is taken; false, after the conversion
    // error's message, for a text that is no number.
    bool TakeTypedLimit(bool upper);
    void ApplyTimeOffsetFromPanel();
    void CycleValueTypeLabel();
    void ChooseSlotColor();
    void RebuildSensorTabs();
    bool WriteMultiGraph();

    // ---- Menus (GraphFormMenus.cpp).
    void BuildFileMenu(QMenuBar* menuBar);
    static QString MultiGraphNameCaption();
    void BuildExtrasMenu(QMenuBar* menuBar);
    // "Infodaten": the station's or the sensor's information entries shown as markers, a new
    // entry, and the edited series adjusted to the observer values between the rulers.
    void BuildInfoMenu(QMenuBar* menuBar);
    // "Urdaten": the days' original blocks (those an apply replaced) drawn over the curve, and
    // restored over the shown range.
    void BuildOriginalDataMenu(QMenuBar* menuBar);
    // "Mehrfachgrafik": the name a multigraph is stored under and its save; shown for a multigraph
    // of stored sensors.
    void BuildMultiGraphMenu(QMenuBar* menuBar);
    // The depth diagram items of the active curve's station; the menu hides without any.
    void FillDepthPlotMenu(QMenu& menu);
    void ShowContextMenu(QPoint global);
    void ShowOnlinePopup(QPoint global);
    void AddPopupItems(QMenu& menu);
    void AddEditorPopupItems(QMenu& menu);

    // ---- Keys (GraphFormKeys.cpp).
    // onPaintBox: the key reached the paint box, so the arrows step the active ruler.
    bool KeyDown(QKeyEvent* event, bool onPaintBox);
    TGraphKeyInput KeyInput(const QKeyEvent* event, bool onPaintBox) const;
    void RunKeyCommand(TGraphKeyCommand command);
    void keyPressEvent(QKeyEvent* event) override;

    // ---- View commands (GraphFormCommands.cpp).
    // The y range shown now becomes the one the base view and the redraw button return to.
    void TakeBaseRange();
    void PushZoom();
    // Curve slot (0-based) shows yMin..yMax; in a multigraph the other curves follow on the
    // shared axis, each keeping its place against it, but a status sensor keeps its band.
    void SetSlotValueRange(int slot, double yMin, double yMax);
    // The y range a zoom step back or the redraw button returns the active curve to; a status
    // sensor keeps its band.
    void ReturnToValueRange(double yMin, double yMax);
    // A zoom to span keeps the curve cache only on a single graph whose cache holds the span and
    // with no statistics asked for.
    void InvalidateCachesForZoom(double span);

    // ---- Information entries and original days (GraphFormEvaluations.cpp).
    TGraphInfoSource InfoSource(bool station);
    // Loads the station's (or the sensor's) entries of the shown period and makes their markers.
    void LoadInfoData(bool station);
    void ClearInfoEntries();
    void PlaceInfoMarkers();
    void EditInfoEntry(double time);
    void AdjustToObserverValues();
    void RestoreOriginalData();

    // ---- Mouse and rulers (GraphFormMouse.cpp).
    bool AggregateMode() const;
    void PlaceRuler(int ruler, const TRulerPoint& point);
    void SnapRulersToRecords();
    void RereadRulers();
    int RulerAtHandle(QPoint device) const;
    void MouseDown(QMouseEvent* event);
    void MouseMove(QMouseEvent* event);
    void MouseUp(QMouseEvent* event);
    void DoubleClick(QMouseEvent* event);
    // The date and time dialog for the start (end) of the shown range; a new start not before the
    // end on the free range page, or an end not after the start, changes nothing.
    void EditRangeEnd(bool end, QPoint global);
    QPoint ToLogical(QPoint device) const { return mapping.ToLogical(device); }
    QPoint ToDevice(QPoint logical) const { return mapping.ToDevice(logical); }

    // ---- Notes (GraphFormNotes.cpp).
    QRect NoteSquare(const TGraphNote& note) const;
    int NoteAt(QPoint device) const;
    void NewNote();
    void EditNote(int note);
    void ShowNoteMemo();
    void FitNoteMemo();
    void EndNoteEdit();
    void DeleteSelectedNote();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- Painting (GraphFormPainting.cpp).
    void PaintGraphBitmap();
    // The window's bitmap, a printed page (the whole graph), or a vector picture of the header,
    // axes and rulers without the curves.
    enum class TPageContent { Window, Printed, AxesOnly };
    void PaintGraphPage(TGraphCanvas& canvas, QSize size, int fontHeight, TPageContent content);
    // Its two layers: the mapping, header and value axes, which change only with the size, the
    // curves or their ranges; then the time axis, the curves and what is drawn over them.
    void PaintGraphFrame(TGraphCanvas& canvas, QSize size, int fontHeight, TPageContent content);
    void PaintGraphContent(TGraphCanvas& canvas, int fontHeight, TPageContent content);
    // The value axes: the active curve's; in a multigraph also the right-axis curve's, or one per
    // curve. Returns the active axis's tick step.
    double PaintValueAxes(TGraphCanvas& canvas, int fontHeight);
    // Draws the curves (with the pen width in device pixels) and their decorations; true when the
    // active curve's statistics are shown.
    bool PaintCurves(TGraphCanvas& canvas, int fontHeight, int penWidth);
    void PaintOverlays(QPainter& painter);
    // The notes' lines, one font height apart, and the information entries' notes turned upright
    // at their times (printed pages).
    void PaintNotes(TGraphCanvas& canvas, int fontHeight);
    void PaintInfoTexts(TGraphCanvas& canvas, int fontHeight);
    // The rulers' lines in the plot and their times, values and distance under the time axis.
    void PaintRulers(TGraphCanvas& canvas, int fontHeight, TPenMode mode);
    void PaintZoomTexts(TGraphCanvas& canvas, int fontHeight);
    // Three texts under the time axis: left-aligned at leftX, centred, right-aligned at rightX.
    void PaintTextLine(TGraphCanvas& canvas, const TRulerLineTexts& texts, int fontHeight, TRulerLineSides sides,
                       const TRulerLineColors& colors);
    TRulerColoring RulerColoring() const;
    int RulerX(int ruler) const; // logical, inside the plot
    void BoxPaint(QPainter& painter);
    void PaintOriginalData(TGraphCanvas& canvas, int fontHeight);
    TGraphDescription Description() const;

    // ---- Pictures and printing (GraphFormPrinting.cpp).
    void SavePictureCommand();
    void SaveVectorPictureCommand();
    void PrintCommand();

    // ---- Plug-ins (GraphFormPlugins.cpp).
    void BuildPluginMenus(QMenuBar* menuBar);
    void RunImportPlugin(IGraphPluginService& service, const QString& scriptFile);

    // ---- Drops and imports (GraphFormDrops.cpp).
    // Where files go that are imported into the window: its first curve's sensor.
    TGraphImportTarget ImportTarget() const;
    // The first curve read again after an import and the graph redrawn; on the free range of the
    // days stored, when an import says which.
    void ShowImportedData(const std::optional<TImportedDays>& stored = std::nullopt);
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
