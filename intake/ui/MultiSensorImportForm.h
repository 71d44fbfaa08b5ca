#pragma once

// The multi-column import window: one text file whose columns hold several sensors of a station.
// The file's first lines show in a grid; the layout of sonde logs is recognised and columns are
// mapped from their headings and units, or by hand (click a cell: date, time or one of the
// station's sensors; Delete releases a column). A layout can be saved by name. Import creates a
// missing station and sensors, imports each mapped column and keeps a protocol; with "Show Import
// State" each column's head shows whether it was imported.

#include "core/ui/FormTranslation.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/MultiColumnImport.h"

#include <QMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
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

class TMultiSensorImportForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    TMultiSensorImportForm(const QString& station, int workspace, TSondeParameterSource sonde,
                           QWidget* parent = nullptr);

    void ApplyLanguage() override;
    void LoadFile(const QString& fileName);
    void AutoMapButtonClick();
    void ImportButtonClick();
    // Maps grid column (1-based) to the date (-1), the time (-2), a sensor number, or releases it
    // (empty sensor, 0).
    void AssignColumn(int column, int dateTimeOrNone, const QString& sensor = QString());
    const TImportInfo& Definition() const { return definition; }
    QStringList Protocol() const { return protocol; }
    // Asks for the station when none is chosen; replaceable for tests.
    std::function<QString()> AskStation;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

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

    QLineEdit* fileEdit;
    QPushButton* fileButton;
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
};

// Lets the main window open the window for its workspace and selected station.
void RegisterMultiSensorImportForm(const TSondeParameterSource& sonde);
