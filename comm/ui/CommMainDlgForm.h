#pragma once

#include "core/ui/ProgramEnd.h"
#include "comm/manual/ManualCommRun.h"
#include "comm/records/CommRecords.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QWidget;
class TTreeNode;
class TUV3KomPortDlgFrm;

// The communication window: one station (opened on it, or dragged from the station tree or the
// map), its type, path and protocol, and Start, which reads stored data or instantaneous values
// or operates the logger through a manual run in a thread of its own; data-logging PCs and
// handhelds show their raw files instead of sensors. The window owns the run's status line and
// cancel flag; its user cannot close it while a run is active, the program's end can: the run is
// cancelled and the window freed once it has ended.
class TUV3KomMainDlgFrm : public QDialog, public TTranslatableForm, public IManualCommOwner, public IWindowCloseQuery {
    Q_OBJECT
public:
    TUV3KomMainDlgFrm(int workspace, const QString& workspaceFolder, const QString& station, QWidget* owner = nullptr);
    ~TUV3KomMainDlgFrm() override;

    void ApplyLanguage() override;

    // The run's side (any thread).
    QString StatusText() const override;
    void SetStatusText(const QString& text) override;
    const std::atomic<bool>* CancelFlag() const override { return &cancelRequested; }
    void PortMessage(const QString& text) override;
    bool OpenLinkWindow(TLinkWindow window, TLinkSession& session) override;

    void LoadStation(bool readStoredData);
    void SelectCommPath(int number);
    // Called by the path dialog's OK.
    void SetCommPath(const TKomPortParameter& path);
    bool DropStation(const TTreeNode* node);
    void StartClick();
    void ToggleCommDebugMode();
    bool Running() const { return running; }
    // As the Cancel button: the run ends at its next wait.
    void CancelRun() { cancelRequested = true; }

    // Asks for the folder where the handheld is mounted (preset: the one stored); empty when
    // cancelled. Replaceable for tests.
    std::function<QString(const QString& preset)> AskHandheldFolder;

    const TKomParameter& RunRecord() const { return params; }
    int FileListState() const { return fileListState; }

signals:
    // A run ended and the window is ready again.
    void RunEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;

private:
    void BuildControls();
    void FillTypeList();
    void FillPathList(int select);
    void TypeChanged();
    void AllSensorsClicked();
    void AllDataClicked();
    void ShowFilePanel(bool files);
    void PathChosen();
    void EditPathClick();
    void DeletePathClick();
    // A type change clears the station the window was opened on or given by a drop.
    bool ShowsStation() const { return !params.StationNumber.isEmpty(); }
    void KeepStationPath();
    void StartWork(std::function<bool()> work);
    void FinishRun(bool stored);
    void ConvertAfterRun();
    void EnableForRun(bool run);
    void HandheldStep();
    void ListHandheldFiles();
    void RemoteFileStep();
    void ShowStatus();
    QStringList CheckedLines(QListWidget* list) const;

    int workspace;
    QString workspaceFolder;
    QString stationNumber;
    TKomParameter params;
    // The record of the run under way: set before its thread starts and left alone until it ends.
    TKomParameter runRecord;
    mutable std::mutex statusMutex;
    QString statusLine;
    std::atomic<bool> cancelRequested{false};
    int fileListState = -1;
    QString handheldFolder;
    QStringList fetchedHandheldFiles;
    bool running = false;
    // Closed by the program's end during its run.
    bool endsWithProgram = false;
    int runMode = rmStoredData;
    std::thread runThread;
    QPointer<TUV3KomPortDlgFrm> pathDialog;

    QLineEdit* msNrText = nullptr;
    QComboBox* types = nullptr;
    QLineEdit* dialNumber = nullptr;
    QComboBox* protocols = nullptr;
    QComboBox* paths = nullptr;
    QLabel* portCfg1 = nullptr;
    QLabel* portCfg2 = nullptr;
    QPushButton* editPath = nullptr;
    QPushButton* deletePath = nullptr;
    QRadioButton* readSelective = nullptr;
    QRadioButton* readInstantaneous = nullptr;
    QRadioButton* configure = nullptr;
    QWidget* sensorPanel = nullptr;
    QCheckBox* allSensors = nullptr;
    QListWidget* sensors = nullptr;
    QCheckBox* allData = nullptr;
    QDateEdit* dateFrom = nullptr;
    QDateEdit* dateTo = nullptr;
    QWidget* filePanel = nullptr;
    QCheckBox* allFiles = nullptr;
    QListWidget* files = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* endButton = nullptr;
    QStatusBar* statusBar = nullptr;
};

// Registers the window as the main window's communication window.
void RegisterCommunicationWindow();

// The program's closing: CancelCommunicationRuns cancels the run of every communication window
// (as its Cancel does, without waiting); CommunicationRunsEnded tells when none runs any more.
void CancelCommunicationRuns();
bool CommunicationRunsEnded();
