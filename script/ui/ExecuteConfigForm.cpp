/*
 * Runs a stored script configuration over a time range chosen by the user, as often as wanted
 * until the dialog closes. The registered opener builds the form for the current workspace, loads
 * the list and waits in a local event loop. RunChosen packs the selection and both times into a
 * TScriptConfigRun and runs it inside the click handler while events go on being handled, so the
 * shared Running flag has to keep out a second start.
 */
#include "script/ui/ExecuteConfigForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/ui/DayDates.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptConfigRuns.h"
#include "script/env/ScriptConfigTables.h"
#include "shell/ui/NamedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeEdit>

namespace {

constexpr int ConfigurationText = 703;
constexpr int StartText = 51;
constexpr int EndText = 52;
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int TableNotAccessibleText = 485;

// The whole part is the day and the fraction the time of day: 06:00 is 21600000 ms, which adds
// 0.25.
TDateTime Combined(const QDateEdit* date, const QTimeEdit* clock)
{
    return DayNumberOfDate(date->date()) + clock->time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

TExecuteConfigForm::TExecuteConfigForm(int workspace, QWidget* parent)
    : QDialog(parent), Workspace(workspace), ConfigBox(Named(new QComboBox(this), "ScriptConfigComboBox")),
      StartDate(Named(new QDateEdit(this), "StartDatePicker")),
      StartClock(Named(new QTimeEdit(this), "StartTimePicker")), EndDate(Named(new QDateEdit(this), "EndDatePicker")),
      EndClock(Named(new QTimeEdit(this), "EndTimePicker"))
{
    setObjectName(QStringLiteral("ExecuteConfigForm"));
    setWindowTitle(LangText(ConfigurationText));
    const QDate today = QDate::currentDate();
    for (QDateEdit* date : {StartDate, EndDate}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(DisplayDateFormat());
    }
    // The clocks start at 00:00:00, so the preset range is one whole day, from today's midnight to
    // the next.
    StartDate->setDate(today);
    EndDate->setDate(today.addDays(1));
    for (QTimeEdit* clock : {StartClock, EndClock})
        clock->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(LangText(ConfigurationText), this), "ConfigLabel"), 0, 0);
    layout->addWidget(ConfigBox, 0, 1, 1, 2);
    layout->addWidget(Named(new QLabel(LangText(StartText), this), "StartLabel"), 1, 0);
    layout->addWidget(StartDate, 1, 1);
    layout->addWidget(StartClock, 1, 2);
    layout->addWidget(Named(new QLabel(LangText(EndText), this), "EndLabel"), 2, 0);
    layout->addWidget(EndDate, 2, 1);
    layout->addWidget(EndClock, 2, 2);
    auto* buttons = Named(new QDialogButtonBox(this), "ButtonBox");
    OkButton = Named(buttons->addButton(LangText(OkText), QDialogButtonBox::AcceptRole), "OKButton");
    auto* cancel = Named(buttons->addButton(LangText(CancelText), QDialogButtonBox::RejectRole), "CancelButton");
    OkButton->setDefault(true);
    layout->addWidget(buttons, 3, 0, 1, 3);
    // OK is not tied to accept(), which is why the dialog stays open after a run; Cancel goes to
    // reject() and ends it.
    connect(OkButton, &QPushButton::clicked, this, &TExecuteConfigForm::RunChosen);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ConfigBox->setMinimumWidth(240);
}

bool TExecuteConfigForm::LoadConfigurations()
{
    ConfigBox->clear();
    const QString folder = WorkspaceFolder(Workspace);
    // The folder is tested first, so no table is looked for or created without one.
    if (folder.isEmpty() || !EnsureScriptConfigTable(folder)) {
        ShowMessage(LangText1(TableNotAccessibleText, folder + QStringLiteral("SCR_CFG")));
        return false;
    }
    TObjectItemList items;
    FillConfigNameList(Workspace, items, QStringLiteral("SCR_CFG"));
    // The item's data carries the number that RunChosen passes on as ConfigIndex; the trimmed text
    // is only for display.
    for (const TObjectItem& item : items)
        ConfigBox->addItem(item.Text.trimmed(), item.Object);
    // An empty table still counts as loaded: the dialog opens with nothing selected, and OK then
    // does nothing.
    ConfigBox->setCurrentIndex(ConfigBox->count() > 0 ? 0 : -1);
    return true;
}

TDateTime TExecuteConfigForm::StartTime() const { return Combined(StartDate, StartClock); }
TDateTime TExecuteConfigForm::EndTime() const { return Combined(EndDate, EndClock); }

void TExecuteConfigForm::RunChosen()
{
    if (Running || ConfigBox->currentIndex() < 0)
        return;
    TScriptConfigRun run;
    run.Workspace = Workspace;
    run.ConfigIndex = ConfigBox->currentData().toInt();
    run.Start = StartTime();
    run.End = EndTime();
    Running = true;
    OkButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes the three changes on every way out, an exception included. It is declared before the
    // pumping scope and so runs after that scope has ended; OK and Running are not released while
    // the scope is still active.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        OkButton->setEnabled(true);
        Running = false;
    });
    // The run keeps the program answering, so a script that does not end can be stopped from the
    // script manager; the dialog's own OK waits for the run's end.
    const TEventPumpingScope pumping;
    RunScriptConfiguration(run);
}

void RegisterExecuteConfigWindow(bool on)
{
    RegisterShellWindow(TShellWindow::ScriptConfigExecute,
                        on ? TShellWindowOpener([](const TShellWindowRequest&) {
                            TExecuteConfigForm form(CurrentWorkspace);
                            // On failure the message has already been shown, and the form is
                            // dropped without appearing.
                            if (!form.LoadConfigurations())
                                return false;
                            // A local loop with show() keeps the dialog non-modal, which
                            // QDialog::exec() would not. Closing the dialog during a run only asks
                            // the loop to quit: exec() returns after the click handler has
                            // finished, so the form on the stack outlives the run.
                            QEventLoop untilClosed;
                            QObject::connect(&form, &QDialog::finished, &untilClosed, &QEventLoop::quit);
                            form.show();
                            untilClosed.exec();
                            return true;
                        })
                           : TShellWindowOpener());
}
