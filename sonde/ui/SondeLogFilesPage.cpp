/*
 * Manages the sonde's log files: it lists them, shows and edits a file's schedule and parameters,
 * and creates, enables, deletes and fetches files. The member selected holds the chosen file's
 * number, counted from 1, with 0 for none, and nearly every method starts from it. User actions
 * queue jobs on the session; their callbacks refresh the controls from the sonde object, which
 * acts as the page's model. Edits stay in the controls with two change flags until SaveSchedule
 * writes them. UpdateButtons gathers the rules for what is allowed and must follow each change of
 * selection, level or file state.
 */
#include "sonde/ui/SondeLogFilesPage.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/ProtocolForm.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/SelectionListForm.h"
#include "sonde/download/LogFileDownload.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/ui/LogFilePreviewForm.h"
#include "sonde/ui/SondeTransfers.h"
#include "sonde/window/SondeMonitoring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Rows carry the parameter's handle, which is what the sonde, the templates and the save job work
// with; the text is for display.
constexpr int HandleRole = Qt::UserRole;
constexpr int ReadingLogFileInfoText = 983;

// Used for times of day and for durations alike, so an interval or warm-up can be at most
// 23:59:59.
QTimeEdit* TimePicker(QWidget* parent, const char* name)
{
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

QDateEdit* DatePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(parent);
    picker->setDisplayFormat(DisplayDateFormat());
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    return picker;
}

QListWidget* ParameterList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Room for a parameter's name: rows of one kind ("Parameter 1", "Parameter 2") differ at its end.
    list->setMinimumWidth(list->fontMetrics().averageCharWidth() * 16 + 24);
    return list;
}

// Turns a picker used as a duration into seconds: 00:01:30 gives 90.
int Seconds(const QTimeEdit* picker) { return QTime(0, 0).secsTo(picker->time()); }
// The limit 86399 is 23:59:59. Without it addSecs would wrap past midnight, and 86400 seconds
// would show as 00:00:00.
void ShowSeconds(QTimeEdit* picker, int seconds) { picker->setTime(QTime(0, 0).addSecs(qBound(0, seconds, 86399))); }

void ShowDateTime(QDateEdit* date, QTimeEdit* time, TDateTime t)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, msec);
    date->setDate(QDate(year, month, day));
    time->setTime(QTime(hour, minute, second));
}

QListWidgetItem* ParameterItem(const QString& text, int handle)
{
    auto* item = new QListWidgetItem(text);
    item->setData(HandleRole, handle);
    return item;
}

}  // namespace

