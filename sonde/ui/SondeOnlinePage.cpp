/*
 * Runs online monitoring of a sonde: readings are fetched on a timer, turned into samples
 * according to the mode, and then shown, graphed, exported or transferred. StartMonitoring fixes
 * the mode and creates the manager that collects the run; Tick requests readings and passes
 * successful ones to TakeReadings, which records them directly or through Measure. The members
 * stamp, targetReached and capturing carry progress from tick to tick. Stopping keeps the manager,
 * so views, exports and the transfer still work on the finished run until the next start replaces
 * it. ShowSonde fills the parameter rows that a run records.
 */
#include "sonde/ui/SondeOnlinePage.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/SelectionListForm.h"
#include "export/sheets/SensorColumnsText.h"
#include "export/sheets/SheetExports.h"
#include "graph/ui/GraphForm.h"
#include "intake/ui/VSCalculatingForm.h"
#include "shell/ProgramSettings.h"
#include "shell/admin/SondeMenus.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/ui/MiniGraphBox.h"
#include "sonde/ui/MonitoringViews.h"
#include "sonde/ui/SondeCirculator.h"
#include "sonde/ui/SondeTransfers.h"
#include "sonde/ui/StabilityConfigurationForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Rows store their parameter handle under this role, so a parameter is still found after its row
// was moved or its text rewritten.
constexpr int HandleRole = Qt::UserRole;
// The room the small live graphs take beside the page.
constexpr int MiniGraphsWidth = 300;
// What the exports take at most.
constexpr int MaxExportSensors = 50;
constexpr int StabilityCheckText = 1184, CaptureText = 1186, NoDepthParameterText = 9796, CirculatorText = 959;

// The current second of the day as a time: samples are taken on whole seconds.
TDateTime WholeSecondNow()
{
    const TDateTime now = NowDateTime();
    // The fraction of the day times 86400 gives seconds: 12:00:00.6 is 43200.6, rounds to 43201
    // and becomes 12:00:01. Just before midnight the rounded quotient reaches 1 and carries into
    // the next day.
    return WholePart(now) + std::round(FractionPart(now) * 86400) / 86400;
}

}  // namespace

