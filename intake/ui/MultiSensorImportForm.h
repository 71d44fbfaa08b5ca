#pragma once

// The multi-column import window: one text file whose columns hold several sensors of a station.
// The file's first lines show in a grid; the layout of sonde logs is recognised and columns are
// mapped from their headings and units, or by hand (click a cell: date, time or one of the
// station's sensors; Delete releases a column). A layout can be saved by name. Import creates a
// missing station and sensors, imports each mapped column and keeps a protocol; with "Show Import
// State" each column's head shows whether it was imported. The import runs in a worker thread
// while the window waits, disabled, under the wait cursor.

#include "core/ui/FormTranslation.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/MultiColumnImport.h"
#include "intake/import/MultiColumnLayout.h"
#include "intake/ui/WindowWorker.h"

#include <QMap>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QMimeData;
class QTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The sonde parameter list as the window needs it: the keys ("SHORT NAME:UNIT" -> number) and the
// parameters by number.
struct TSondeParameterSource {
    std::function<QMap<QString, int>()> Keys;
    std::function<TSondeParameterLookup()> Parameters;
};

// The station number of a station of the workspace dragged from the station tree; empty for any
// other drag.
using TDraggedStation = std::function<QString(const QMimeData* data, int workspace)>;

class TMultiSensorImportForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    TMultiSensorImportForm(const QString& station, int workspace, TSondeParameterSource sonde,
                           QWidget* parent = nullptr, TDraggedStation draggedStation = {});

    void ApplyLanguage() override;
    void LoadFile(const QString& fileName);
    void AutoMapButtonClick();
    void ImportButtonClick();
    // Maps grid column (1-based) to the date (-1), the time (-2), a sensor number, or releases it
    // (empty sensor, 0).
    void AssignColumn(int column, int dateTimeOrNone, const QString& sensor = QString());
    const TImportInfo& Definition() const { return definition; }
    // Ticks one of the time-stamp boxes (unticking the ticked one returns to date and time).
    void ChooseTimestampLayout(TTimestampLayout layout, bool ticked);
    QStringList Protocol() const { return protocol; }
    // Asks for the station when none is chosen; replaceable for tests.
    std::function<QString()> AskStation;

signals:
    // An import started by Import has ended and its outcome is shown.
    void ImportFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowDefinition();
    void FillGrid();
    void ShowColumnHeads();
    void ResetImportState();
    void FillStations();
    void LoadSensors();
    void OpenMappingMenu(int row, int column);
    void SaveSettings();
    void ChooseSettings(const QString& name);
    QWidget* NewTimeSettingsPanel();
    void ShowTimeSettings();
    void ExpandTimeSettings(bool expanded);
    void ReadUsedTimes();
    double ValuesStart() const;
    void SelectStation(const QString& number);
    void ShowOutcome(const TMultiColumnOutcome& outcome);

    QString station;
    int workspace;
    TSondeParameterSource sonde;
    QString fileName;
    QStringList lines;
    TImportInfo definition;
    QMap<QString, QString> sensors; // number -> name
    QStringList protocol;
    QMap<int, bool> columnFailed;
    bool updating = false;
    TDraggedStation draggedStation;

    QLineEdit* fileEdit;
    QPushButton* fileButton;
    QPushButton* viewFileButton;
    QPushButton* expandTimeSettingsButton;
    QWidget* timeSettingsPanel;
    QComboBox* twoDigitYearComboBox;
    std::array<QCheckBox*, 4> timestampBoxes{}; // in the order of TTimestampLayout
    QDateEdit* useDatePicker;
    QTimeEdit* useTimePicker;
    QDateEdit* startDatePicker;
    QTimeEdit* startTimePicker;
    QTimeEdit* intervalTimePicker;
    QComboBox* stationComboBox;
    QComboBox* settingsComboBox;
    QComboBox* separatorComboBox;
    QComboBox* dateOrderComboBox;
    QSpinBox* headerLinesEdit;
    QCheckBox* quorvaneFlagsCheckBox;
    QCheckBox* withAttributeColsCheckBox;
    QTableWidget* fieldGrid;
    QLabel* columnCountLabel;
    QPushButton* autoMapButton;
    QPushButton* saveSettingsButton;
    QCheckBox* markErrorsCheckBox;
    QPushButton* importButton;
    QPushButton* protocolButton;
    QProgressBar* statusBar;
    TWindowWorker importing;
};

// Lets the main window open the window for its workspace and selected station.
void RegisterMultiSensorImportForm(const TSondeParameterSource& sonde, const TDraggedStation& draggedStation);
