/*
 * Builds one window for three job kinds and passes each edit on to the model, which holds the
 * values, checks them and saves them. Control signals write to the model, while showModel and
 * fillConfigurations write the other way under the showing flag, so that filling a control is not
 * taken for an edit. The kind decides which rows exist, and the pointers of the other rows stay
 * null. OK runs the model's check, then its save, then emits Saved and closes; triggers arrive by
 * drop and leave by the Delete key, both through eventFilter.
 */
#include "automation/ui/JobCfgForm.h"

#include "automation/jobadmin/CycleSchedule.h"
#include "automation/jobadmin/JobConfigChoices.h"
#include "automation/jobadmin/JobControl.h"
#include "automation/jobs/JobTypes.h"
#include "automation/ui/CycleForm.h"
#include "automation/ui/JobWidgets.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

constexpr int ExportCaptionText = 660;
constexpr int BatchCaptionText = 661;
constexpr int ScriptCaptionText = 664;
constexpr int WorkspaceText = 129;
constexpr int ScriptConfigText = 703;
constexpr int AutostartText = 678;
constexpr int ConfigurationText = 126;
constexpr int LastExecutionText = 709;
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int InvalidTimeText = 699;
constexpr int JobnameText = 8701;
constexpr int ExportConfigText = 8702;
constexpr int TimerText = 8703;
constexpr int EventTriggeredText = 8704;
constexpr int TriggeredByText = 8705;
constexpr int RangeToExportText = 8706;
constexpr int AllSinceText = 8707;
constexpr int ScriptRangeText = 8709;
constexpr int BatchFileText = 8710;
constexpr int ExportHelpContext = 18300;
constexpr int BatchHelpContext = 18400;

// Any kind other than export and script gets the batch texts, here and in ObjectNameOf.
int CaptionOf(int kind)
{
    return kind == jkExport ? ExportCaptionText : kind == jkScript ? ScriptCaptionText : BatchCaptionText;
}

const char* ObjectNameOf(int kind)
{
    return kind == jkExport ? "ExportJobCfgForm" : kind == jkScript ? "ScriptJobCfgForm" : "BatchJobCfgForm";
}

QLabel* Label(const char* name, const char* text, int textId)
{
    return Tagged(new QLabel(QLatin1String(text)), name, textId);
}

// When no entry carries the value, findData gives -1 and the box shows no selection, instead of a
// wrong entry.
void SelectByData(QComboBox* combo, int value) { combo->setCurrentIndex(combo->findData(value)); }

}  // namespace

// The model knows its kind from construction, which buildControls needs to choose the rows. Its
// values are loaded only afterwards and then shown in the finished controls.
TJobCfgForm::TJobCfgForm(int kind, int jobIndex, bool editMode, TJobScheduler* scheduler, QWidget* parent)
    : QWidget(parent), model(kind, jobIndex, editMode), scheduler(scheduler)
{
    setObjectName(QLatin1String(ObjectNameOf(kind)));
    setAttribute(Qt::WA_DeleteOnClose);
    // A script window gets no helpContext property at all.
    if (kind != jkScript)
        setProperty("helpContext", kind == jkExport ? ExportHelpContext : BatchHelpContext);
    buildControls();
    ApplyLanguage();
    model.Load(scheduler);
    showModel();
}

