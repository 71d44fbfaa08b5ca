#include "sonde/ui/SondeOnlinePage.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "shell/ProgramSettings.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/ui/StabilityConfigurationForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int HandleRole = Qt::UserRole;

// The current second of the day as a time: samples are taken on whole seconds.
TDateTime WholeSecondNow()
{
    const TDateTime now = NowDateTime();
    return WholePart(now) + std::round(FractionPart(now) * 86400) / 86400;
}

}  // namespace

TSondeOnlinePage::TSondeOnlinePage(TSondeWindowState& windowState, QWidget* parent) : TSondePage(windowState, parent)
{
    setObjectName("OnlineMonitoringTabSheet");
    auto* columns = new QHBoxLayout(this);
    auto* settings = new QFormLayout;
    columns->addLayout(settings);
    modeList = new QComboBox(this);
    modeList->setObjectName("MonitoringModeComboBox");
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
    captureButton = SondeButton(this, "CaptureButton", 1186);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(captureButton);
    settings->addRow(buttons);
    countLabel = SondeLabel(this, "SampleCountLabel", 0, QStringLiteral("0"));
    firstLabel = SondeLabel(this, "FirstSampleLabel", 0);
    lastLabel = SondeLabel(this, "LastSampleLabel", 0);
    depthLabel = SondeLabel(this, "CurrentDepthLabel", 0);
    progressLabel = SondeLabel(this, "MonitoringInProgressLabel", 0, QStringLiteral("Monitoring In Progress"));
    progressLabel->setAutoFillBackground(true);
    progressLabel->hide();
    settings->addRow(QStringLiteral("Samples:"), countLabel);
    settings->addRow(SondeLabel(this, "FirstCaptionLabel", 1060), firstLabel);
    settings->addRow(SondeLabel(this, "LastCaptionLabel", 1061), lastLabel);
    settings->addRow(SondeLabel(this, "DepthCaptionLabel", 0, QStringLiteral("Current Depth:")), depthLabel);
    settings->addRow(progressLabel);
    parameters = new QListWidget(this);
    parameters->setObjectName("ParamsCheckListBox");
    parameters->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    columns->addWidget(parameters, 1);

    {
        const QSignalBlocker blockers[] = {QSignalBlocker(modeList), QSignalBlocker(stabilityBox), QSignalBlocker(samplesPerMeasurement)};
        intervalPicker->setTime(QTime(0, 0).addSecs(qBound(1, ProgramOptions.MonitoringInterval, 86399)));
        modeList->setCurrentIndex(qBound(0, ProgramOptions.MonitoringMethod, 2));
        stabilityBox->setChecked(ProgramOptions.StabilityCheck);
        samplesPerMeasurement->setValue(ProgramOptions.SamplesToCollect);
        incrementEdit->setText(ProgramOptions.DepthIncrement);
        up = ProgramOptions.ProfileDirection;
    }
    directionButton->setText(up ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
    ModeChanged();
    settingsChanged = false;
    const auto changed = [this] { settingsChanged = true; };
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
    connect(stabilityBox, &QCheckBox::clicked, this, [](bool on) { ProgramOptions.StabilityCheck = on; });
    connect(stabilityConfigButton, &QPushButton::clicked, this,
            [this] { (new TStabilityConfigurationForm(state.Sonde().Parameters, ProgramDir(), this))->open(); });
    connect(samplesPerMeasurement, &QSpinBox::valueChanged, this, [](int value) { ProgramOptions.SamplesToCollect = value; });
    connect(startButton, &QPushButton::clicked, this, &TSondeOnlinePage::StartMonitoring);
    connect(stopButton, &QPushButton::clicked, this, &TSondeOnlinePage::StopMonitoring);
    connect(captureButton, &QPushButton::clicked, this, &TSondeOnlinePage::Capture);
    connect(parameters, &QListWidget::itemChanged, this, &TSondeOnlinePage::UpdateButtons);
    UpdateButtons();
}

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
    for (int handle : state.Connection.DepthHandles) {
        depthList->addItem(ParameterNameWithUnit(*state.Sonde().ParameterByHandle(handle)), handle);
        if (handle == ProgramOptions.ProfileDepthSensor)
            depthList->setCurrentIndex(depthList->count() - 1);
    }
    UpdateButtons();
}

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
    stabilityBox->setEnabled(!timeSeries);
    stabilityConfigButton->setEnabled(!timeSeries);
    samplesPerMeasurement->setEnabled(!timeSeries);
    captureButton->setVisible(index == ManualMode);
    findChild<QLabel*>("FirstCaptionLabel")->setText(LangText(profile ? 1121 : 1060) + QLatin1Char(':'));
    findChild<QLabel*>("LastCaptionLabel")->setText(LangText(profile ? 1122 : 1061) + QLatin1Char(':'));
    ProgramOptions.MonitoringMethod = index;
}