TSondeLogFilesPage::TSondeLogFilesPage(TSondeWindowState& windowState, QWidget* parent) : TSondePage(windowState, parent)
{
    setObjectName("LogFilesTabSheet");
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);

    fileList = new QComboBox(this);
    fileList->setObjectName("LogFileComboBox");
    left->addWidget(fileList);
    auto* status = new QGroupBox(this);
    status->setObjectName("LogFileStatusGroupBox");
    auto* statusForm = new QFormLayout(status);
    const auto label = [status](const char* name) { return SondeLabel(status, name, 0); };
    typeLabel = label("LogFileTypeLabel");
    statusLabel = label("LogFileStatusLabel");
    createdLabel = label("LogFileCreatedLabel");
    sizeLabel = label("LogFileSizeLabel");
    memoryLabel = label("LogFileMemoryLabel");
    progressLabel = label("LogFileProgressLabel");
    progressLabel->setAutoFillBackground(true);
    progressLabel->setAlignment(Qt::AlignCenter);
    loggingBar = new QProgressBar(status);
    loggingBar->setObjectName("LoggingProgressBar");
    loggingBar->hide();
    statusForm->addRow(typeLabel, statusLabel);
    statusForm->addRow(QStringLiteral("Created"), createdLabel);
    statusForm->addRow(QStringLiteral("Size"), sizeLabel);
    statusForm->addRow(memoryLabel);
    statusForm->addRow(progressLabel);
    statusForm->addRow(loggingBar);
    left->addWidget(status);

    auto* schedule = new QGroupBox(this);
    schedule->setObjectName("LogScheduleGroupBox");
    auto* scheduleGrid = new QGridLayout(schedule);
    startDate = DatePicker(schedule, "StartDatePicker");
    startTime = TimePicker(schedule, "StartTimePicker");
    stopDate = DatePicker(schedule, "StopDatePicker");
    stopTime = TimePicker(schedule, "StopTimePicker");
    interval = TimePicker(schedule, "IntervalPicker");
    sensorWarmup = TimePicker(schedule, "SensorWarmupPicker");
    circulatorWarmup = TimePicker(schedule, "CirculatorWarmupPicker");
    audio = new QCheckBox(schedule);
    audio->setObjectName("LogAudioCheckBox");
    SetTag(audio, 962);
    scheduleGrid->addWidget(SondeLabel(schedule, "StartLabel", 1074), 0, 0);
    scheduleGrid->addWidget(startDate, 0, 1);
    scheduleGrid->addWidget(startTime, 0, 2);
    scheduleGrid->addWidget(SondeLabel(schedule, "StopLabel", 1075), 1, 0);
    scheduleGrid->addWidget(stopDate, 1, 1);
    scheduleGrid->addWidget(stopTime, 1, 2);
    scheduleGrid->addWidget(SondeLabel(schedule, "IntervalLabel", 1076), 2, 0);
    scheduleGrid->addWidget(interval, 2, 2);
    scheduleGrid->addWidget(SondeLabel(schedule, "SensorWarmupLabel", 1077), 3, 0);
    scheduleGrid->addWidget(sensorWarmup, 3, 2);
    scheduleGrid->addWidget(SondeLabel(schedule, "CirculatorWarmupLabel", 1084), 4, 0);
    scheduleGrid->addWidget(circulatorWarmup, 4, 2);
    scheduleGrid->addWidget(audio, 5, 0, 1, 3);
    left->addWidget(schedule);
    auto* fileButtons = new QHBoxLayout;
    saveButton = SondeButton(this, "UpdateLogFileSettingsButton", 0, QStringLiteral("Save"));
    createButton = SondeButton(this, "CreateLogFileButton", 0, QStringLiteral("Create"));
    enableButton = SondeButton(this, "EnableLogFileButton", 0, QStringLiteral("Enable"));
    disableButton = SondeButton(this, "DisableLogFileButton", 0, QStringLiteral("Disable"));
    deleteButton = SondeButton(this, "DeleteLogFileButton", 0, QStringLiteral("Delete"));
    transferButton = SondeButton(this, "TransferLogFileButton", 0, QStringLiteral("Transfer"));
    downloadButton = SondeButton(this, "DownloadLogFileButton", 0, QStringLiteral("Download"));
    // The other action buttons are set by UpdateButtons once the sonde's data is there.
    downloadButton->setEnabled(false);
    for (QPushButton* button :
         {saveButton, createButton, enableButton, disableButton, deleteButton, transferButton, downloadButton})
        fileButtons->addWidget(button);
    left->addLayout(fileButtons);

    auto* lists = new QGridLayout;
    sourceList = ParameterList(this, "LogFileParamsSourceListBox");
    fileParameters = ParameterList(this, "LogFileParamsListBox");
    addButton = SondeButton(this, "AddParamToLogFileButton", 0);
    removeButton = SondeButton(this, "RemoveParamFromLogFileButton", 0, QStringLiteral("<<"));
    upButton = SondeButton(this, "ButUp", 0, QStringLiteral("\u25B2"));
    downButton = SondeButton(this, "ButDown", 0, QStringLiteral("\u25BC"));
    lists->addWidget(sourceList, 0, 0, 5, 1);
    lists->addWidget(addButton, 1, 1);
    lists->addWidget(removeButton, 2, 1);
    lists->addWidget(fileParameters, 0, 2, 5, 1);
    lists->addWidget(upButton, 1, 3);
    lists->addWidget(downButton, 2, 3);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    for (QPushButton* button : {upButton, downButton})
        button->setFixedWidth(32);
    columns->addLayout(lists, 1);

    settingsGroup = new QGroupBox(this);
    settingsGroup->setObjectName("LogFilesSettingsGroupBox");
    SetTag(settingsGroup, 1040);
    auto* settingsForm = new QFormLayout(settingsGroup);
    numberOfFiles = new QComboBox(settingsGroup);
    numberOfFiles->setObjectName("FilesComboBox");
    autoLog = new QCheckBox(QStringLiteral("AutoLog"), settingsGroup);
    autoLog->setObjectName("AutoLogCheckBox");
    statisticsButton = SondeButton(settingsGroup, "LogFileInfoButton", 0, QStringLiteral("Info"));
    settingsForm->addRow(SondeLabel(settingsGroup, "FilesLabel", 0, QStringLiteral("Files")), numberOfFiles);
    settingsForm->addRow(autoLog);
    settingsForm->addRow(statisticsButton);

    setContextMenuPolicy(Qt::ActionsContextMenu);
    saveTemplateItem = addAction(QStringLiteral("Save Template"), this, &TSondeLogFilesPage::SaveTemplate);
    saveTemplateItem->setObjectName("SaveLogFileTemplateMenuItem");
    loadTemplateItem = addAction(QStringLiteral("Load Template"), this, &TSondeLogFilesPage::LoadTemplate);
    loadTemplateItem->setObjectName("LoadLogFileTemplateMenuItem");
    // Returns an index into the names; LoadTemplate ignores one outside the list. As a replaceable
    // function it can be answered without opening the list.
    ChooseTemplate = [this](const QStringList& names) { return ChooseFromList(this, names, LangText(1171), LangText(1172), 0); };

    // Everything that edits a file starts disabled, because no file is selected until the user
    // picks one.
    for (QWidget* control : std::initializer_list<QWidget*>{addButton, removeButton, upButton, downButton, saveButton, createButton,
                                                            enableButton, disableButton, deleteButton, startDate, startTime, stopDate,
                                                            stopTime, interval, sensorWarmup, circulatorWarmup, audio})
        control->setEnabled(false);
    // activated is raised by the user's choice only. Code that calls setCurrentIndex must
    // therefore call SelectFile itself, as CreateFile and DeleteFile do.
    connect(fileList, &QComboBox::activated, this, &TSondeLogFilesPage::SelectFile);
    for (QDateEdit* picker : {startDate, stopDate})
        connect(picker, &QDateEdit::dateChanged, this, [this] { Edited(false); });
    // These signals are raised by setTime as well as by the user. ShowSchedule blocks them,
    // otherwise showing a file would mark it as edited.
    for (QTimeEdit* picker : {startTime, stopTime, interval, sensorWarmup, circulatorWarmup})
        connect(picker, &QTimeEdit::timeChanged, this, [this] { Edited(false); });
    // clicked is not raised by setChecked, so the checkbox needs no blocking when a schedule is
    // shown.
    connect(audio, &QCheckBox::clicked, this, [this] { Edited(false); });
    connect(sourceList, &QListWidget::itemSelectionChanged, this, &TSondeLogFilesPage::UpdateListButtons);
    connect(fileParameters, &QListWidget::itemSelectionChanged, this, &TSondeLogFilesPage::UpdateListButtons);
    connect(addButton, &QPushButton::clicked, this, [this] {
        // The chosen rows are copied and stay in the source list.
        for (QListWidgetItem* item : sourceList->selectedItems())
            fileParameters->addItem(ParameterItem(item->text(), item->data(HandleRole).toInt()));
        Edited(true);
    });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        // The row is noted first, because deleting the items changes it. An item's destructor also
        // takes it out of its list.
        const int current = fileParameters->currentRow();
        qDeleteAll(fileParameters->selectedItems());
        // Keeps the position, or moves to the new last row; when the list is empty this gives -1,
        // which means no current row.
        fileParameters->setCurrentRow(qMin(current, fileParameters->count() - 1));
        Edited(true);
    });
    connect(upButton, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { MoveRow(1); });
    connect(saveButton, &QPushButton::clicked, this, &TSondeLogFilesPage::SaveSchedule);
    connect(createButton, &QPushButton::clicked, this, &TSondeLogFilesPage::CreateFile);
    connect(enableButton, &QPushButton::clicked, this, [this] { EnableFile(true); });
    connect(disableButton, &QPushButton::clicked, this, [this] { EnableFile(false); });
    connect(deleteButton, &QPushButton::clicked, this, &TSondeLogFilesPage::DeleteFile);
    connect(transferButton, &QPushButton::clicked, this, &TSondeLogFilesPage::TransferFile);
    connect(downloadButton, &QPushButton::clicked, this, &TSondeLogFilesPage::DownloadFile);
    connect(numberOfFiles, &QComboBox::activated, this, &TSondeLogFilesPage::ChangeNumberOfFiles);
    connect(autoLog, &QCheckBox::clicked, this, &TSondeLogFilesPage::ChangeAutoLog);
    connect(statisticsButton, &QPushButton::clicked, this, [this] {
        // Reading number 0 refreshes the directory, so the statistics shown afterwards are
        // current.
        state.Session->Run([](TQuorvaneSonde& sonde) { sonde.ReadLogFileInfo(0); },
                           [this] { ShowMessage(LogDirectoryStatistics(state.Sonde().Directory)); });
    });
}