void TJobCfgForm::buildControls()
{
    nameEdit = Named(new QLineEdit, "JobnameEdit");
    nameEdit->setMaxLength(80);
    autoStartCheck = Tagged(new QCheckBox(QStringLiteral("Autostart")), "AutoStartCheckBox", AutostartText);
    timedRadio = Tagged(new QRadioButton(QStringLiteral("Timer")), "TimedRadioButton", TimerText);
    cycleButton = Tagged(new QPushButton(QStringLiteral("Configuration")), "CycleConfigButton", ConfigurationText);
    triggeredRadio =
        Tagged(new QRadioButton(QStringLiteral("Event triggered")), "TriggeredRadioButton", EventTriggeredText);
    triggerList = Named(new QListWidget, "TriggerListBox");
    triggerList->setAcceptDrops(true);
    triggerList->setMaximumHeight(triggerList->fontMetrics().height() * 8);
    // Two filters are needed: drag and drop events of a scrolling list go to its viewport, key
    // presses to the list itself.
    triggerList->viewport()->installEventFilter(this);
    triggerList->installEventFilter(this);
    auto* okButton = Tagged(new QPushButton(QStringLiteral("OK")), "OKButton", OkText);
    auto* cancelButton = Tagged(new QPushButton(QStringLiteral("Cancel")), "CancelButton", CancelText);

    // Both schedule radio buttons become children of this box, which makes them exclude each other
    // without affecting the range buttons in their own group.
    auto* scheduleBox = Named(new QGroupBox, "ScheduleGroupBox");
    auto* scheduleLayout = new QGridLayout(scheduleBox);
    scheduleLayout->addWidget(timedRadio, 0, 0);
    scheduleLayout->addWidget(cycleButton, 0, 1);
    scheduleLayout->addWidget(triggeredRadio, 1, 0);
    scheduleLayout->addWidget(Label("TriggerListLabel", "triggered by:", TriggeredByText), 2, 0, 1, 2);
    scheduleLayout->addWidget(triggerList, 3, 0, 1, 2);

    // One grid: labels in the first column, their controls beside them.
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label("JobnameLabel", "Jobname:", JobnameText), 0, 0);
    layout->addWidget(nameEdit, 0, 1, 1, 2);
    // The kind-dependent rows start at row 1. Export and script use two, so next is 3 and the
    // buttons end up in row 6; batch uses one, so next is 2 and the buttons are in row 5.
    const int next = model.HasWorkspace() ? addWorkspaceRows(*layout, 1) : addBatchRows(*layout, 1);
    layout->addWidget(autoStartCheck, next, 0, 1, 3);
    layout->addWidget(scheduleBox, next + 1, 0, 1, 3);
    if (model.HasWorkspace()) {
        layout->addWidget(buildRangePart(), next + 2, 0, 1, 3);
    } else {
        layout->addWidget(Label("LastExecutionLabel", "Last execution:", LastExecutionText), next + 2, 0);
        // Only batch windows create this label, so showModel may touch it only in its batch
        // branch.
        layout->addWidget(lastTimeLabel = Named(new QLabel, "LJTLable"), next + 2, 1, 1, 2);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons, next + 3, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(440);

    connect(nameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing)
            model.SetName(text);
    });
    connect(autoStartCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing)
            model.SetAutoStart(on);
    });
    // Switching fires toggled on both radio buttons. Ignoring the one that goes off leaves a
    // single call to the model for each switch.
    connect(timedRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (showing || !on)
            return;
        model.ChooseTimer();
        updateEnabled();
    });
    connect(triggeredRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (showing || !on)
            return;
        model.ChooseEventTriggered();
        updateEnabled();
    });
    connect(cycleButton, &QPushButton::clicked, this, &TJobCfgForm::openCycleDialog);
    connect(okButton, &QPushButton::clicked, this, &TJobCfgForm::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

// Serves export and script jobs, which differ here only in object names, captions and, in
// fillConfigurations, the source of the choices.
int TJobCfgForm::addWorkspaceRows(QGridLayout& layout, int row)
{
    workspaceCombo = Named(new QComboBox, "WSComboBox");
    const bool exportJob = model.Kind() == jkExport;
    configCombo = Named(new QComboBox, exportJob ? "ExpconfigComboBox" : "ScriptConfigComboBox");
    layout.addWidget(Label("WSLabel", "Workspace:", WorkspaceText), row, 0);
    layout.addWidget(workspaceCombo, row, 1, 1, 2);
    layout.addWidget(exportJob ? Label("ExpconfigLabel", "Export configuration:", ExportConfigText)
                               : Label("ScriptConfigLabel", "Script configuration:", ScriptConfigText),
                     row + 1, 0);
    layout.addWidget(configCombo, row + 1, 1, 1, 2);
    // The entries are added before the signal is connected, as the first one added becomes current
    // and would otherwise be reported as a choice. Each entry carries its workspace index as data,
    // so its position in the box does not matter.
    for (const TConfigChoice& choice : WorkspaceChoices())
        workspaceCombo->addItem(choice.Text, choice.Index);
    connect(workspaceCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (showing)
            return;
        // The model must have the new workspace first, because fillConfigurations reads it from
        // there.
        model.SetWorkspace(workspaceCombo->currentData().toInt());
        fillConfigurations();
    });
    connect(configCombo, &QComboBox::currentIndexChanged, this, [this] {
        // With nothing selected, currentData().toInt() would give 0, which looks like a real
        // index; -1 is passed instead.
        if (!showing)
            model.SetConfiguration(configCombo->currentIndex() < 0 ? -1 : configCombo->currentData().toInt());
    });
    return row + 2;
}

