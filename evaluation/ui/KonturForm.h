#pragma once

// The contour (isoline) map window: sensors dropped from the station tree, the value to show,
// the coordinate range, grid and levels; "Create grid" interpolates the grid in a worker thread
// (the window's commands wait meanwhile), "Contour" traces the levels onto the picture. Its
// units: KonturForm.cpp (state, grid and commands), KonturFormPanels.cpp (the pages it lays
// out), KonturFormCommands.cpp (menu, key commands, control wiring), KonturFormMouse.cpp (pointer,
// drops, double clicks), KonturFormDrawing.cpp (picture, contour run, printing), KonturFormLevels.cpp
// (level list) and KonturFormConfig.cpp (named configurations). Scripts draw contour maps through
// the script function of their own, not through this window.

#include "core/ui/ProgramEnd.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/MultiConfigForm.h"
#include "evaluation/contour/ContourConfig.h"
#include "evaluation/contour/ContourDrawing.h"
#include "evaluation/contour/ContourExports.h"
#include "evaluation/contour/GridComputation.h"
#include "evaluation/contour/SamplePoints.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class TTreeNode;
struct TMapExtent;

// What the window needs of the main window, filled at start-up.
struct TContourWindowHooks {
    // The station tree node a drag from the main window carries; null for other drags.
    std::function<const TTreeNode*(const QMimeData* data)> DraggedNode;
    // The main map's visible extent; none while the map holds no layer.
    std::function<std::optional<TMapExtent>()> MapExtent;
};

class TKonturForm : public QWidget, public TTranslatableForm, public IContourConfigLoader, public IWindowCloseQuery {
public:
    TKonturForm(QWidget* owner, const TContourWindowHooks& hooks);
    ~TKonturForm() override;

    void ApplyLanguage() override;
    // Loads the named configuration of the window's workspace; false (with a message where the
    // name is unknown) when it could not be read, and then nothing changes.
    void LoadConfiguration(const QString& name) override;
    bool LoadNamedConfiguration(const QString& name);
    // "Save config.": stores the setup under the configuration name; false when nothing or not
    // all of it was stored.
    bool SaveConfiguration();
    void SetConfigName(const QString& name);
    QString ConfigName() const { return configName; }