// Fills the page from a freshly connected sonde: the parameters it offers, its two log settings
// and the file list. The caption of the add button joins a language text with arrows and is set
// here.
void TSondeLogFilesPage::ShowSonde()
{
    addButton->setText(QStringLiteral(">> ") + LangText(303) + QStringLiteral(" >>"));
    sourceList->clear();
    QList<int> handles;
    // Handles are collected first because the display order is worked out over the whole set,
    // using the user's units. The loop below dereferences each lookup, so the ordering must return
    // handles of this sonde only.
    for (const TParameterSetup& parameter : state.Sonde().Parameters)
        handles << parameter.Handle();
    for (int handle : OnlineParameterOrder(handles, ProgramOptions.TempUnit, ProgramOptions.DepthUnit, ProgramOptions.BattUnit))
        sourceList->addItem(ParameterItem(ParameterNameWithUnit(*state.Sonde().ParameterByHandle(handle)), handle));
    const QSignalBlocker filesBlocker(numberOfFiles), autoLogBlocker(autoLog);
    numberOfFiles->clear();
    // FindSetting counts from 1, so a result of 0 or less means the setting is missing and the box
    // stays empty. Settings itself is indexed from 0, hence the subtraction.
    if (const int files = state.Sonde().FindSetting(QStringLiteral("Files")); files > 0) {
        const QStringList lines = SettingOptionLines(SettingChoices(state.Sonde().Settings[files - 1]), 121);
        numberOfFiles->addItems(lines);
        // Selects the choice whose line starts with the sonde's current value.
        numberOfFiles->setCurrentIndex(OptionLineStartingWith(lines, state.SettingText(QStringLiteral("Files"))));
    }
    const QByteArray autoLogValue = state.Setting(QStringLiteral("AutoLog"));
    // A missing setting leaves the box unchecked; the size test comes first because an empty array
    // has no first byte.
    autoLog->setChecked(!autoLogValue.isEmpty() && autoLogValue[0] == 1);
    FillFileList();
}