// Typed and browsed paths take the same way to the model, through the edit's textChanged signal.
int TJobCfgForm::addBatchRows(QGridLayout& layout, int row)
{
    batchEdit = Named(new QLineEdit, "BatchEdit");
    batchEdit->setMaxLength(80);
    auto* browse = Named(new QPushButton(QStringLiteral("...")), "BatchFileButton");
    layout.addWidget(Label("BatchLabel", "Batch File:", BatchFileText), row, 0);
    layout.addWidget(batchEdit, row, 1);
    layout.addWidget(browse, row, 2);
    connect(batchEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing)
            model.SetBatchFile(text);
    });
    connect(browse, &QPushButton::clicked, this, &TJobCfgForm::chooseBatchFile);
    return row + 1;
}

// Called only for kinds with a workspace. A batch window therefore keeps rangeGroup null, which
// updateEnabled uses as its test.
QWidget* TJobCfgForm::buildRangePart()
{
    rangeGroup = Named(new QGroupBox(QStringLiteral("Range to export")), "ExpTypeRadioGroup");
    SetRadioGroupTag(rangeGroup, model.Kind() == jkExport ? RangeToExportText : ScriptRangeText, AllSinceText);
    allSinceRadio = Named(new QRadioButton(QStringLiteral("All since last execution")), "AllSinceRadioButton");
    lastRangeRadio = Named(new QRadioButton(QStringLiteral("Last days, hours, minutes")), "LastRangeRadioButton");
    lastDatePicker = Named(new QDateEdit, "LJTDatePicker");
    lastDatePicker->setCalendarPopup(true);
    lastDatePicker->setDisplayFormat(DisplayDateFormat());
    lastTimePicker = Named(new QTimeEdit, "LJTTimePicker");
    lastTimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    rangeDayEdit = Named(new QLineEdit(QStringLiteral("0")), "RangeDayEdit");
    rangeTimeEdit = Named(new QLineEdit(QStringLiteral("00:00")), "RangeTimeEdit");
    rangeTimeEdit->setMaxLength(5);
    auto* grid = new QGridLayout(rangeGroup);
    grid->addWidget(allSinceRadio, 0, 0);
    grid->addWidget(lastDatePicker, 0, 1);
    grid->addWidget(lastTimePicker, 0, 2);
    grid->addWidget(lastRangeRadio, 1, 0);
    grid->addWidget(rangeDayEdit, 1, 1);
    grid->addWidget(rangeTimeEdit, 1, 2);

    // One connection covers both buttons, since choosing the other one switches this one off: on
    // gives range type 1, off gives 2.
    connect(allSinceRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (showing)
            return;
        model.SetRangeType(on ? 1 : 2);
        updateEnabled();
    });
    // Days and time are handed over together and as raw text, so an unfinished entry such as "1"
    // or "12:" reaches the model too.
    auto rangeEdited = [this] {
        if (!showing)
            model.SetRangeTexts(rangeDayEdit->text(), rangeTimeEdit->text());
    };
    connect(rangeDayEdit, &QLineEdit::textChanged, this, rangeEdited);
    connect(rangeTimeEdit, &QLineEdit::textChanged, this, rangeEdited);
    // Only the export window checks the range texts as they are left; the script window's OK does.
    if (model.Kind() == jkExport) {
        connect(rangeTimeEdit, &QLineEdit::editingFinished, this, &TJobCfgForm::rangeTimeLeft);
        connect(rangeDayEdit, &QLineEdit::editingFinished, this, &TJobCfgForm::rangeDaysLeft);
    }
    // The model keeps one moment, so a change in either picker sends date and time combined.
    auto lastTimeEdited = [this] {
        if (!showing)
            model.SetLastTime(DateTimeOf(lastDatePicker->date(), lastTimePicker->time()));
    };
    connect(lastDatePicker, &QDateEdit::dateChanged, this, lastTimeEdited);
    connect(lastTimePicker, &QTimeEdit::timeChanged, this, lastTimeEdited);
    return rangeGroup;
}

void TJobCfgForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionOf(model.Kind())));
}

// Copies the whole model into the controls. The kinds' own controls are touched only in the branch
// that matches HasWorkspace, as the others were not created.
void TJobCfgForm::showModel()
{
    showing = true;
    nameEdit->setText(model.Name);
    autoStartCheck->setChecked(model.AutoStart);
    (model.EventTriggered ? triggeredRadio : timedRadio)->setChecked(true);
    triggerList->clear();
    for (const TTriggerEntry& trigger : model.Triggers)
        triggerList->addItem(trigger.Name);
    if (model.HasWorkspace()) {
        // The order matters: the configuration can be selected only after the list for the model's
        // workspace has been filled.
        SelectByData(workspaceCombo, model.Workspace);
        fillConfigurations();
        SelectByData(configCombo, model.ConfigurationIndex);
        (model.RangeType == 2 ? lastRangeRadio : allSinceRadio)->setChecked(true);
        rangeDayEdit->setText(model.RangeDaysText);
        rangeTimeEdit->setText(model.RangeTimeText);
        lastDatePicker->setDate(DateOf(model.LastTime));
        lastTimePicker->setTime(TimeOfDayOf(model.LastTime));
    } else {
        batchEdit->setText(model.BatchFile);
        // A last time of zero or below means there is none to show.
        lastTimeLabel->setText(model.LastTime > 0 ? JobTimeText(model.LastTime) : QStringLiteral("---"));
    }
    showing = false;
    // The guarded handlers skipped their own updateEnabled calls while the values were set, so it
    // is made up for here.
    updateEnabled();
}

// Leaves the box without a selection; showModel then selects the stored configuration, while after
// a change of workspace the user has to pick one.
void TJobCfgForm::fillConfigurations()
{
    // The old flag is restored rather than cleared, because showModel calls this halfway through
    // its own filling and still needs its guard afterwards.
    const bool wasShowing = showing;
    showing = true;
    configCombo->clear();
    const QList<TConfigChoice> choices =
        model.Kind() == jkExport ? ExportConfigChoices(model.Workspace) : ScriptConfigChoices(model.Workspace);
    for (const TConfigChoice& choice : choices)
        configCombo->addItem(choice.Text, choice.Index);
    // Adding the first entry to an empty box selects it, which would show a configuration nobody
    // chose.
    configCombo->setCurrentIndex(-1);
    showing = wasShowing;
}

// Runs after each change of schedule type or range type. The trigger list stays usable in both
// schedule types.
void TJobCfgForm::updateEnabled()
{
    cycleButton->setEnabled(!model.EventTriggered);
    if (!rangeGroup)
        return;
    // Every range type except 2 counts as "all since", matching the radio button showModel checks.
    const bool allSince = model.RangeType != 2;
    lastDatePicker->setEnabled(allSince);
    lastTimePicker->setEnabled(allSince);
    rangeDayEdit->setEnabled(!allSince);
    rangeTimeEdit->setEnabled(!allSince);
}