// Creates the controls, loads the saved options into them and only then connects the signals, so
// that loading is not taken for a change by the user. ModeChanged and UpdateButtons touch many
// controls and look labels up by name, so they can run only after these exist.
TSondeOnlinePage::TSondeOnlinePage(TSondeWindowState& windowState, TSondeCirculator& circulator, QWidget* parent)
    : TSondePage(windowState, parent)
{
    setObjectName("OnlineMonitoringTabSheet");
    auto* columns = new QHBoxLayout(this);
    auto* settings = new QFormLayout;
    columns->addLayout(settings);
    modeList = new QComboBox(this);
    modeList->setObjectName("MonitoringModeComboBox");
    // The order of the entries has to match the mode values: the index is compared with
    // TimeSeries, VerticalProfile and ManualMode and is cast to TMode when a run starts.
    modeList->addItems({QStringLiteral("Time Series"), QStringLiteral("Vertical Profile"), QStringLiteral("Manual Mode")});
    settings->addRow(modeList);
    intervalPicker = new QTimeEdit(this);
    intervalPicker->setObjectName("MonitoringIntervalPicker");
    intervalPicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    settings->addRow(SondeLabel(this, "IntervalLabel", 1076), intervalPicker);
    depthList = new QComboBox(this);
    depthList->setObjectName("DepthComboBox");
    settings->addRow(SondeLabel(this, "DepthLabel", 0, QStringLiteral("Depth")), depthList);
    incrementEdit = new QLineEdit(this);
    incrementEdit->setObjectName("DepthIncrementEdit");
    directionButton = SondeButton(this, "VerticalProfileDirectionButton", 0);
    auto* incrementRow = new QHBoxLayout;
    incrementRow->addWidget(incrementEdit);
    incrementRow->addWidget(directionButton);
    settings->addRow(SondeLabel(this, "DepthIncrementLabel", 0, QStringLiteral("Increment")), incrementRow);
    stabilityBox = new QCheckBox(QStringLiteral("Use Stability Check"), this);
    stabilityBox->setObjectName("StabilityCheckBox");
    stabilityConfigButton = SondeButton(this, "StabilityConfigButton", 1187);
    auto* stabilityRow = new QHBoxLayout;
    stabilityRow->addWidget(stabilityBox);
    stabilityRow->addWidget(stabilityConfigButton);
    settings->addRow(stabilityRow);
    samplesPerMeasurement = new QSpinBox(this);
    samplesPerMeasurement->setObjectName("SamplesToCollectSpinEdit");
    samplesPerMeasurement->setRange(1, 10);
    settings->addRow(QStringLiteral("Samples"), samplesPerMeasurement);
    startButton = SondeButton(this, "StartMonitoringButton", 0, QStringLiteral("Start"));
    stopButton = SondeButton(this, "StopMonitoringButton", 0, QStringLiteral("Stop"));
    captureButton = SondeButton(this, "CaptureButton", CaptureText);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(captureButton);
    settings->addRow(buttons);
    settings->addRow(SondeLabel(this, "OMCirculatorLabel", CirculatorText),
                     circulator.AddButtons(this, "OMCirculatorStartButton", "OMCirculatorStopButton"));
    countLabel = SondeLabel(this, "SampleCountLabel", 0, QStringLiteral("0"));
    firstLabel = SondeLabel(this, "FirstSampleLabel", 0);
    lastLabel = SondeLabel(this, "LastSampleLabel", 0);
    depthLabel = SondeLabel(this, "CurrentDepthLabel", 0);
    internalBatteryLabel = SondeLabel(this, "InternalBatteryLabel", 0, QStringLiteral("---"));
    externalBatteryLabel = SondeLabel(this, "ExternalBatteryLabel", 0, QStringLiteral("---"));
    progressLabel = SondeLabel(this, "MonitoringInProgressLabel", 0, QStringLiteral("Monitoring In Progress"));
    progressLabel->setAutoFillBackground(true);
    progressLabel->hide();
    silentLabel = SondeLabel(this, "SondeSilentLabel", 1098);
    silentLabel->hide();
    settings->addRow(QStringLiteral("Samples:"), countLabel);
    settings->addRow(SondeLabel(this, "FirstCaptionLabel", 1060), firstLabel);
    settings->addRow(SondeLabel(this, "LastCaptionLabel", 1061), lastLabel);
    settings->addRow(SondeLabel(this, "DepthCaptionLabel", 0, QStringLiteral("Current Depth:")), depthLabel);
    settings->addRow(QStringLiteral("Internal Battery:"), internalBatteryLabel);
    settings->addRow(QStringLiteral("External Battery:"), externalBatteryLabel);
    settings->addRow(progressLabel);
    settings->addRow(silentLabel);
    auto* listColumn = new QVBoxLayout;
    columns->addLayout(listColumn, 1);
    parameters = new QListWidget(this);
    parameters->setObjectName("ParamsCheckListBox");
    parameters->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(parameters, 1);
    auto* moveButtons = new QVBoxLayout;
    upButton = SondeButton(this, "OMUpButton", 0, QStringLiteral("\u25B2"));
    downButton = SondeButton(this, "OMDownButton", 0, QStringLiteral("\u25BC"));
    for (QPushButton* button : {upButton, downButton}) {
        button->setFixedWidth(32);
        moveButtons->addWidget(button);
    }
    moveButtons->addStretch();
    listRow->addLayout(moveButtons);
    listColumn->addLayout(listRow, 1);
    newGraphButton = SondeButton(this, "NewGraphButton", 0, QStringLiteral("New Graph"));
    newTableButton = SondeButton(this, "NewTableButton", 0, QStringLiteral("New Table"));
    depthGraphList = new QComboBox(this);
    depthGraphList->setObjectName("DepthGraphComboBox");
    newDepthGraphButton = SondeButton(this, "NewDepthGraphButton", 0, QStringLiteral("New Depth Graph"));
    auto* viewButtons = new QHBoxLayout;
    viewButtons->addWidget(newGraphButton);
    viewButtons->addWidget(newTableButton);
    viewButtons->addWidget(depthGraphList, 1);
    viewButtons->addWidget(newDepthGraphButton);
    listColumn->addLayout(viewButtons);
    transferButton = SondeButton(this, "TransferToDatabaseButton", 0, QStringLiteral("Transfer To Database"));
    // With this policy Qt builds the context menu from the list's own actions, so the two template
    // entries need no menu code.
    parameters->setContextMenuPolicy(Qt::ActionsContextMenu);
    QAction* saveTemplate = parameters->addAction(QStringLiteral("Save Template"), this, &TSondeOnlinePage::SaveTemplate);
    saveTemplate->setObjectName("SaveOnlineTemplateMenuItem");
    QAction* loadTemplate = parameters->addAction(QStringLiteral("Load Template"), this, &TSondeOnlinePage::LoadTemplate);
    loadTemplate->setObjectName("LoadOnlineTemplateMenuItem");
    // The choice is made through a function object, like the file name further down, so
    // LoadTemplate needs only an index and does not depend on a particular dialog.
    ChooseTemplate = [this](const QStringList& names) { return ChooseFromList(this, names, LangText(1171), LangText(1172), 0); };
    excelButton = SondeButton(this, "ExportToExcelButton", 1054);
    textButton = SondeButton(this, "ExportTextFileButton", 9300);
    expandButton = SondeButton(this, "ExpandButton", 0, QStringLiteral(">>>>"));
    expandButton->setVisible(ProgramOptions.Online_MiniGraphs > 0);
    auto* dataButtons = new QHBoxLayout;
    for (QPushButton* button : {transferButton, excelButton, textButton})
        dataButtons->addWidget(button);
    dataButtons->addStretch();
    dataButtons->addWidget(expandButton);
    listColumn->addLayout(dataButtons);
    miniGraphs = new TMiniGraphBox(this);
    // Four pixels less than ToggleMiniGraphs adds to the window: 296 of 300.
    miniGraphs->setFixedWidth(MiniGraphsWidth - 4);
    miniGraphs->hide();
    columns->addWidget(miniGraphs);
    AskFileName = [this](const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, {}, filter);
    };

    {
        // The array keeps the three controls silent until the closing brace, while the saved
        // values are put into them.
        const QSignalBlocker blockers[] = {QSignalBlocker(modeList), QSignalBlocker(stabilityBox), QSignalBlocker(samplesPerMeasurement)};
        // A time of day wraps at midnight, so 86400 seconds would become 00:00:00, an interval
        // StartMonitoring refuses. The bounds 1 and 86399 keep the value inside one day; 90 gives
        // 00:01:30.
        intervalPicker->setTime(QTime(0, 0).addSecs(qBound(1, ProgramOptions.MonitoringInterval, 86399)));
        modeList->setCurrentIndex(qBound(0, ProgramOptions.MonitoringMethod, 2));
        stabilityBox->setChecked(ProgramOptions.StabilityCheck);
        samplesPerMeasurement->setValue(ProgramOptions.SamplesToCollect);
        incrementEdit->setText(ProgramOptions.DepthIncrement);
        up = ProgramOptions.ProfileDirection;
    }
    directionButton->setText(up ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
    ModeChanged();
    // From here on the flag stands for changes not yet saved; SaveMonitoringSettings does nothing
    // while it is false.
    settingsChanged = false;
    const auto changed = [this] { settingsChanged = true; };
    // A combo box emits activated only for a choice by the user, not for setCurrentIndex. Code
    // that sets the mode itself therefore has to call ModeChanged and raise the flag, as
    // ApplyTemplate does.
    connect(modeList, &QComboBox::activated, this, changed);
    connect(intervalPicker, &QTimeEdit::timeChanged, this, changed);
    connect(incrementEdit, &QLineEdit::textEdited, this, changed);
    connect(depthList, &QComboBox::activated, this, changed);
    connect(directionButton, &QPushButton::clicked, this, changed);
    connect(stabilityBox, &QCheckBox::clicked, this, changed);
    connect(samplesPerMeasurement, &QSpinBox::valueChanged, this, changed);
    connect(modeList, &QComboBox::activated, this, &TSondeOnlinePage::ModeChanged);
    connect(directionButton, &QPushButton::clicked, this, [this] {
        up = !up;
        directionButton->setText(up ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
    });
    // The stability check and the sample count go into the options at once, whereas the increment,
    // the depth sensor and the direction wait for SaveMonitoringSettings.
    connect(stabilityBox, &QCheckBox::clicked, this, [](bool on) {
        ChangeProgramOptions([on](TProgramOptions& options) { options.StabilityCheck = on; });
    });
    connect(stabilityConfigButton, &QPushButton::clicked, this,
            [this] { (new TStabilityConfigurationForm(state.Sonde().Parameters, ProgramDir(), this))->open(); });
    connect(samplesPerMeasurement, &QSpinBox::valueChanged, this, [](int value) {
        ChangeProgramOptions([value](TProgramOptions& options) { options.SamplesToCollect = value; });
    });
    connect(startButton, &QPushButton::clicked, this, &TSondeOnlinePage::StartMonitoring);
    connect(stopButton, &QPushButton::clicked, this, &TSondeOnlinePage::StopMonitoring);
    connect(captureButton, &QPushButton::clicked, this, &TSondeOnlinePage::Capture);
    // This signal comes for a changed text as well as for a changed check mark, which is why
    // methods that rewrite many rows block the list's signals first.
    connect(parameters, &QListWidget::itemChanged, this, &TSondeOnlinePage::UpdateButtons);
    connect(depthGraphList, &QComboBox::activated, this, &TSondeOnlinePage::UpdateButtons);
    connect(newGraphButton, &QPushButton::clicked, this, [this] { OpenView(TMonitoringViewKind::Graph); });
    connect(newTableButton, &QPushButton::clicked, this, [this] { OpenView(TMonitoringViewKind::Table); });
    connect(transferButton, &QPushButton::clicked, this, &TSondeOnlinePage::TransferToDatabase);
    connect(excelButton, &QPushButton::clicked, this, &TSondeOnlinePage::ExportToExcel);
    connect(textButton, &QPushButton::clicked, this, &TSondeOnlinePage::ExportTextFile);
    connect(expandButton, &QPushButton::clicked, this, &TSondeOnlinePage::ToggleMiniGraphs);
    // The filter lets eventFilter see the list's key presses before the list handles them.
    parameters->installEventFilter(this);
    connect(upButton, &QPushButton::clicked, this, [this] { MoveParameter(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { MoveParameter(1); });
    connect(newDepthGraphButton, &QPushButton::clicked, this, [this] { OpenView(TMonitoringViewKind::DepthDiagram); });
    UpdateButtons();
}

// Rebuilds the parameter rows and the depth sensors from the sonde in the window state. The rows
// start checked, and an order or selection made earlier is lost. Handles from both sources have to
// be known to the sonde, because the parameter found is dereferenced directly.
void TSondeOnlinePage::ShowSonde()
{
    QList<int> handles;
    for (const TParameterSetup& parameter : state.Sonde().Parameters)
        handles << parameter.Handle();
    parameters->clear();
    for (int handle : OnlineParameterOrder(handles, ProgramOptions.TempUnit, ProgramOptions.DepthUnit, ProgramOptions.BattUnit)) {
        auto* item = new QListWidgetItem(OnlineRowText(*state.Sonde().ParameterByHandle(handle), false), parameters);
        item->setData(HandleRole, handle);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    const QSignalBlocker blocker(depthList);
    depthList->clear();
    // The first entry added becomes the current one by itself, so it stays chosen when the saved
    // depth sensor is not among the sonde's depth handles.
    for (int handle : state.Connection.DepthHandles) {
        depthList->addItem(ParameterNameWithUnit(*state.Sonde().ParameterByHandle(handle)), handle);
        if (handle == ProgramOptions.ProfileDepthSensor)
            depthList->setCurrentIndex(depthList->count() - 1);
    }
    UpdateButtons();
}

// Shows the controls that belong to the chosen mode and stores the mode at once. Labels are found
// by their object names, so a name changed in the constructor has to be changed here too.
void TSondeOnlinePage::ModeChanged()
{
    const int index = modeList->currentIndex();
    const bool profile = index == VerticalProfile;
    const bool timeSeries = index == TimeSeries;
    for (QWidget* control : std::initializer_list<QWidget*>{intervalPicker, findChild<QLabel*>("IntervalLabel")})
        control->setVisible(timeSeries);
    for (QWidget* control : std::initializer_list<QWidget*>{depthList, incrementEdit, directionButton, findChild<QLabel*>("DepthLabel"),
                                                            findChild<QLabel*>("DepthIncrementLabel"), depthLabel,
                                                            findChild<QLabel*>("DepthCaptionLabel")})
        control->setVisible(profile);
    // Stability and the number of samples matter only in Measure, which a time series never passes
    // through.
    stabilityBox->setEnabled(!timeSeries);
    stabilityConfigButton->setEnabled(!timeSeries);
    samplesPerMeasurement->setEnabled(!timeSeries);
    // CaptureAllowed asks for this visibility, so hiding the button also turns off the space key
    // in the other modes.
    captureButton->setVisible(index == ManualMode);
    ShowModeCaptions();
    ChangeProgramOptions([index](TProgramOptions& options) { options.MonitoringMethod = index; });
}

// The same two label pairs serve every mode: a profile shows the last captured depth and the next
// target in them, the other modes the times of the first and last sample. ShowSampleInfo fills in
// the matching values.
void TSondeOnlinePage::ShowModeCaptions()
{
    const bool profile = modeList->currentIndex() == VerticalProfile;
    findChild<QLabel*>("FirstCaptionLabel")->setText(LangText(profile ? 1121 : 1060) + QLatin1Char(':'));
    findChild<QLabel*>("LastCaptionLabel")->setText(LangText(profile ? 1122 : 1061) + QLatin1Char(':'));
}

// Gives the parameters in list order, whether checked or not, and leaves out handles the sonde
// does not know. The order matters: StartMonitoring lines up the stability criteria with it, and
// Measure passes its values in the same order.
QList<const TParameterSetup*> TSondeOnlinePage::Rows() const
{
    QList<const TParameterSetup*> rows;
    for (int i = 0; i < parameters->count(); ++i)
        if (const TParameterSetup* parameter = state.Sonde().ParameterByHandle(parameters->item(i)->data(HandleRole).toInt()))
            rows << parameter;
    return rows;
}

// The handle is taken over from the depth list when a profile starts, so this is the run's depth
// sensor even if another one is selected later. Null when the sonde has no such parameter.
const TParameterSetup* TSondeOnlinePage::DepthParameter() const { return state.Sonde().ParameterByHandle(depthHandle); }

// Three decimals apply when the connection holds no entry for the handle.
int TSondeOnlinePage::Decimals(int handle) const { return state.Connection.Decimals.value(handle, 3); }

// Works out the button states afresh from the flags instead of switching single buttons, so it has
// to be called after a change to the run, the transfer, the sample count, the connection or the
// check marks.
void TSondeOnlinePage::UpdateButtons()
{
    bool anyChecked = false;
    for (int i = 0; i < parameters->count(); ++i)
        anyChecked = anyChecked || parameters->item(i)->checkState() == Qt::Checked;
    // A transfer in progress blocks the start, because a new run would replace the manager the
    // transfer reads from.
    startButton->setEnabled(!transfer && !monitoring && state.Connected && state.LevelStates().MonitoringStart);
    stopButton->setEnabled(monitoring);
    modeList->setEnabled(!monitoring);
    intervalPicker->setEnabled(!monitoring);
    directionButton->setEnabled(!monitoring);
    // Once a capture is requested the button stays off until Measure has finished it and cleared
    // targetReached.
    captureButton->setEnabled(monitoring && mode == ManualMode && !targetReached);
    // This does not ask for a running measurement: after a stop the recorded samples can still be
    // viewed, exported and transferred. One sample and one checked parameter are the least needed;
    // an empty list counts as nothing checked.
    const bool viewsAvailable = manager && sampleCount > 0 && anyChecked;
    newGraphButton->setEnabled(viewsAvailable);
    newTableButton->setEnabled(viewsAvailable);
    depthGraphList->setEnabled(viewsAvailable);
    transferButton->setEnabled(viewsAvailable && !transfer);
    excelButton->setEnabled(viewsAvailable);
    textButton->setEnabled(viewsAvailable);
    upButton->setEnabled(!monitoring);
    downButton->setEnabled(!monitoring);
    newDepthGraphButton->setEnabled(viewsAvailable && depthGraphList->currentIndex() >= 0);
}

// Keeps the order of the list, so the arrangement made by the user carries over to views, exports,
// the transfer and saved templates.
QList<int> TSondeOnlinePage::CheckedHandles() const
{
    QList<int> handles;
    for (int i = 0; i < parameters->count(); ++i)
        if (parameters->item(i)->checkState() == Qt::Checked)
            handles << parameters->item(i)->data(HandleRole).toInt();
    return handles;
}

// The manager is asked for its series by sensor number, not by handle, so handles go through
// SensorNumber first.
QStringList TSondeOnlinePage::CheckedSensors() const
{
    QStringList sensors;
    for (int handle : CheckedHandles())
        sensors << TOnlineMonitoringManager::SensorNumber(QString::number(handle));
    return sensors;
}

// The second argument is returned when the sonde does not know the handle, which lets each caller
// choose its own substitute: the transfer passes an empty text, the small graphs the sensor
// number.
QString TSondeOnlinePage::ParameterName(int handle, const QString& unknown) const
{
    const TParameterSetup* parameter = state.Sonde().ParameterByHandle(handle);
    return parameter ? parameter->FullName().trimmed() : unknown;
}

// Opens a graph, table or depth diagram of the checked sensors. Returns null when no run has
// created a manager yet.
QWidget* TSondeOnlinePage::OpenView(TMonitoringViewKind kind)
{
    if (!manager)
        return nullptr;
    QStringList sensors = CheckedSensors();
    // In the table of a profile the depth stands in front, even when it is unchecked. Removing it
    // before prepending avoids a second column: A, depth, B becomes depth, A, B. This has to
    // happen before the list is shortened, or the depth could be cut off.
    if (kind == TMonitoringViewKind::Table && mode == VerticalProfile) {
        const QString depth = TOnlineMonitoringManager::SensorNumber(QString::number(depthHandle));
        sensors.removeAll(depth);
        sensors.prepend(depth);
    }
    sensors = sensors.mid(0, kind == TMonitoringViewKind::Table ? MaxTableSensors : MaxViewCurves);
    const QString depthSensor = TOnlineMonitoringManager::SensorNumber(QString::number(depthGraphList->currentData().toInt()));
    QWidget* view = OpenMonitoringView(*manager, sensors, kind, depthSensor, nullptr);
    if (auto* graph = qobject_cast<TGraphForm*>(view)) {
        // With the sliding of each reading the graph follows the last minute.
        const TDateTime now = NowDateTime();
        // Times count in days, so 1.0 / 1440 is one minute.
        graph->SetTimeRange(true, now, now + 1.0 / 1440);
    } else if (view && kind == TMonitoringViewKind::DepthDiagram) {
        view->show();
    }
    return view;
}

namespace {
// The project's progress window with the transfer's texts; its period is of no use here.
TVSCalculatingForm* TransferProgressWindow(QWidget* parent)
{
    auto* progress = new TVSCalculatingForm(parent);
    progress->setWindowTitle(LangText(1116));
    progress->SetFunctionText(LangText(1115));
    for (const char* name : {"Label3", "VonLabel", "Label4", "BisLabel"})
        if (auto* label = progress->findChild<QLabel*>(QLatin1String(name)))
            label->hide();
    return progress;
}
} // namespace

// Makes one step of each checked sensor and lets a job work through them. While the member
// transfer is set, neither a second transfer nor a new run can begin; the Finished callback clears
// it and enables the buttons again.
void TSondeOnlinePage::TransferToDatabase()
{
    if (!manager || transfer)
        return;
    // Kept so that a station number asked for just now can be taken back if nothing was stored.
    const QString before = manager->StationNo;
    // The question is asked only when the run has no station yet, and a refused answer ends the
    // transfer before anything is created.
    if (manager->StationNo.isEmpty() && !SondeTransferQuestions(state, 1027).AskStation(manager->StationNo))
        return;
    QList<TMonitoringTransferJob::TStep> steps;
    for (int handle : CheckedHandles())
        steps.append({TOnlineMonitoringManager::SensorNumber(QString::number(handle)), ParameterName(handle, QString())});
    // The job holds a plain pointer to the manager. It stays valid because StartMonitoring returns
    // early while a transfer exists.
    TOnlineMonitoringManager* run = manager.get();
    transfer = new TMonitoringTransferJob(steps, [run, ask = SondeTransferQuestions(state)](const QString& sensor) {
        return run->PrepareTransfer(sensor, ask);
    }, this);
    // This pointer turns null by itself when the window is destroyed, so both callbacks test it
    // before use.
    QPointer<TVSCalculatingForm> progress = TransferProgressWindow(this);
    transfer->Progress = [progress](int k, int count, const QString& name) {
        if (!progress)
            return;
        // Steps count from 1 and the bar shows those already done: at step 3 of 4 it stands at (3
        // - 1) * 100 / 4 = 50.
        progress->SetProgress((k - 1) * 100 / count, 0);
        progress->SetProgressText(QStringLiteral("[%1 / %2]").arg(k).arg(count));
        if (auto* label = progress->findChild<QLabel*>(QStringLiteral("NrLabel")))
            label->setText(name);
        // The window appears only with the second step, so the transfer of a single sensor passes
        // without it.
        if (k == 2)
            progress->show();
    };
    transfer->Finished = [this, progress, run, before](bool stored, const QString& error) {
        if (progress) {
            // The window refuses to be closed by the user; it goes with the transfer.
            progress->hide();
            progress->deleteLater();
        }
        if (!stored) {
            if (!error.isEmpty())
                ShowMessage(error);
            run->StationNo = before; // a number asked now is forgotten
        } else if (state.Inputs.Station.isEmpty()) {
            // The station is adopted for later runs when none was set, since StartMonitoring
            // passes it to each new manager.
            state.Inputs.Station = run->StationNo;
        }
        // The job is still executing this callback, which it owns, so it must not be deleted on
        // the spot; deleteLater waits for the event loop. The member is cleared before
        // UpdateButtons, which tests it.
        transfer->deleteLater();
        transfer = nullptr;
        UpdateButtons();
    };
    transfer->Start();
    UpdateButtons();
}

namespace {
QString TemplateFile() { return ProgramDir() + QStringLiteral("/OnlineTemplates.txt"); }
} // namespace

// Stores the present settings and the checked parameters under a name. Without a way to ask for
// text, after a cancelled question or with a blank name nothing happens.
void TSondeOnlinePage::SaveTemplate()
{
    const std::optional<QString> name = state.AskText ? state.AskText(LangText(1116), LangText(1170), QString()) : std::nullopt;
    if (!name || name->trimmed().isEmpty())
        return;
    TMonitoringTemplate entry;
    entry.Name = name->trimmed();
    entry.Mode = modeList->currentIndex();
    // Seconds since midnight stand for the interval, so 00:01:30 is stored as 90; ApplyTemplate
    // turns it back the same way.
    entry.Interval = QTime(0, 0).secsTo(intervalPicker->time());
    entry.DepthSensor = depthList->currentData().toInt();
    entry.DepthIncrement = incrementEdit->text().trimmed();
    entry.Parameters = CheckedHandles();
    // The existing lines are read, extended in memory and written back as a whole. If the entry is
    // refused, the method returns before writing and the file stays as it was.
    QStringList lines = QFileInfo::exists(TemplateFile()) ? ReadSystemTextFile(TemplateFile()) : QStringList();
    if (!AppendMonitoringTemplate(lines, entry)) {
        ShowMessage(LangText(1114));
        return;
    }
    const QString error = WriteTextLines(lines, TemplateFile());
    if (!error.isEmpty())
        ShowMessage(error);
}

void TSondeOnlinePage::LoadTemplate()
{
    if (!QFileInfo::exists(TemplateFile()))
        return;
    const QList<TMonitoringTemplate> stored = ReadMonitoringTemplates(ReadSystemTextFile(TemplateFile()));
    QStringList names;
    for (const TMonitoringTemplate& entry : stored)
        names << entry.Name;
    // Names and templates have the same order, so the index chosen in one list is valid for the
    // other. A negative index stands for no choice.
    const int chosen = names.isEmpty() || !ChooseTemplate ? -1 : ChooseTemplate(names);
    if (chosen >= 0 && chosen < stored.size())
        ApplyTemplate(stored[chosen]);
}

// Puts a template into the controls without starting a run. Only the settings of the template's
// own mode are taken over; the others keep their present values.
void TSondeOnlinePage::ApplyTemplate(const TMonitoringTemplate& entry)
{
    modeList->setCurrentIndex(qBound(0, entry.Mode, 2));
    if (entry.Mode == TimeSeries)
        intervalPicker->setTime(QTime(0, 0).addSecs(qBound(1, entry.Interval, 86399)));
    if (entry.Mode == VerticalProfile) {
        // A depth sensor this sonde does not have leaves the current choice alone.
        if (entry.DepthSensor != 0 && depthList->findData(entry.DepthSensor) >= 0)
            depthList->setCurrentIndex(depthList->findData(entry.DepthSensor));
        incrementEdit->setText(entry.DepthIncrement);
    }
    // Setting the index by code does not emit activated, so the controls are adapted here.
    ModeChanged();
    settingsChanged = true;
    // Otherwise UpdateButtons would run for each row unchecked below; it is called once at the end
    // instead.
    const QSignalBlocker blocker(parameters);
    for (int i = 0; i < parameters->count(); ++i) {
        parameters->item(i)->setSelected(false);
        parameters->item(i)->setCheckState(Qt::Unchecked);
    }
    // Moves the template's parameters to the front in their stored order and checks them. With
    // rows A, B, C, D and a template of C, A, the first pass gives C, A, B, D, and the second
    // finds A at row 1 and leaves it there. The search begins at top, so a repeated handle is not
    // placed twice, and an unknown one is skipped.
    int top = 0;
    for (int handle : entry.Parameters)
        for (int i = top; i < parameters->count(); ++i)
            if (parameters->item(i)->data(HandleRole).toInt() == handle) {
                // A taken item belongs to the caller until it is inserted again.
                QListWidgetItem* row = parameters->takeItem(i);
                row->setCheckState(Qt::Checked);
                parameters->insertItem(top++, row);
                break;
            }
    UpdateButtons();
}

// Collects the depth sensors a depth graph can use, with the profile's own depth in front. It may
// also be among the rows, so a handle already in the list is not added again. StartMonitoring has
// to set mode and depthHandle beforehand.
void TSondeOnlinePage::FillDepthGraphList()
{
    depthGraphList->clear();
    const auto add = [this](const TParameterSetup& parameter) {
        if (depthGraphList->findData(parameter.Handle()) < 0)
            depthGraphList->addItem(ParameterNameWithUnit(parameter), parameter.Handle());
    };
    if (mode == VerticalProfile && DepthParameter())
        add(*DepthParameter());
    for (const TParameterSetup* row : Rows())
        if (IsDepthTypeHandle(row->Handle()))
            add(*row);
    // Index -1 marks an empty list, and UpdateButtons then keeps the depth graph button off.
    depthGraphList->setCurrentIndex(depthGraphList->count() > 0 ? 0 : -1);
}

// A widget counts as visible only if its parents are shown too, so no capture is allowed while
// another page is in front.
bool TSondeOnlinePage::CaptureAllowed() const
{
    return captureButton->isVisible() && captureButton->isEnabled();
}

void TSondeOnlinePage::SpaceKey()
{
    if (CaptureAllowed())
        Capture();
}

// Answers for the mode selected in the list, not for the mode of the last run; the two can differ
// once monitoring has stopped.
bool TSondeOnlinePage::IsProfileMode() const { return modeList->currentIndex() == VerticalProfile; }

QString TSondeOnlinePage::CurrentDepthText() const { return depthLabel->text(); }

// Holds a depth only in a profile; in the other modes the same label shows the time of the last
// sample.
QString TSondeOnlinePage::NextDepthText() const { return lastLabel->text(); }

// Checks the inputs before it touches the manager, so a start refused by these checks leaves the
// samples of the former run available. After that the old manager is given up, a new one is set up
// from the rows, and the counters are reset. If the setup throws, no run begins.
void TSondeOnlinePage::StartMonitoring()
{
    if (transfer)
        return; // the transfer works on this run's manager
    if (QTime(0, 0).secsTo(intervalPicker->time()) == 0) {
        ShowMessage(LangText(164));
        intervalPicker->setFocus();
        return;
    }
    // The run keeps its own copies of the mode and the stability choice, so later changes to these
    // controls do not affect it.
    mode = TMode(modeList->currentIndex());
    stabilityOn = stabilityBox->isChecked();
    if (mode == VerticalProfile) {
        depthHandle = depthList->currentData().toInt();
        const TParameterSetup* depth = DepthParameter();
        if (!depth) {
            ShowMessage(LangText(NoDepthParameterText));
            depthList->setFocus();
            return;
        }
        // The increment, the measured depth and the targets are all handled with this number of
        // decimals, at most 6, so that they can be compared on the same grid.
        depthDecimals = qMin(SondeFormatDecimals(depth->PrecisionFormat()), 6);
        QString error;
        const std::optional<double> typed = ParseDepthIncrement(incrementEdit->text(), depthDecimals, error);
        if (!typed) {
            ShowMessage(error);
            incrementEdit->setFocus();
            return;
        }
        increment = *typed;
        // The accepted value is written back with the decimals in use, so the user sees the
        // increment the profile works with.
        incrementEdit->setText(QString::number(increment, 'f', depthDecimals));
        // The first target depends on where the sonde is, so it stays open until TakeReadings has
        // the first depth.
        nextTarget.reset();
        lastCapturedDepth = 0;
    }
    QList<TStabilityCriteria> criteria;
    const QMap<int, TStabilityCriteria> stored = ReadStabilityCriteria(ProgramDir() + QStringLiteral("/QVStability.txt"));
    // One entry for each row, in row order, because Measure hands over its values by position. A
    // parameter without stored criteria gets a default entry, which keeps the positions aligned.
    for (const TParameterSetup* row : Rows())
        criteria << stored.value(row->Handle());
    stability = std::make_unique<TStabilityCheck>(criteria);
    manager.reset();
    try {
        manager = std::make_unique<TOnlineMonitoringManager>(state.Inputs.Workspace, state.Inputs.Station, this);
        const auto add = [this](const TParameterSetup& parameter) {
            // The graph range of each parameter comes from the program's sonde parameter list.
            const int handle = parameter.Handle();
            manager->AddSensor(QString::number(handle), ParameterNameWithUnit(parameter), parameter.Units().trimmed(),
                               GetSondeParamScaleMin(handle), GetSondeParamScaleMax(handle),
                               SondeFormatDecimals(parameter.DisplayFormat()));
        };
        // In a profile the depth is added first and then left out among the rows, so it is
        // registered exactly once, whether it is in the list or not.
        if (mode == VerticalProfile)
            add(*DepthParameter());
        for (const TParameterSetup* row : Rows())
            if (mode != VerticalProfile || row->Handle() != depthHandle)
                add(*row);
        manager->CreateTable(QString::number(state.Inputs.Port));
        FillDepthGraphList();
    } catch (const std::exception& error) {
        manager.reset();
        ShowMessage(QString::fromUtf8(error.what()));
        return;
    }
    monitoring = true;
    // Zero stands for no sample yet; ShowSampleInfo takes the first time it is given as the start
    // when it finds zero here.
    firstSample = latestSample = stamp = 0;
    sampleCount = 0;
    countLabel->setText(QStringLiteral("0"));
    firstLabel->clear();
    lastLabel->clear();
    depthLabel->clear();
    targetReached = capturing = false;
    progressLabel->show();
    // Manual mode does not use the picker and stores an interval of one second.
    const int interval = mode == ManualMode ? 1 : QTime(0, 0).secsTo(intervalPicker->time());
    // Tick reads the interval from the options and not from the picker, so it has to be written
    // before the first tick.
    ChangeProgramOptions([interval](TProgramOptions& options) { options.MonitoringInterval = interval; });
    if (SetTimerInterval)
        SetTimerInterval(mode == VerticalProfile ? 1000 : 500);
    UpdateButtons();
}

// Writes the settings only after a change, and clears the flag so that a second call costs
// nothing.
void TSondeOnlinePage::SaveMonitoringSettings()
{
    if (!settingsChanged)
        return;
    const int interval = QTime(0, 0).secsTo(intervalPicker->time());
    ChangeProgramOptions([&](TProgramOptions& options) {
        // An interval of zero cannot be used for a run, so 5 seconds are saved in its place.
        options.MonitoringInterval = interval == 0 ? 5 : interval;
        options.MonitoringMethod = modeList->currentIndex();
        options.DepthIncrement = incrementEdit->text();
        // Without a sonde the depth list can be empty; the sensor saved earlier is then kept.
        if (depthList->currentIndex() >= 0)
            options.ProfileDepthSensor = depthList->currentData().toInt();
        options.ProfileDirection = up;
    });
    SaveSondeSettings();
    settingsChanged = false;
}

// Ends the run but keeps the manager and the samples. A reading still under way is dropped when it
// arrives, because Tick's callback tests monitoring again.
void TSondeOnlinePage::StopMonitoring()
{
    monitoring = false;
    progressLabel->hide();
    silentLabel->hide();
    if (SetTimerInterval)
        SetTimerInterval(1000);
    UpdateButtons();
}

// Only requests a measurement; the values come with the next successful reading, when TakeReadings
// finds the flag set.
void TSondeOnlinePage::Capture()
{
    targetReached = true;
    UpdateButtons();
}

// Called by the timer. Decides whether a reading is due, has the session fetch it and continues in
// the second function once the attempt is over.
void TSondeOnlinePage::Tick()
{
    if (!monitoring)
        return;
    // Odd and even ticks alternate, which makes the label blink.
    progressLabel->setStyleSheet(state.TickCounter % 2 == 1 ? QStringLiteral("background: red; color: white;") : QString());
    const TDateTime t = WholeSecondNow();
    // A time series waits for its interval, and manual mode reads once for each second, so the
    // second of two ticks within 12:00:01 is ignored. A profile reads on each tick, because it has
    // to follow the depth.
    const bool due = mode == TimeSeries ? TimeSeriesSampleDue(t, ProgramOptions.MonitoringInterval, stamp)
                     : mode == ManualMode ? DifferentTime(t, stamp)
                                          : true;
    if (!due)
        return;
    // Set when the reading is requested, not when it arrives, so the next tick does not ask again
    // for the same second. A profile leaves it alone here, since there it marks the last
    // measurement.
    if (mode != VerticalProfile)
        stamp = t;
    // The flag is shared by both functions and has to live as long as they do, which may be longer
    // than this call. The time is copied along, so a sample carries the moment of its tick and not
    // that of the answer.
    auto taken = std::make_shared<bool>(false);
    state.Session->Run([taken](TQuorvaneSonde& sonde) { *taken = sonde.ReadCurrentValues(); }, [this, taken, t] {
        // Stays true once any reading has come, so the rows keep their last values through a later
        // failure.
        read = read || *taken;
        // Readings that did not come are no sample: the previous ones stay on show only.
        silentLabel->setVisible(monitoring && !*taken);
        // The user may have stopped the run while the reading was under way, so the state is
        // tested again.
        if (monitoring && *taken)
            TakeReadings(t);
    });
}

// Sorts a successful reading by mode. A time series records it at once, a profile waits until the
// depth reaches the target, and manual mode waits for a capture request.
void TSondeOnlinePage::TakeReadings(TDateTime t)
{
    if (mode == TimeSeries) {
        ++sampleCount;
        PushReadings(t);
        ShowSampleInfo(t);
    } else if (mode == VerticalProfile) {
        // Rounded to the decimals of the targets, so that the comparison is not decided by digits
        // nobody sees.
        if (const TParameterSetup* depth = DepthParameter())
            currentDepth = RoundToDecimals(ReplyFloat(depth->Reading, 0), depthDecimals);
        if (!nextTarget)
            nextTarget = FirstProfileTarget(currentDepth, increment, depthDecimals, up);
        // Once reached, the target stays reached until the measurement is complete, even if the
        // sonde drifts away while the values settle.
        if (!targetReached)
            targetReached = ProfileTargetReached(currentDepth, *nextTarget, depthDecimals, up);
        ShowSampleInfo(t);
        // A profile can be ticked twice within one rounded second; this allows only one
        // measurement for each time stamp. In manual mode Tick has already made sure of that.
        if (targetReached && DifferentTime(t, stamp)) {
            stamp = t;
            Measure(t);
        }
    } else {
        ShowSampleInfo(t);
        if (targetReached)
            Measure(t);
    }
    ShowRows();
    RedrawMiniGraphs();
    UpdateButtons();
}

// Called once for each reading while a measurement is wanted. At first it waits for stable values,
// if that is switched on; then it records the set number of samples, one for each call. The
// reading that proves stable is already the first sample.
void TSondeOnlinePage::Measure(TDateTime t)
{
    if (!capturing) {
        QList<double> values;
        QList<int> qualities;
        for (const TParameterSetup* row : Rows()) {
            values << StoredReading(*row, Decimals(row->Handle()));
            // The shift binds before the mask, so bits 4 to 6 of the status remain: 0xB5 becomes
            // 0x0B and then 3.
            qualities << (row->ReadingStatus >> 4 & 0x07);
        }
        if (stabilityOn) {
            const bool stable = stability->Step(values, qualities);
            const int needed = stability->WindowSize();
            // The test avoids a division by zero. With 3 of 10 readings in the window the status
            // shows 30 percent.
            ShowStatus(LangText(StabilityCheckText), needed > 0 ? stability->Position() * 100 / needed : 0);
            if (!stable)
                return;
        }
        // Clears the check, so the next measurement has to become stable on its own readings.
        stability->Reset();
        QApplication::beep();
        // With this set, the remaining samples of the measurement skip the stability check.
        capturing = true;
        samplesInMeasurement = 0;
        ShowStatus(samplesPerMeasurement->value() > 1 ? LangText(CaptureText) : QString(), 0);
    }
    ++sampleCount;
    ++samplesInMeasurement;
    PushReadings(t);
    ShowSampleInfo(t);
    // The second of four samples shows 50 percent; a single sample needs no progress.
    if (samplesPerMeasurement->value() > 1)
        ShowStatus(LangText(CaptureText), samplesInMeasurement * 100 / samplesPerMeasurement->value());
    // The spin box can be lowered during a measurement, so the count may already be past the new
    // number; a test for equality would then never end it.
    if (samplesInMeasurement >= samplesPerMeasurement->value()) {
        ShowStatus({}, 0);
        targetReached = capturing = false;
        if (mode == VerticalProfile) {
            lastCapturedDepth = currentDepth;
            // From the target reached, so a sonde moved past several steps still records each.
            nextTarget = NextProfileTarget(*nextTarget, increment, depthDecimals, up);
            // Shown again, since the captured depth and the next target have just changed.
            ShowSampleInfo(t);
        }
    }
}

void TSondeOnlinePage::ShowStatus(const QString& text, int percent)
{
    if (state.ShowStatus)
        state.ShowStatus(text, percent);
}

// Records every row, checked or not, so a parameter checked later still has its values from the
// start. The values go in first, with one common time, and AppendRow then completes the row for
// that time.
void TSondeOnlinePage::PushReadings(TDateTime t)
{
    if (!manager)
        return;
    try {
        const auto push = [this, t](const TParameterSetup& parameter) {
            manager->NewValue(QString::number(parameter.Handle()), false, StoredReading(parameter, Decimals(parameter.Handle())), t,
                              std::uint16_t(SondeReadingFlags(parameter.ReadingStatus)));
        };
        for (const TParameterSetup* row : Rows())
            push(*row);
        if (mode == VerticalProfile && DepthParameter())
            push(*DepthParameter());
        manager->AppendRow(t);
        manager->RedrawViews();
    } catch (const std::exception& error) {
        // Stopping comes before the message, so that no further tick takes a sample while the
        // message is open and the same error is not reported again and again.
        StopMonitoring();
        ShowMessage(QString::fromUtf8(error.what()));
    }
}

void TSondeOnlinePage::ShowRows()
{
    // A new text emits itemChanged, which would run UpdateButtons for each row on every reading.
    const QSignalBlocker blocker(parameters);
    for (int i = 0; i < parameters->count(); ++i)
        if (const TParameterSetup* parameter = state.Sonde().ParameterByHandle(parameters->item(i)->data(HandleRole).toInt()))
            parameters->item(i)->setText(OnlineRowText(*parameter, read));
}

// Also runs for readings that are not recorded, because in a profile the current depth has to
// follow the sonde between samples.
void TSondeOnlinePage::ShowSampleInfo(TDateTime t)
{
    if (firstSample == 0)
        firstSample = t;
    else
        latestSample = t;
    countLabel->setText(QString::number(sampleCount));
    if (mode == VerticalProfile) {
        const TParameterSetup* depth = DepthParameter();
        const QString unit = QStringLiteral(" [") + (depth ? depth->Units().trimmed() : QString()) + QLatin1Char(']');
        depthLabel->setText((depth ? SondeReadingText(*depth, true) : QString()) + unit);
        // Shows zero until the first depth of the run has been captured.
        firstLabel->setText(QString::number(lastCapturedDepth, 'f', depthDecimals) + unit);
        lastLabel->setText(nextTarget ? QString::number(*nextTarget, 'f', depthDecimals) + unit : QString());
    } else {
        firstLabel->setText(firstSample != 0 ? FormatTimeUser(firstSample) : QString());
        // With fewer than two samples there is no separate last one, so dots take its place.
        lastLabel->setText(sampleCount < 2 ? QStringLiteral("...") : FormatTimeUser(latestSample));
    }
    internalBatteryLabel->setText(BatteryText(state.Sonde(), 21, 51));
    externalBatteryLabel->setText(BatteryText(state.Sonde(), 22, 52));
    if (manager)
        manager->RepaintDepthViews();
}

// Pairs the series and record of each checked sensor for an export. A name is added only together
// with its sensor, so with an empty list passed in, both stay equal in length and order. The
// entries point to what the manager handed out, so they have to be used before a new start
// replaces it.
std::vector<TSheetSensor> TSondeOnlinePage::ExportSensors(QStringList& sondeNames) const
{
    std::vector<TSheetSensor> sensors;
    if (!manager)
        return sensors;
    // The limit is applied before sensors without data are dropped, so those do not make room for
    // later ones.
    for (const QString& number : CheckedSensors().mid(0, MaxExportSensors)) {
        TVirtualTmpSensorData* series = manager->SensorData(number);
        const TSsParameter* record = manager->SensorRecord(number);
        if (!series || !record)
            continue;
        sensors.push_back({series, record});
        sondeNames << GetSondeParamShortName(number.toInt());
    }
    return sensors;
}

namespace {
// The chosen name with the extension when the user typed none; empty when cancelled.
QString ExportFileName(const QString& chosen, const QString& extension)
{
    // The name run becomes run.xlsx, whereas run.5 already has the suffix 5 and is left as it is.
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QLatin1Char('.') + extension;
}
} // namespace

// The shared course of both exports; the writer passed in does the actual work and returns an
// error text, empty on success. The sensors are gathered first, so no file name is asked for when
// there is nothing to write.
void TSondeOnlinePage::Export(const QString& caption, const QString& extension, const TExportWriter& write)
{
    QStringList sondeNames;
    const std::vector<TSheetSensor> sensors = ExportSensors(sondeNames);
    if (sensors.empty())
        return;
    const QString path = ExportFileName(AskFileName(caption, QStringLiteral("*.") + extension), extension);
    if (path.isEmpty())
        return;
    if (const QString error = write(sensors, sondeNames, path); !error.isEmpty())
        ShowMessage(error);
}

void TSondeOnlinePage::ExportToExcel()
{
    Export(LangText(1054), QStringLiteral("xlsx"), [](const std::vector<TSheetSensor>& sensors, const QStringList&, const QString& path) {
        return ExportSensorsToExcel(sensors, 0, 0, path);
    });
}

void TSondeOnlinePage::ExportTextFile()
{
    Export(LangText(9300), QStringLiteral("txt"), [](const std::vector<TSheetSensor>& sensors, const QStringList& names, const QString& path) {
        return ExportSensorsToText(sensors, names, 0, 0, ProgramOptions.LogFileTransferFormat, path);
    });
}

// Asks whether the box itself was hidden, not whether it is on screen, so the answer stays the
// same while another page covers this one.
bool TSondeOnlinePage::MiniGraphsShown() const { return !miniGraphs->isHidden(); }

void TSondeOnlinePage::ToggleMiniGraphs()
{
    const bool show = !MiniGraphsShown();
    expandButton->setText(show ? QStringLiteral("<<<<") : QStringLiteral(">>>>"));
    miniGraphs->setVisible(show);
    // The window grows or shrinks by the room of the graphs, so the rest of the page keeps its
    // width. A page that is its own window is not resized.
    if (QWidget* top = window(); top != this)
        top->resize(top->width() + (show ? MiniGraphsWidth : -MiniGraphsWidth), top->height());
    // Readings do not update the graphs while they are hidden, so they have to catch up when
    // shown.
    if (show)
        RedrawMiniGraphs();
}

// Runs after each reading and ends at once while the graphs are hidden. Without a manager the
// curve list is empty, which still reaches the box.
void TSondeOnlinePage::RedrawMiniGraphs()
{
    if (!MiniGraphsShown())
        return;
    QList<TMiniGraphCurve> curves;
    if (manager)
        for (int handle : CheckedHandles()) {
            const QString number = TOnlineMonitoringManager::SensorNumber(QString::number(handle));
            curves.append({manager->SensorData(number), manager->SensorRecord(number), ParameterName(handle, number)});
        }
    miniGraphs->Redraw(curves, stamp);
}

// Moves the current row by one place, -1 up and 1 down, and ignores a move past either end. The
// order is fixed during a run, because the stability check matches its criteria to the rows by
// position.
void TSondeOnlinePage::MoveParameter(int by)
{
    const int row = parameters->currentRow();
    if (monitoring || row < 0 || row + by < 0 || row + by >= parameters->count())
        return;
    const QSignalBlocker blocker(parameters);
    QListWidgetItem* item = parameters->takeItem(row);
    parameters->insertItem(row + by, item);
    // Taking the item out changes the current row; setting it again lets repeated clicks move the
    // same parameter.
    parameters->setCurrentItem(item);
    item->setSelected(true);
    parameters->setFocus();
}

// The list is silent while the marks are set, so UpdateButtons runs once for the whole list and
// not for each row.
void TSondeOnlinePage::CheckAllParameters()
{
    {
        const QSignalBlocker blocker(parameters);
        for (int i = 0; i < parameters->count(); ++i)
            parameters->item(i)->setCheckState(Qt::Checked);
    }
    UpdateButtons();
}

// Makes the select-all key check the parameters instead of selecting the rows. Returning true ends
// the event here, so the list does not act on it as well; other events take the normal way.
bool TSondeOnlinePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parameters && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
        CheckAllParameters();
        return true;
    }
    return TSondePage::eventFilter(watched, event);
}