// Reads the directory and then each file's info in one job, rebuilds the file list and finally
// calls then. The list is rebuilt and then called even if the directory could not be read, so
// callers check the result of their own action.
void TSondeLogFilesPage::ReadDirectory(std::function<void()> then)
{
    ShowStatus(10);
    // The worker reports each file read; the status bar follows in this thread.
    const QPointer<TSondeLogFilesPage> page(this);
    const auto progress = [page](int percent) {
        QMetaObject::invokeMethod(page, [page, percent] {
            // Queued reports can arrive after the job has ended. The idle test drops them, or they
            // would bring back the status text that the completion has just cleared.
            if (page && !page->state.Idle())
                page->ShowStatus(percent);
        }, Qt::QueuedConnection);
    };
    state.Session->Run(
        [progress](TQuorvaneSonde& sonde) {
            if (sonde.ReadLogFileInfo(0))
                for (int n = 1; n <= sonde.LogFileCount; ++n) {
                    // The directory accounts for the first 10 percent and the files share the
                    // other 90. With four files the bar goes to 32, 55, 77 and 100, since the
                    // integer division drops fractions.
                    progress(n * 90 / sonde.LogFileCount + 10);
                    sonde.ReadLogFileInfo(n);
                }
        },
        [this, then] {
            if (state.ShowStatus)
                state.ShowStatus({}, 0);
            FillFileList();
            if (then)
                then();
        });
}

void TSondeLogFilesPage::ShowStatus(int percent)
{
    if (state.ShowStatus)
        state.ShowStatus(LangText(ReadingLogFileInfoText), percent);
}

void TSondeLogFilesPage::FillFileList()
{
    // Rebuilding always ends with no file selected, because numbers may have shifted after a
    // create or delete. Callers that want a selection make it afterwards.
    const QSignalBlocker blocker(fileList);
    fileList->clear();
    fileList->addItems(FileNames());
    fileList->setCurrentIndex(-1);
    selected = 0;
    UpdateButtons();
}

QStringList TSondeLogFilesPage::FileNames() const
{
    QStringList names;
    for (int n = 1; n <= state.Sonde().LogFileCount; ++n)
        names << state.Sonde().LogFileName(n);
    return names;
}

void TSondeLogFilesPage::SelectFile(int index)
{
    // The combo box counts from 0 and the sonde from 1, so index 2 becomes file 3. An index
    // outside the list, such as -1, becomes 0 for no file.
    selected = index >= 0 && index < state.Sonde().LogFileCount ? index + 1 : 0;
    loggingBar->hide();
    progressLabel->clear();
    if (selected == 0) {
        UpdateButtons();
        return;
    }
    // A setup already read is shown at once and costs no exchange with the sonde.
    if (state.Sonde().LogFiles[size_t(selected - 1)].SetupLoaded) {
        ShowSetup();
        return;
    }
    // The number is copied because the user may pick another file before the answer arrives. The
    // setup is then still marked as known, but shown only if its file is still the selected one.
    const int n = selected;
    state.Session->Run([n](TQuorvaneSonde& sonde) { sonde.ReadLogFileSetup(n); }, [this, n] {
        setupKnown[size_t(n - 1)] = true;
        if (selected == n)
            ShowSetup();
    });
}

// Shows the selected file's schedule and parameters from the sonde object. It needs a selected
// file, since it indexes with selected - 1. The schedule comes first because ShowStatus later
// works out the progress from the controls.
void TSondeLogFilesPage::ShowSetup()
{
    const TQuorvaneSonde& sonde = state.Sonde();
    ShowSchedule(ReadLogSchedule(sonde, selected));
    fileParameters->clear();
    bool unknown = false;
    for (const QByteArray& row : sonde.LogFiles[size_t(selected - 1)].ParameterRows) {
        // The handle is stored with its low byte first: bytes 0x2C and 0x01 give 0x2C + 0x01 * 256
        // = 300.
        const int handle = ReplyByte(row, 6) | ReplyByte(row, 7) << 8;
        if (const TParameterSetup* parameter = sonde.ParameterByHandle(handle))
            fileParameters->addItem(ParameterItem(ParameterNameWithUnit(*parameter), handle));
        else
            unknown = true;
    }
    // The controls now match the sonde, so nothing is left to save. SaveSchedule uses these flags
    // to decide which parts to write.
    parametersChanged = settingsChanged = false;
    saveButton->setEnabled(false);
    // Comes after the list is filled, because enabling a file depends on its having at least one
    // parameter.
    UpdateButtons();
    ShowStatus();
    // Shown once and last, when the page is complete, however many parameters were unknown. Those
    // are left out of the list.
    if (unknown)
        ShowMessage(QStringLiteral("Log File contains unknown parameter!"));
}

void TSondeLogFilesPage::ShowSchedule(const TLogSchedule& schedule)
{
    // An array keeps the blockers alive until the method returns. Without them each picker would
    // call Edited in turn and mark an untouched file as changed.
    const QSignalBlocker blockers[] = {QSignalBlocker(startDate), QSignalBlocker(startTime), QSignalBlocker(stopDate),
                                       QSignalBlocker(stopTime), QSignalBlocker(interval), QSignalBlocker(sensorWarmup),
                                       QSignalBlocker(circulatorWarmup)};
    ShowDateTime(startDate, startTime, schedule.Start);
    ShowDateTime(stopDate, stopTime, schedule.Stop);
    ShowSeconds(interval, schedule.Interval);
    ShowSeconds(sensorWarmup, schedule.SensorWarmup);
    ShowSeconds(circulatorWarmup, schedule.CirculatorWarmup);
    audio->setChecked(schedule.Audio);
}