QList<const TParameterSetup*> TSondeOnlinePage::Rows() const
{
    QList<const TParameterSetup*> rows;
    for (int i = 0; i < parameters->count(); ++i)
        if (const TParameterSetup* parameter = state.Sonde().ParameterByHandle(parameters->item(i)->data(HandleRole).toInt()))
            rows << parameter;
    return rows;
}

const TParameterSetup* TSondeOnlinePage::DepthParameter() const { return state.Sonde().ParameterByHandle(depthHandle); }

int TSondeOnlinePage::Decimals(int handle) const { return state.Connection.Decimals.value(handle, 3); }

void TSondeOnlinePage::UpdateButtons()
{
    bool anyChecked = false;
    for (int i = 0; i < parameters->count(); ++i)
        anyChecked = anyChecked || parameters->item(i)->checkState() == Qt::Checked;
    startButton->setEnabled(!monitoring && state.Connected && state.LevelStates().MonitoringStart);
    stopButton->setEnabled(monitoring);
    modeList->setEnabled(!monitoring);
    intervalPicker->setEnabled(!monitoring);
    directionButton->setEnabled(!monitoring);
    captureButton->setEnabled(monitoring && mode == ManualMode && !targetReached);
}

void TSondeOnlinePage::StartMonitoring()
{
    if (QTime(0, 0).secsTo(intervalPicker->time()) == 0) {
        ShowMessage(LangText(164));
        intervalPicker->setFocus();
        return;
    }
    mode = TMode(modeList->currentIndex());
    stabilityOn = stabilityBox->isChecked();
    if (mode == VerticalProfile) {
        depthHandle = depthList->currentData().toInt();
        const TParameterSetup* depth = DepthParameter();
        if (!depth) {
            ShowMessage(LangText(1021));
            return;
        }
        depthDecimals = qMin(SondeFormatDecimals(depth->PrecisionFormat()), 6);
        QString error;
        const std::optional<double> typed = ParseDepthIncrement(incrementEdit->text(), depthDecimals, error);
        if (!typed) {
            ShowMessage(error);
            incrementEdit->setFocus();
            return;
        }
        increment = *typed;
        incrementEdit->setText(QString::number(increment, 'f', depthDecimals));
        nextTarget.reset();
        lastCapturedDepth = 0;
    }
    QList<TStabilityCriteria> criteria;
    const QMap<int, TStabilityCriteria> stored = ReadStabilityCriteria(ProgramDir() + QStringLiteral("/QVStability.txt"));
    for (const TParameterSetup* row : Rows())
        criteria << stored.value(row->Handle());
    stability = std::make_unique<TStabilityCheck>(criteria);
    manager.reset();
    try {
        manager = std::make_unique<TOnlineMonitoringManager>(state.Inputs.Workspace, state.Inputs.Station);
        const auto add = [this](const TParameterSetup& parameter) {
            manager->AddSensor(QString::number(parameter.Handle()), ParameterNameWithUnit(parameter), parameter.Units().trimmed(), 0, 100,
                               SondeFormatDecimals(parameter.DisplayFormat()));
        };
        if (mode == VerticalProfile)
            add(*DepthParameter());
        for (const TParameterSetup* row : Rows())
            if (mode != VerticalProfile || row->Handle() != depthHandle)
                add(*row);
        manager->CreateTable(QString::number(state.Inputs.Port));
    } catch (const std::exception& error) {
        manager.reset();
        ShowMessage(QString::fromUtf8(error.what()));
        return;
    }
    monitoring = true;
    firstSample = latestSample = stamp = 0;
    sampleCount = 0;
    countLabel->setText(QStringLiteral("0"));
    firstLabel->clear();
    lastLabel->clear();
    depthLabel->clear();
    targetReached = capturing = false;
    progressLabel->show();
    ProgramOptions.MonitoringInterval = mode == ManualMode ? 1 : QTime(0, 0).secsTo(intervalPicker->time());
    if (SetTimerInterval)
        SetTimerInterval(mode == VerticalProfile ? 1000 : 500);
    UpdateButtons();
}

void TSondeOnlinePage::SaveMonitoringSettings()
{
    if (!settingsChanged)
        return;
    const int interval = QTime(0, 0).secsTo(intervalPicker->time());
    ProgramOptions.MonitoringInterval = interval == 0 ? 5 : interval;
    ProgramOptions.MonitoringMethod = modeList->currentIndex();
    ProgramOptions.DepthIncrement = incrementEdit->text();
    if (depthList->currentIndex() >= 0)
        ProgramOptions.ProfileDepthSensor = depthList->currentData().toInt();
    ProgramOptions.ProfileDirection = up;
    SaveSondeSettings();
    settingsChanged = false;
}