// The dialog works on its own copy, and open() returns at once, so the result comes back later
// through accepted. Closing the dialog any other way, or OK without a change, leaves the model's
// schedule alone.
void TJobCfgForm::openCycleDialog()
{
    auto* dialog = new TCycleForm(model.Schedule, this);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (dialog->Changed())
            model.SetSchedule(dialog->Schedule());
    });
    dialog->open();
}

void TJobCfgForm::chooseBatchFile()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), batchEdit->text());
    // A cancelled file dialog returns an empty name, which must not wipe the current path.
    if (file.isEmpty())
        return;
    batchEdit->setText(file);
}

// Shows a message and returns to the field when the time is not valid; the text itself is not
// changed.
bool TJobCfgForm::rangeTimeLeft()
{
    if (ValidTimeValue(rangeTimeEdit->text()))
        return true;
    ShowMessage(LangText(InvalidTimeText));
    rangeTimeEdit->setFocus();
    return false;
}

// Only the success flag of toInt matters here: " 12 " passes, while "1.5" and an empty text send
// the focus back without a message.
void TJobCfgForm::rangeDaysLeft()
{
    bool whole = false;
    rangeDayEdit->text().trimmed().toInt(&whole);
    if (!whole)
        rangeDayEdit->setFocus();
}

void TJobCfgForm::okClicked()
{
    // The check comes before any writing. A ready message is preferred to a text number, and a
    // refusal with neither shows nothing but still moves the focus.
    if (const std::optional<TJobConfigRefusal> refusal = model.Check(scheduler)) {
        if (!refusal->Message.isEmpty())
            ShowMessage(refusal->Message);
        else if (refusal->TextId)
            ShowMessage(refusal->Argument.isEmpty() ? LangText(refusal->TextId)
                                                     : LangText1(refusal->TextId, refusal->Argument));
        using TFocus = TJobConfigRefusal::TFocus;
        switch (refusal->Focus) {
        case TFocus::Name: nameEdit->setFocus(); break;
        case TFocus::Configuration: configCombo->setFocus(); break;
        case TFocus::BatchFile: batchEdit->setFocus(); break;
        case TFocus::RangeDays: rangeDayEdit->setFocus(); break;
        case TFocus::None: break;
        }
        // The time dialog does not block, so this attempt ends here and the user presses OK again
        // after setting the schedule.
        if (refusal->OpenTimeDialog)
            openCycleDialog();
        return;
    }
    // Without changes nothing is written and Saved is not emitted, yet the window closes. A failed
    // save keeps it open with its entries.
    if (model.Modified() || model.TriggersModified()) {
        if (!model.Save(scheduler))
            return;
        emit Saved();
    }
    close();
}

// The name and code are filled in by the first call, so the order of the two tests matters. A row
// is added only for a trigger the model took, which keeps rows and triggers in step.
bool TJobCfgForm::DropTrigger(const QMimeData* data)
{
    QString name;
    int code = 0;
    if (!JobFromDragData(data, name, code) || !model.AddTrigger(name, code))
        return false;
    triggerList->addItem(name);
    return true;
}

bool TJobCfgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == triggerList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const QList<QListWidgetItem*> selected = triggerList->selectedItems();
        if (!selected.isEmpty()) {
            // The row number serves as the model's trigger position, so it must be read before the
            // item is deleted. Deleting the item also takes it out of the list.
            model.RemoveTrigger(triggerList->row(selected.first()));
            delete selected.first();
        }
        // Delete is consumed even with nothing selected; other keys go on to the list.
        return true;
    }
    if (watched != triggerList->viewport())
        return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // A drag-enter event derives from the drag-move event in Qt, so one cast serves both
        // types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        QString name;
        int code = 0;
        // Here it only counts whether the data is a job. The model may still refuse it on the
        // drop.
        const bool fits = JobFromDragData(drag->mimeData(), name, code);
        fits ? drag->acceptProposedAction() : drag->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DropTrigger(drop->mimeData()))
            drop->acceptProposedAction();
        // The drop ends here whether it was taken or not, so the list's own drop handling never
        // adds a row behind the model's back.
        return true;
    }
    return false;
}