bool TSondeLogFilesPage::Disabled() const
{
    // The top bit of info byte 5 marks a disabled file: 0x82 is disabled, 0x02 is not. With no
    // file selected the answer is false and LogFiles is not indexed.
    return selected > 0 && (ReplyByte(state.Sonde().LogFiles[size_t(selected - 1)].Info, 5) & 0x80);
}

// No selection counts as empty, which also avoids asking for the scans of file 0. Callers combine
// it with a test of selected.
bool TSondeLogFilesPage::Empty() const { return selected == 0 || state.Sonde().LogFileScans(selected) == 0; }

// Reads the schedule from the controls, so it includes edits that are not saved yet. It is the
// counterpart of ShowSchedule.
TLogSchedule TSondeLogFilesPage::ScheduleShown() const
{
    TLogSchedule schedule;
    schedule.Start = PickedDateTime(startDate->date(), startTime->time());
    schedule.Stop = PickedDateTime(stopDate->date(), stopTime->time());
    schedule.Interval = Seconds(interval);
    schedule.SensorWarmup = Seconds(sensorWarmup);
    schedule.CirculatorWarmup = Seconds(circulatorWarmup);
    schedule.Audio = audio->isChecked();
    return schedule;
}

void TSondeLogFilesPage::ShowStatus()
{
    if (selected == 0)
        return;
    const TQuorvaneSonde& sonde = state.Sonde();
    // One byte carries both flags used below: 0x02 chooses the type text and 0x80 the state text.
    const int flags = ReplyByte(sonde.LogFiles[size_t(selected - 1)].Info, 5);
    typeLabel->setText(LangText(flags & 0x02 ? 984 : 985));
    statusLabel->setText(LangText(flags & 0x80 ? 986 : 987));
    const TDateTime created = sonde.LogFileCreated(selected);
    createdLabel->setText(DisplayDateText(created) + QLatin1Char(' ') + FormatTimeUser(created));
    sizeLabel->setText(QStringLiteral("%1 / %2").arg(ReplyUInt32(sonde.LogFiles[size_t(selected - 1)].Info, 43)).arg(sonde.LogFileScans(selected)));
    memoryLabel->setText(QString::number(ReplyUInt32(sonde.Directory, 11)) + QLatin1Char(' ') + LangText(1103));
    // Progress is worked out from the schedule in the controls and the sonde's clock, so an edited
    // start or stop time shows its effect before it is saved.
    const TLogFileProgress progress = LogFileProgressAt(state.SondeTime(state.DownloadRunning), ScheduleShown(), Disabled(), Empty());
    progressLabel->setText(progress.Text);
    loggingBar->setVisible(progress.BarVisible);
    loggingBar->setValue(progress.Percent);
    QString style;
    if (progress.Kind == TLogFileProgress::Complete)
        style = QStringLiteral("background: green; color: white;");
    else if (progress.Kind == TLogFileProgress::Waiting)
        style = QStringLiteral("background: blue; color: white;");
    else if (progress.Blinks() && state.TickCounter % 2 == 1)
        style = QStringLiteral("background: red; color: white;");
    // An empty style is applied too, which removes the colour. In the blinking states red is set
    // on odd ticks only, so the label alternates from tick to tick.
    progressLabel->setStyleSheet(style);
}

void TSondeLogFilesPage::Tick()
{
    // A disabled file does not change by itself, so it is not polled. During a download the sonde
    // is left to the download job.
    if (selected == 0 || state.DownloadRunning || Disabled())
        return;
    // Spreads the exchanges over five ticks: at tick 10 the file's info is read, at tick 11 the
    // directory, and ticks 12 to 14 only redraw the progress from what is already known.
    const int n = state.TickCounter % 5 == 0 ? selected : state.TickCounter % 5 == 1 ? 0 : -1;
    if (n < 0) {
        ShowStatus();
        return;
    }
    state.Session->Run([n](TQuorvaneSonde& sonde) { sonde.ReadLogFileInfo(n); }, [this] { ShowStatus(); });
}

// Downloads the selected file and opens a preview of it. The whole window is disabled meanwhile,
// so no other action can queue a job or change the selection, and the file number is kept in n.
void TSondeLogFilesPage::DownloadFile()
{
    const int n = selected;
    if (n == 0 || state.DownloadRunning)
        return;
    // Set before the job is queued, since Tick and UpdateButtons rely on it to keep off the sonde.
    // It must be cleared again in the completion, whether or not the download succeeded.
    state.DownloadRunning = true;
    window()->setEnabled(false);
    window()->setCursor(Qt::WaitCursor);
    auto download = std::make_shared<TLogDownload>();
    state.Session->Run(
        [n, download](TQuorvaneSonde& sonde) {
            // The setup has to be loaded before the file is downloaded; a file just selected may
            // not have it yet.
            if (!sonde.LogFiles[size_t(n - 1)].SetupLoaded)
                sonde.ReadLogFileSetup(n);
            *download = DownloadLogFile(sonde, n, LogStyleRaw, 0, sonde.Link.Abort, {});
        },
        [this, n, download] {
            // The window is enabled before the preview or the message opens, so that the user can
            // go on working with it.
            window()->setEnabled(true);
            window()->unsetCursor();
            state.DownloadRunning = false;
            if (download->Complete) {
                TQuorvaneSonde& sonde = state.Sonde();
                // The preview is given a snapshot made for it and the raw data, instead of the
                // live sonde object that later jobs go on changing.
                auto* preview = new TLogFilePreviewForm(LogTextSnapshot(sonde), n, ProgramOptions.LogFileTransferFormat,
                                                        download->Raw, sonde.LogFileName(n).trimmed(), window());
                PlaceOverOwner(*preview, window());
                preview->show();
            } else {
                ShowMessage(LangText(1250));
            }
            state.ReadSondeClock();
            // The download and transfer buttons depend on DownloadRunning, so they are refreshed
            // after it has been cleared.
            UpdateButtons();
        });
}