    // "Create grid": checks the input, reads the sensor values and starts the grid's computation;
    // false when nothing was started.
    bool CreateGrid();
    bool Computing() const { return computing; }
    bool GridReady() const { return gridReady; }
    // "Contour": traces every level onto the picture (and the printer when asked).
    void DrawContours();
    // "<<": the single value, then the range of the start, end and step edits.
    void AddLevels();
    // "Redraw grid": every cell grey again.
    void RedrawGrid();
    // "Save image": the picture as a bitmap file beside the export files.
    bool SaveImage();
    // Sensors of a dropped area or sensor node; false when the node is not accepted.
    bool TakeDroppedNode(const TTreeNode* node);
    void AdvanceValueType();
    bool TestPointBarShown() const { return testPointsShown; }
    QStringList SensorEntries() const;
    const TContourLevels& Levels() const { return levels; }
    const QImage& Picture() const { return picture; }
    const TContourGrid* Grid() const { return grid.get(); }
    int ValueType() const { return valueType; }
    int SourceType() const { return sourceType; }
    bool Modified() const { return modified; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // KonturFormPanels.cpp
    void BuildControls();
    QWidget* BuildSensorSheet();
    QWidget* BuildGridSheet();
    QWidget* BuildContourSheet();
    QWidget* BuildExportSheet();
    QWidget* BuildVisorSheet();
    QWidget* BuildKmlSheet();
    void ShowFormatSheets();
    std::uint32_t AskColour(std::uint32_t previous);

    // KonturFormCommands.cpp
    void BuildMenu();
    void AddTestPointKey();
    void Connect();
    void UseMapRange();
    void ShowRange(double xMin, double xMax, double yMin, double yMax);
    // The Delete key on the sensor or level list; false for other keys and controls.
    bool DeleteSelected(QObject* watched, QEvent* event);

    // KonturFormMouse.cpp
    void ShowPictureValue(const QPoint& at);
    bool AddSensorEntry(const TTreeNode* sensorNode);
    // A drag over or a drop on the sensor list; false for other events.
    bool TakeDrag(QObject* watched, QEvent* event);
    // A double click on the export path or file edit chooses it in a dialog.
    void ChooseExportTarget(QObject* edit);

    // KonturFormDrawing.cpp
    void PaintRowCells(int r);
    // Runs the levels on the targets, through the export when one is open; false on a file error.
    bool RunOnTargets(const std::vector<TContourTarget>& targets, TContourExport* exporter);
    // Asks for the printer; prints the page header, legend and lines beside the other targets.
    void PrintContours(const TContourRunOptions& options, std::vector<TContourTarget> targets,
                       TContourExport* exporter);
    // Paints the picture box and the progress panel; false for other events.
    bool PaintPanel(QObject* watched, QEvent* event);

    // KonturFormLevels.cpp
    void AddRangeLevels();
    void ShowFullLevelList();
    QString LevelFormatText() const;
    void LevelFormatChanged();
    void ShowLevels();
    void ChooseLevelColour();

    // KonturFormConfig.cpp
    TContourConfig ConfigFromWindow() const;
    void ApplyConfig(const TContourConfig& config);

    // KonturForm.cpp
    TContourExportOptions ExportOptions() const;
    void UpdateCaption();
    void UpdateValueTypeLabel();
    void UpdateCommands();
    void SetModified() { modified = true; }
    bool CheckNumberEdit(QLineEdit* edit);
    bool CheckEditsOnSheet(const std::vector<QLineEdit*>& edits, QWidget* sheet);
    bool CheckExportTarget(bool written);
    void FocusOnSheet(QWidget* sheet, QWidget* control);
    TSampleSet ReadSamplePoints();
    // The instant of the value kind (the day alone for day, month and year values), and the
    // picked date and time whatever the kind.
    double Instant() const;
    double PickedDateTime() const;
    void StartGridComputation(const TSampleSet& samples, int exponent);
    void TakeRow(int r, const std::vector<float>& values);
    void GridFinished(bool cancelled);
    // The hidden test mode (Ctrl+D): random sample points instead of the sensors.
    void ShowTestPointBar(bool show);
    int TestPointCount() const;
    void SetStatus(int panel, const QString& text);
    void SetProgress(int percent);
    QString ExportBase() const;

    TContourWindowHooks hooks;
    QString workspacePath;
    int workspace = 0;
    QString configName;
    bool modified = false;
    // The user gave the coordinate range (typed, the map's or a configuration's); until then each
    // grid spans the sample points.
    bool rangeChosen = false;
    int valueType = 0;
    int sourceType = 0;
    bool gridReady = false;
    bool testPointsShown = false;
    bool computing = false;
    int computedRows = 0;
    TSampleRange sampleRange;
    int pointCount = 0;
    std::unique_ptr<TContourGrid> grid;
    TContourLevels levels;
    TGridComputation computation;
    QImage picture;
    int pictureSize = 300;

    QTabWidget* pages = nullptr;
    QWidget* sensorSheet = nullptr;
    QWidget* gridSheet = nullptr;
    QWidget* contourSheet = nullptr;
    QWidget* exportSheet = nullptr;
    QWidget* pictureBox = nullptr;
    QPushButton* gridButton = nullptr;
    QPushButton* konturButton = nullptr;
    QPushButton* bmpButton = nullptr;
    QPushButton* redrawButton = nullptr;
    QLabel* statusPanels[2] = {nullptr, nullptr};
    QWidget* progressPanel = nullptr;
    int progress = 0;
    QMenu* fileMenu = nullptr;
    QAction* saveConfigAction = nullptr;

    QListWidget* sensorList = nullptr;
    QCheckBox* restrictTypeBox = nullptr;
    QComboBox* sensorTypeBox = nullptr;
    QPushButton* valueTypeLabel = nullptr;
    QDateEdit* datePicker = nullptr;
    QTimeEdit* timePicker = nullptr;
    QRadioButton* gaussKruegerButton = nullptr;
    QRadioButton* mapCoordinatesButton = nullptr;
    QCheckBox* distanceBox = nullptr;

    QScrollBar* resolutionBar = nullptr;
    QScrollBar* imageResolutionBar = nullptr;
    QScrollBar* countBar = nullptr;
    QLabel* countLabel = nullptr;
    QLineEdit* xMinEdit = nullptr;
    QLineEdit* xMaxEdit = nullptr;
    QLineEdit* yMinEdit = nullptr;
    QLineEdit* yMaxEdit = nullptr;
    QPushButton* mapRangeButton = nullptr;
    QComboBox* methodList = nullptr;
    QLineEdit* exponentEdit = nullptr;

    QListWidget* levelList = nullptr;
    QLineEdit* valueEdit = nullptr;
    QLineEdit* startEdit = nullptr;
    QLineEdit* endEdit = nullptr;
    QLineEdit* stepEdit = nullptr;
    QCheckBox* labelBox = nullptr;
    QCheckBox* colourBox = nullptr;
    QLabel* formatLabel = nullptr;
    QSpinBox* beforeUpDown = nullptr;
    QSpinBox* afterUpDown = nullptr;

    QCheckBox* printBox = nullptr;
    QCheckBox* exportValuesBox = nullptr;
    QCheckBox* exportContourBox = nullptr;
    QComboBox* contourFormatBox = nullptr;
    QLineEdit* exportPathEdit = nullptr;
    QLineEdit* exportFileEdit = nullptr;

    QWidget* visorSheet = nullptr;
    QWidget* kmlSheet = nullptr;
    std::uint32_t visorColour = 0xFFFFFF;
    std::uint32_t kmlColour = 0xFFFFFF;
    QScrollBar* visorWidthBar = nullptr;
    QScrollBar* visorLayerBar = nullptr;
    QCheckBox* visorScaledBox = nullptr;
    QCheckBox* visorFixedBox = nullptr;
    QLineEdit* visorScaledEdit = nullptr;
    QLineEdit* visorFixedEdit = nullptr;
    QScrollBar* kmlWidthBar = nullptr;
    QCheckBox* kmlLegendBox = nullptr;
    std::unique_ptr<TPointFileWriter> pointFile;
};

// Registers the window as TShellWindow::Isolines (one instance, owned by the main window).
void RegisterContourWindow(const TContourWindowHooks& hooks);
