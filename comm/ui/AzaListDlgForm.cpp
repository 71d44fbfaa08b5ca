/*
 * Shows the stored configurations of one kind in a list window and carries out the buttons'
 * actions on the selected row. FillList puts an object id on each row; the handlers fetch it
 * through Selected, ask the refusal rules or the right where the action changes or starts
 * something, and then hand over to a configuration dialog, the file deletion or the job service. A
 * dialog opened from here reports a save by name, which is remembered and selected in the refill.
 * The registration at the end keeps one window per kind.
 */
#include "comm/ui/AzaListDlgForm.h"

#include "comm/ui/AlmCfgDlgForm.h"
#include "comm/ui/AzaCfgDlgForm.h"
#include "comm/ui/AlmTrigCfgForm.h"
#include "comm/ui/Date2DlgFrm.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/base/ProgramState.h"
#include "core/ui/ScreenFit.h"
#include "platform/table/Table.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int NoPrivilegeText = 629;

// An id of zero or below shows nothing, so a refusal with a negative id stops the action without a
// message.
void Refuse(int textId)
{
    if (textId > 0)
        ShowMessage(LangText(textId));
}

}  // namespace

TAZAListDlgForm::TAZAListDlgForm(TConfigKind kind, QWidget* owner) : QWidget(owner, Qt::Window), kind(kind)
{
    setObjectName("AZAListDlgForm");
    setAttribute(Qt::WA_DeleteOnClose);
    AskDateRange = [this] { return TDate2DlgFrm::MyShowModal(this); };
    auto* row = new QHBoxLayout(this);
    list = new QListWidget(this);
    list->setObjectName("ListBoxCfg");
    // Polling configurations are dragged from here into the alarm trigger groups.
    list->setDragEnabled(kind == TConfigKind::Polling);
    list->setProperty(TKAlmAZATrigCfgForm::PollingListProperty, kind == TConfigKind::Polling);
    row->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    const auto add = [&](const char* name, int textId, void (TAZAListDlgForm::*click)()) {
        QPushButton* button = AddButton(name, textId);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, click);
        return button;
    };
    add("ButNeu", 389, &TAZAListDlgForm::NewClick);
    add("ButEdit", 62, &TAZAListDlgForm::EditClick);
    add("ButRemove", 37, &TAZAListDlgForm::RemoveClick);
    add("ButStart", 676, &TAZAListDlgForm::StartClick);
    // Id 0 leaves this button without a tag, because ApplyLanguage puts its caption together from
    // a text and "1x".
    startOnceButton = add("ButStartOnce", 0, &TAZAListDlgForm::StartOnceClick);
    add("ButProt", 5500, &TAZAListDlgForm::ProtocolClick);
    buttons->addStretch();
    QPushButton* close = AddButton("ButBeenden", 5304);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(list, &QListWidget::itemDoubleClicked, this, &TAZAListDlgForm::EditClick);
    ApplyLanguage();
    FillList();
}

QPushButton* TAZAListDlgForm::AddButton(const char* name, int textId)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    if (textId)
        SetTag(button, textId);
    return button;
}

void TAZAListDlgForm::ApplyLanguage()
{
    TranslateComponents(this);
    startOnceButton->setText(LangText(676) + QStringLiteral("  1x"));
    startOnceButton->setVisible(kind == TConfigKind::Polling);
    setWindowTitle(LangText(kind == TConfigKind::Alarm ? 697 : 696));
}

void TAZAListDlgForm::FillList()
{
    list->clear();
    try {
        // ListConfigs runs to its end before the first row is made, so a database error is shown
        // and leaves the list empty, not half filled.
        for (const TConfigListItem& item : ListConfigs(kind)) {
            auto* row = new QListWidgetItem(item.Name, list);
            row->setData(Qt::UserRole, item.Object);
        }
    } catch (const EDatabaseError& e) {
        ShowMessage(e.Message());
    }
    // The remembered name serves one fill: it is cleared even when no row matches, so a later
    // refill does not jump back to it.
    if (!rememberedName.isEmpty()) {
        const QList<QListWidgetItem*> found = list->findItems(rememberedName, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        rememberedName.clear();
    }
}

// Leaves object untouched when it returns false, so callers must test the result first.
bool TAZAListDlgForm::Selected(int& object) const
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return false;
    object = item->data(Qt::UserRole).toInt();
    return true;
}