// Holds the permission rules: level 1 is enough to fetch data, while changing files needs level 2.
// It only reads the state and can be called at any time after the connection.
void TSondeLogFilesPage::UpdateButtons()
{
    const int level = state.Level;
    const bool chosen = selected > 0;
    // A schedule can be edited only in a disabled file without recorded scans, so that the stored
    // data always matches the setup it was logged with.
    const bool editable = chosen && Disabled() && Empty() && level >= 2;
    for (QWidget* control : std::initializer_list<QWidget*>{startDate, startTime, stopDate, stopTime, interval, sensorWarmup, circulatorWarmup, audio})
        control->setEnabled(editable);
    const TQuorvaneSonde& sonde = state.Sonde();
    // Directory byte 6 is the limit for the file count; once the count reaches it, no more files
    // can be created.
    createButton->setEnabled(sonde.LogFileCount < ReplyByte(sonde.Directory, 6) && level >= 2);
    // Enabling needs at least one parameter and a setup that has been read, so the user has seen
    // what will be logged.
    enableButton->setEnabled(chosen && Disabled() && level >= 2 && fileParameters->count() > 0 && setupKnown[size_t(qMax(selected, 1) - 1)]);
    disableButton->setEnabled(chosen && !Disabled() && level >= 2);
    deleteButton->setEnabled(chosen && level >= 2);
    transferButton->setEnabled(chosen && level >= 1 && !state.DownloadRunning && sonde.LogFileScans(selected) > 0);
    downloadButton->setEnabled(chosen && level >= 1 && sonde.LogFileScans(selected) > 0 && !state.DownloadRunning);
    // The number of files can be changed only while the sonde holds none.
    numberOfFiles->setEnabled(sonde.LogFileCount == 0 && level >= 2);
    loadTemplateItem->setEnabled(chosen && Disabled() && Empty());
    saveTemplateItem->setEnabled(chosen && fileParameters->count() > 0);
    autoLog->setEnabled(level >= 2);
    UpdateListButtons();
}

// Separate from UpdateButtons because a change of selection in either list affects these four
// buttons only.
void TSondeLogFilesPage::UpdateListButtons()
{
    const bool editable = selected > 0 && Empty() && Disabled() && state.Level >= 2;
    const QList<QListWidgetItem*> rows = fileParameters->selectedItems();
    // Moving works on exactly one row; with none or several selected, row is -1 and both arrows
    // are off.
    const int row = rows.size() == 1 ? fileParameters->row(rows[0]) : -1;
    upButton->setEnabled(editable && row > 0);
    downButton->setEnabled(editable && row >= 0 && row < fileParameters->count() - 1);
    removeButton->setEnabled(editable && !rows.isEmpty());
    addButton->setEnabled(editable && !sourceList->selectedItems().isEmpty());
}

// Records which half of the setup was changed, true for the parameter list and false for the
// schedule, so that saving writes no more than needed.
void TSondeLogFilesPage::Edited(bool parameters)
{
    (parameters ? parametersChanged : settingsChanged) = true;
    saveButton->setEnabled(selected > 0);
    UpdateButtons();
}

// Does not check the target row: it relies on the arrow buttons being enabled only where a
// neighbour exists. insertItem counts in the list after the removal, so row + by is right in both
// directions.
void TSondeLogFilesPage::MoveRow(int by)
{
    const int row = fileParameters->currentRow();
    QListWidgetItem* item = fileParameters->takeItem(row);
    fileParameters->insertItem(row + by, item);
    fileParameters->setCurrentItem(item);
    Edited(true);
}