void TSondeOnlinePage::StopMonitoring()
{
    monitoring = false;
    progressLabel->hide();
    if (SetTimerInterval)
        SetTimerInterval(1000);
    UpdateButtons();
}

void TSondeOnlinePage::Capture()
{
    targetReached = true;
    UpdateButtons();
}

void TSondeOnlinePage::Tick()
{
    if (!monitoring)
        return;
    progressLabel->setStyleSheet(state.TickCounter % 2 == 1 ? QStringLiteral("background: red; color: white;") : QString());
    const TDateTime t = WholeSecondNow();
    const bool due = mode == TimeSeries ? TimeSeriesSampleDue(t, ProgramOptions.MonitoringInterval, stamp)
                     : mode == ManualMode ? DifferentTime(t, stamp)
                                          : true;
    if (!due)
        return;
    if (mode != VerticalProfile)
        stamp = t;
    auto taken = std::make_shared<bool>(false);
    state.Session->Run([taken](TQuorvaneSonde& sonde) { *taken = sonde.ReadCurrentValues(); }, [this, taken, t] {
        read = read || *taken;
        if (monitoring)
            TakeReadings(t);
    });
}

void TSondeOnlinePage::TakeReadings(TDateTime t)
{
    if (mode == TimeSeries) {
        ++sampleCount;
        PushReadings(t);
        ShowSampleInfo(t);
    } else if (mode == VerticalProfile) {
        if (const TParameterSetup* depth = DepthParameter())
            currentDepth = RoundToDecimals(ReplyFloat(depth->Reading, 0), depthDecimals);
        if (!nextTarget)
            nextTarget = FirstProfileTarget(currentDepth, increment, depthDecimals, up);
        if (!targetReached)
            targetReached = ProfileTargetReached(currentDepth, *nextTarget, depthDecimals, up);
        ShowSampleInfo(t);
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
    UpdateButtons();
}

void TSondeOnlinePage::Measure(TDateTime t)
{
    if (!capturing) {
        QList<double> values;
        QList<int> qualities;
        for (const TParameterSetup* row : Rows()) {
            values << StoredReading(*row, Decimals(row->Handle()));
            qualities << (row->ReadingStatus >> 4 & 0x07);
        }
        if (stabilityOn && !stability->Step(values, qualities))
            return;
        stability->Reset();
        QApplication::beep();
        capturing = true;
        samplesInMeasurement = 0;
    }
    ++sampleCount;
    ++samplesInMeasurement;
    PushReadings(t);
    ShowSampleInfo(t);
    if (samplesInMeasurement >= samplesPerMeasurement->value()) {
        targetReached = capturing = false;
        if (mode == VerticalProfile) {
            lastCapturedDepth = currentDepth;
            // From the target reached, so a sonde moved past several steps still records each.
            nextTarget = NextProfileTarget(*nextTarget, increment, depthDecimals, up);
            ShowSampleInfo(t);
        }
    }
}

void TSondeOnlinePage::PushReadings(TDateTime t)
{
    if (!manager)
        return;
    try {
        const auto push = [this](const TParameterSetup& parameter) {
            manager->NewValue(QString::number(parameter.Handle()), StoredReading(parameter, Decimals(parameter.Handle())),
                              std::uint16_t(SondeReadingFlags(parameter.ReadingStatus)));
        };
        for (const TParameterSetup* row : Rows())
            push(*row);
        if (mode == VerticalProfile && DepthParameter())
            push(*DepthParameter());
        manager->AppendRow(t);
    } catch (const std::exception& error) {
        StopMonitoring();
        ShowMessage(QString::fromUtf8(error.what()));
    }
}

void TSondeOnlinePage::ShowRows()
{
    const QSignalBlocker blocker(parameters);
    for (int i = 0; i < parameters->count(); ++i)
        if (const TParameterSetup* parameter = state.Sonde().ParameterByHandle(parameters->item(i)->data(HandleRole).toInt()))
            parameters->item(i)->setText(OnlineRowText(*parameter, read));
}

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
        firstLabel->setText(QString::number(lastCapturedDepth, 'f', depthDecimals) + unit);
        lastLabel->setText(nextTarget ? QString::number(*nextTarget, 'f', depthDecimals) + unit : QString());
        return;
    }
    firstLabel->setText(firstSample != 0 ? FormatTimeUser(firstSample) : QString());
    lastLabel->setText(sampleCount < 2 ? QStringLiteral("...") : FormatTimeUser(latestSample));
}