void TAZAListDlgForm::OpenConfigDialog(int number)
{
    // The dialogs are non-modal and get no owner, so one can outlive this window; the guarded
    // pointer then turns its callback into nothing.
    QPointer<TAZAListDlgForm> self(this);
    const auto refill = [self](const QString& name) {
        if (self) {
            // The name must be set before the fill, which looks it up and clears it.
            self->RememberName(name);
            self->FillList();
        }
    };
    if (kind == TConfigKind::Alarm) {
        auto* dialog = new TAlmCfgDlgForm(refill);
        number < 0 ? dialog->NewConfig() : dialog->LoadConfig(number);
        dialog->show();
    } else {
        auto* dialog = new TAZACfgDlgForm(refill);
        number < 0 ? dialog->NewConfig(CurrentWorkspace) : dialog->LoadConfig(number);
        dialog->show();
    }
}

void TAZAListDlgForm::NewClick()
{
    // The right is asked for the current workspace, which is also the one a new polling
    // configuration is created in.
    if (!MayChangeConfig(kind, CurrentWorkspace))
        return Refuse(NoPrivilegeText);
    OpenConfigDialog(-1);
}

void TAZAListDlgForm::EditClick()
{
    int object = 0;
    if (!Selected(object))
        return;
    // Anyone may look at a configuration; its dialog asks for the right before it saves.
    OpenConfigDialog(ConfigNumberOf(object));
}

void TAZAListDlgForm::RemoveClick()
{
    int object = 0;
    if (!Selected(object))
        return;
    // The rules are asked before the user, so nobody confirms a deletion that is then refused.
    if (const int refusal = DeleteRefusal(kind, object))
        return Refuse(refusal);
    QString question = LangText(5314);
    question.replace(QLatin1Char('~'), list->currentItem()->text());
    if (!AskUser({.Text = question, .Caption = LangText(5500), .Icon = TQuestionIcon::Warning, .NoByDefault = true}))
        return;
    DeleteConfigFiles(kind, ConfigNumberOf(object));
    FillList();
}

void TAZAListDlgForm::StartClick()
{
    int object = 0;
    if (!Selected(object))
        return;
    if (const int refusal = ActivateRefusal(kind, object))
        return Refuse(refusal);
    // Without a registered job service the click has no effect.
    if (IConfigJobService* jobs = TService<IConfigJobService>::Get())
        jobs->ActivateJob(kind, ConfigNumberOf(object));
}

void TAZAListDlgForm::StartOnceClick()
{
    int object = 0;
    // The button is hidden for alarm configurations, but the method is public, so the kind is
    // tested here too.
    if (kind != TConfigKind::Polling || !Selected(object))
        return;
    const int number = ConfigNumberOf(object);
    if (!MayChangeConfig(kind, ConfigWorkspaceOf(object)))
        return Refuse(NoPrivilegeText);
    // The list can be older than the stored data; a configuration gone since the last fill ends
    // the click quietly.
    if (!ConfigExists(kind, number))
        return;
    // The state is taken before the date dialog and, for a job that was loaded then, again after
    // it, because the job can start running while the user chooses the dates.
    const int stateBefore = ConfigJobState(kind, number);
    if (stateBefore == JobStateRunning)
        return Refuse(5504);
    const auto [from, to] = AskDateRange();
    if (from == 0)
        return;
    if (stateBefore != JobNotLoaded && ConfigJobState(kind, number) == JobStateRunning)
        return Refuse(5504);
    if (IConfigJobService* jobs = TService<IConfigJobService>::Get())
        jobs->StartOnce(number, from, to);
}

void TAZAListDlgForm::ProtocolClick()
{
    int object = 0;
    if (!Selected(object))
        return;
    auto* viewer = new TTextFileViewForm(ConfigProtocolPath(kind, ConfigNumberOf(object)), true);
    viewer->show();
    viewer->ScrollBottom();
}

void RegisterConfigListWindows()
{
    for (const auto& [window, kind] : {std::pair{TShellWindow::AutoPollingJobs, TConfigKind::Polling},
                                       std::pair{TShellWindow::AlarmJobs, TConfigKind::Alarm}})
        RegisterShellWindow(window, [kind](const TShellWindowRequest&) {
            // One list per mode: a second request shows the open one again.
            for (QWidget* open : QApplication::topLevelWidgets())
                if (auto* list = qobject_cast<TAZAListDlgForm*>(open); list && list->Kind() == kind) {
                    BringToFront(*list);
                    return true;
                }
            auto* form = new TAZAListDlgForm(kind);
            PlaceOverOwner(*form);
            form->show();
            return true;
        });
}