// Checks the schedule, then writes the changed parts in one job and reads the setup back.
// Everything the job needs is copied first, because the worker must not read widgets and the user
// may change the selection meanwhile.
void TSondeLogFilesPage::SaveSchedule()
{
    const TLogSchedule schedule = ScheduleShown();
    // An invalid schedule is rejected before anything is sent. The focus goes to the interval if
    // it is below the minimum for the chosen number of files, otherwise to the stop time.
    if (const QString error = LogScheduleError(schedule, numberOfFiles->currentText()); !error.isEmpty()) {
        ShowMessage(error);
        (schedule.Interval < MinimumLogInterval(numberOfFiles->currentText()) ? interval : stopTime)->setFocus();
        return;
    }
    QList<int> handles;
    for (int i = 0; i < fileParameters->count(); ++i)
        handles << fileParameters->item(i)->data(HandleRole).toInt();
    const int n = selected;
    const bool parameters = parametersChanged, settings = settingsChanged;
    auto failures = std::make_shared<QStringList>();
    state.Session->Run(
        [=](TQuorvaneSonde& sonde) {
            if (parameters) {
                // The parameter list is replaced as a whole: the old entries are removed and the
                // shown ones added in turn, which also carries over a changed order.
                for (const QByteArray& row : sonde.LogFiles[size_t(n - 1)].ParameterRows)
                    sonde.RemoveLogParameter(n, ReplyByte(row, 6) | ReplyByte(row, 7) << 8);
                for (int handle : handles)
                    sonde.AddLogParameter(n, handle);
            }
            if (settings) {
                // The texts belong to the rows by position, so this array must keep the order of
                // LogScheduleRows and cover all its rows. The ids are those used for the labels of
                // the schedule controls.
                static const int failureTexts[] = {1074, 1075, 1076, 1077, 1084, 962};
                int i = 0;
                for (const auto& [group, value] : LogScheduleRows(schedule)) {
                    // The value is set in the local setup first and the row is then written from
                    // it. A failed row is noted and the remaining ones are still tried.
                    sonde.SetLogSetupValue(n, sonde.FindLogSetupRow(n, group), value);
                    if (!sonde.WriteLogSetupRow(n, group)) {
                        QString text = QStringLiteral("Error: ") + LangText(failureTexts[i]);
                        if (i == 0)
                            text += QLatin1Char(' ') + QString(QChar(sonde.Link.LastFunction)) + QChar(sonde.Link.LastReplyFunction) +
                                    QChar(sonde.Link.LastExceptionCode);
                        *failures << text;
                    }
                    ++i;
                }
            }
            if (parameters)
                sonde.ReadLogFileInfo(n);
            // Read back in any case, so the page shows what the sonde holds now, even after a
            // write that failed.
            sonde.ReadLogFileSetup(n);
        },
        [this, n, failures] {
            // Messages wait for the completion, because the worker may not open windows.
            for (const QString& failure : *failures)
                ShowMessage(failure);
            setupKnown[size_t(n - 1)] = true;
            if (selected == n)
                ShowSetup();
        });
}

void TSondeLogFilesPage::CreateFile()
{
    const QStringList names = FileNames();
    // Without a prompt function the result is empty, just as if the user had cancelled.
    const std::optional<QString> name = state.AskText ? state.AskText(LangText(1040), LangText(1112), ProposedLogFileName(names)) : std::nullopt;
    // A file without a name would be a blank row of the list that no one can choose by name.
    if (!name || name->trimmed().isEmpty())
        return;
    if (LogFileNameUsed(names, *name)) {
        ShowMessage(LangText(1114));
        return;
    }
    auto created = std::make_shared<bool>(false);
    const QString trimmed = name->trimmed();
    // Creation and directory read are queued as two jobs, in that order. The shared flag carries
    // the result of the first into the completion of the second.
    state.Session->Run([created, trimmed](TQuorvaneSonde& sonde) { *created = sonde.CreateLogFile(4, trimmed); });
    ReadDirectory([this, created, trimmed] {
        if (!*created) {
            ShowMessage(LangText(1113));
            return;
        }
        // The new file is looked up by name, as its number is known only after the directory has
        // been read. This match ignores case.
        const int index = fileList->findText(trimmed, Qt::MatchFixedString);
        if (index >= 0)
            setupKnown[size_t(index)] = false;
        fileList->setCurrentIndex(index);
        // setCurrentIndex does not raise activated, so the selection is made explicitly; this also
        // reads the new file's setup.
        SelectFile(index);
    });
}

void TSondeLogFilesPage::EnableFile(bool enable)
{
    const int n = selected;
    auto done = std::make_shared<bool>(false);
    state.Session->Run([n, enable, done](TQuorvaneSonde& sonde) { *done = enable ? sonde.EnableLogFile(n) : sonde.DisableLogFile(n); },
                       [this, n, enable, done] {
                           // A failed command leaves the flag and the display as they were.
                           if (!*done)
                               return;
                           QByteArray& info = state.Sonde().LogFiles[size_t(n - 1)].Info;
                           // The cached flag is changed along with the sonde, so Disabled() is
                           // right without another read: enabling turns 0x82 into 0x02, disabling
                           // turns it back. UpdateButtons and ShowStatus depend on it and come
                           // afterwards.
                           if (info.size() > 5)
                               info[5] = char(enable ? info[5] & 0x7F : info[5] | 0x80);
                           if (!enable) {
                               progressLabel->clear();
                               progressLabel->setStyleSheet({});
                           }
                           UpdateButtons();
                           ShowStatus();
                       });
}

// Asks first, with No as the default, because the recorded data goes with the file. The directory
// is read again after the delete, since the remaining files may have new numbers.
void TSondeLogFilesPage::DeleteFile()
{
    if (selected == 0 || !AskUser({.Text = LangText(1110),
                                             .Icon = TQuestionIcon::Warning,
                                             .Buttons = TQuestionButtons::YesNoCancel,
                                             .NoByDefault = true}))
        return;
    const int n = selected;
    auto deleted = std::make_shared<bool>(false);
    state.Session->Run([n, deleted](TQuorvaneSonde& sonde) { *deleted = sonde.DeleteLogFile(n); });
    ReadDirectory([this, n, deleted] {
        if (!*deleted)
            return;
        setupKnown[size_t(n - 1)] = false;
        ShowMessage(LangText(1111));
        if (fileList->count() > 0) {
            // The rebuilt list has no selection, so the first remaining file is chosen and shown.
            fileList->setCurrentIndex(0);
            SelectFile(0);
        }
    });
}

