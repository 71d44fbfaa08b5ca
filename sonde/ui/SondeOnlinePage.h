#pragma once

// The Online Monitoring page of the sonde window: live readings of the checked parameters as a
// time series, a vertical profile or by hand, with an optional stability check before each
// measurement; every sample goes into the run's monitoring table.

#include "export/sheets/SideBySideCursors.h"
#include "sonde/ui/SondePage.h"
#include "sonde/window/MonitoringTransferJob.h"
#include "sonde/window/MonitoringViewRules.h"
#include "sonde/window/OnlineMonitoringManager.h"
#include "sonde/window/SondeMonitoring.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimeEdit;
class TMiniGraphBox;
class TSondeCirculator;

class TSondeOnlinePage : public TSondePage, public IMonitoringOwner {
    Q_OBJECT
public:
    enum TMode { TimeSeries, VerticalProfile, ManualMode };

    // The page's circulator buttons join the circulator's others.
    TSondeOnlinePage(TSondeWindowState& state, TSondeCirculator& circulator, QWidget* parent);
    void ShowSonde() override;
    void UpdateLevel() override { UpdateButtons(); }
    void ApplyLanguage() override { ShowModeCaptions(); }
    // The monitoring step of a timer tick.
    void Tick() override;
    bool Monitoring() const { return monitoring; }
    int SampleCount() const { return sampleCount; }
    TOnlineMonitoringManager* Manager() const { return manager.get(); }
    void StartMonitoring();
    void StopMonitoring();
    void Capture();
    // Manual mode while monitoring, the page shown and no capture pending.
    bool CaptureAllowed() const;
    // Stores the page's monitoring settings as program options when the user changed them.
    void SaveMonitoringSettings();
    // Opens a live view over the checked parameters (a depth diagram against the chosen depth
    // parameter); null when there is nothing to show.
    QWidget* OpenView(TMonitoringViewKind kind);

    // Stores every checked parameter's monitored series in the station database, asking for a
    // station when the run has none, in a worker thread behind a progress window; stops at the
    // first that fails (its error shown).
    void TransferToDatabase();
    bool TransferRunning() const { return transfer != nullptr; }

    // The first 50 checked parameters' monitored series as a workbook, or as a text file in the
    // layout of the log-file transfer option.
    void ExportToExcel();
    void ExportTextFile();
    // Asks the name of a file to write (caption, filter); empty when cancelled. Replaceable for tests.
    std::function<QString(const QString& caption, const QString& filter)> AskFileName;

    // Shows or hides the small live graphs beside the page.
    void ToggleMiniGraphs();
    bool MiniGraphsShown() const;
    // Moves the selected parameter one place (-1 up, 1 down), keeping it selected.
    void MoveParameter(int by);
    // Checks every parameter (Ctrl+A in the list).
    void CheckAllParameters();

    // Monitoring templates of the program folder's "OnlineTemplates.txt": the current mode and
    // checked parameters stored under a name asked for, or a stored one applied.
    void SaveTemplate();
    void LoadTemplate();
    void ApplyTemplate(const TMonitoringTemplate& entry);
    // The choice among the stored names (a selection dialog unless replaced); -1 on Cancel.
    std::function<int(const QStringList& names)> ChooseTemplate;

    void SpaceKey() override;
    bool IsProfileMode() const override;
    QString CurrentDepthText() const override;
    QString NextDepthText() const override;

    // The window's timer follows the page: 1000 ms, 500 ms while a time series or manual run.
    std::function<void(int milliseconds)> SetTimerInterval;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ModeChanged();
    void ShowModeCaptions();
    void UpdateButtons();
    void TakeReadings(TDateTime t);
    void Measure(TDateTime t);
    void PushReadings(TDateTime t);
    // The capture's state in the window's status bar: its text and how far it is.
    void ShowStatus(const QString& text, int percent);
    void ShowRows();
    void ShowSampleInfo(TDateTime t);
    QList<const TParameterSetup*> Rows() const;
    QList<int> CheckedHandles() const;
    QStringList CheckedSensors() const;
    // The parameter's full name; unknown when the sonde has no parameter of that handle.
    QString ParameterName(int handle, const QString& unknown) const;
    void FillDepthGraphList();
    void RedrawMiniGraphs();
    std::vector<TSheetSensor> ExportSensors(QStringList& sondeNames) const;
    // Writes the sensors to the path; the error text, empty on success.
    using TExportWriter = std::function<QString(const std::vector<TSheetSensor>&, const QStringList& sondeNames, const QString& path)>;
    void Export(const QString& caption, const QString& extension, const TExportWriter& write);
    const TParameterSetup* DepthParameter() const;
    int Decimals(int handle) const;

    bool monitoring = false;
    bool settingsChanged = false;
    TMode mode = TimeSeries;
    bool stabilityOn = false;
    int sampleCount = 0;
    TDateTime stamp = 0, firstSample = 0, latestSample = 0;
    bool read = false;
    // Vertical profile
    int depthHandle = 0;
    int depthDecimals = 0;
    double increment = 0;
    bool up = false;
    double currentDepth = 0;
    double lastCapturedDepth = 0;
    std::optional<double> nextTarget;
    bool targetReached = false;
    bool capturing = false;
    int samplesInMeasurement = 0;
    std::unique_ptr<TStabilityCheck> stability;
    std::unique_ptr<TOnlineMonitoringManager> manager;
    // The running transfer (a child of the page).
    TMonitoringTransferJob* transfer = nullptr;

    QComboBox* modeList;
    QTimeEdit* intervalPicker;
    QComboBox* depthList;
    QLineEdit* incrementEdit;
    QPushButton* directionButton;
    QCheckBox* stabilityBox;
    QPushButton* stabilityConfigButton;
    QSpinBox* samplesPerMeasurement;
    QPushButton* captureButton;
    QListWidget* parameters;
    QPushButton* newGraphButton;
    QPushButton* newTableButton;
    QPushButton* newDepthGraphButton;
    QComboBox* depthGraphList;
    QPushButton* transferButton;
    QPushButton* excelButton;
    QPushButton* textButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* expandButton;
    TMiniGraphBox* miniGraphs;
    QPushButton* startButton;
    QPushButton* stopButton;
    QLabel* countLabel;
    QLabel* firstLabel;
    QLabel* lastLabel;
    QLabel* depthLabel;
    QLabel* internalBatteryLabel;
    QLabel* externalBatteryLabel;
    QLabel* progressLabel;
    QLabel* silentLabel;  // the sonde did not answer the latest read
};