void TSondeLogFilesPage::ChangeNumberOfFiles()
{
    const QString entry = numberOfFiles->currentText();
    // Only the leading digit of the choice is sent, as a number and not as a character: an entry
    // starting with 4 writes the byte 4, not 0x34.
    if (entry.isEmpty() || !entry[0].isDigit())
        return;
    state.WriteSetting(QStringLiteral("Files"), {}, QByteArray(1, char(entry[0].digitValue())), [](bool written) {
        if (!written)
            ShowMessage(LangText(981) + QLatin1Char('\n') + LangText(982));
    });
}

void TSondeLogFilesPage::ChangeAutoLog()
{
    // Remembered by name because ReadDirectory clears the selection.
    const QString name = fileList->currentText();
    state.WriteSetting(QStringLiteral("AutoLog"), {}, QByteArray(1, char(autoLog->isChecked() ? 1 : 0)), [](bool written) {
        if (!written)
            ShowMessage(QStringLiteral("Error while changing AutoLog option"));
    });
    ReadDirectory([this, name] {
        const QSignalBlocker blocker(fileList);
        const int index = fileList->findText(name);
        fileList->setCurrentIndex(index);
        // The box gives -1 for a name not found, which becomes 0 for no file. SelectFile is not
        // called, so the schedule and any unsaved edits in the controls stay.
        selected = index + 1;
        UpdateButtons();
    });
}

void TSondeLogFilesPage::TransferFile()
{
    if (selected == 0)
        return;
    // Disables this page while the transfer runs, so the selection and the file cannot be changed
    // under it. The completion enables it again whatever the result.
    setEnabled(false);
    window()->setCursor(Qt::WaitCursor);
    TransferLogFile(state, selected, [this](const std::optional<QStringList>& protocol) {
        setEnabled(true);
        window()->unsetCursor();
        UpdateButtons();
        // Without a protocol there is nothing to show; with one, it opens in a window that deletes
        // itself when closed.
        if (protocol) {
            auto* log = new TProtocolForm(window());
            log->setObjectName("LogFileTransferProtocol");
            log->setAttribute(Qt::WA_DeleteOnClose);
            log->SetHighlightErrors(true);
            log->SetText(protocol->join(QLatin1Char('\n')));
            log->show();
        }
    });
}

namespace {
QString LogTemplateFile() { return ProgramDir() + QStringLiteral("/LogTemplates.txt"); }
} // namespace

// Stores the schedule and parameters as shown, including unsaved edits, under a new name in the
// template file.
void TSondeLogFilesPage::SaveTemplate()
{
    if (selected == 0 || fileParameters->count() == 0)
        return;
    const std::optional<QString> name = state.AskText ? state.AskText(LangText(1040), LangText(1170), QString()) : std::nullopt;
    if (!name || name->trimmed().isEmpty())
        return;
    QList<int> handles;
    for (int i = 0; i < fileParameters->count(); ++i)
        handles << fileParameters->item(i)->data(HandleRole).toInt();
    TLogTemplate entry = LogTemplateOf(ScheduleShown(), handles);
    entry.Name = name->trimmed();
    // A missing file counts as having no templates and is created by the first save.
    QStringList lines = QFileInfo::exists(LogTemplateFile()) ? ReadSystemTextFile(LogTemplateFile()) : QStringList();
    // A refused name leaves the file untouched, because writing happens only after the entry was
    // added to the lines.
    if (!AppendLogTemplate(lines, entry)) {
        ShowMessage(LangText(1114));
        return;
    }
    if (const QString error = WriteTextLines(lines, LogTemplateFile()); !error.isEmpty())
        ShowMessage(error);
}

void TSondeLogFilesPage::LoadTemplate()
{
    // The menu item has the same conditions, tested again here because the method can be reached
    // without it.
    if (selected == 0 || !Disabled() || !Empty() || !QFileInfo::exists(LogTemplateFile()))
        return;
    const QList<TLogTemplate> stored = ReadLogTemplates(ReadSystemTextFile(LogTemplateFile()));
    QStringList names;
    // Names are kept in the order of the stored templates, so the chosen index fits both lists.
    for (const TLogTemplate& entry : stored)
        names << entry.Name;
    const int chosen = names.isEmpty() || !ChooseTemplate ? -1 : ChooseTemplate(names);
    if (chosen >= 0 && chosen < stored.size())
        ApplyTemplate(stored[chosen]);
}

// Puts a template into the controls without writing to the sonde; the user still has to save. The
// template's schedule is placed relative to today's date.
void TSondeLogFilesPage::ApplyTemplate(const TLogTemplate& entry)
{
    fileParameters->clear();
    ShowSchedule(LogScheduleOf(entry, TodayDate()));
    {
        const QSignalBlocker blocker(sourceList);
        // Parameters keep the template's order. A handle this sonde does not offer finds no row in
        // the source list and is left out.
        for (int handle : entry.Parameters)
            for (int i = 0; i < sourceList->count(); ++i)
                if (sourceList->item(i)->data(HandleRole).toInt() == handle) {
                    fileParameters->addItem(ParameterItem(sourceList->item(i)->text(), handle));
                    break;
                }
        sourceList->clearSelection();
    }
    // Both halves came from the template, so both flags are set and the next save writes the
    // schedule as well as the parameters.
    Edited(false);
    Edited(true);
}
