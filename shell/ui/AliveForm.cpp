/*
 * Shows the heartbeat's peers in a three-column list and passes check box changes back to it.
 * UpdateList copies the peers into the rows; it runs at construction, after a user's change and
 * whenever the heartbeat calls RefreshAliveWindow. Because filling the rows raises the same
 * itemChanged signal as a click, the updating flag separates the two. The window deletes itself on
 * closing, and a guarded pointer to it keeps ShowAliveForm from opening a second one.
 */
#include "shell/ui/AliveForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"
#include "shell/Heartbeat.h"
#include "shell/command/AliveCheck.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/Vantor3Form.h"

#include <QHeaderView>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int AliveCheckText = 7425;
constexpr int IpAddressText = 890;
constexpr int StatusText = 693;
constexpr int LastExecutionText = 709;
constexpr int ColumnWidth = 150;

// Becomes null by itself when the closed window is deleted, so the next ShowAliveForm creates a
// new one.
QPointer<TAliveForm> OpenAliveForm;

// A time of 0 is shown as dashes instead of being formatted as a date.
QString QueryTimeText(double t)
{
    return t == 0 ? QStringLiteral("---") : FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t);
}

}  // namespace

TAliveForm::TAliveForm(THeartbeat& heartbeat, QWidget* parent)
    : QWidget(parent, Qt::Window), heartbeat(&heartbeat)
{
    setObjectName(QStringLiteral("AliveForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, AliveCheckText);
    resize(464, 181);
    listView = Named(new QTreeWidget, "ListView");
    listView->setColumnCount(3);
    listView->setRootIsDecorated(false);
    listView->setUniformRowHeights(true);
    for (int column = 0; column < 3; ++column)
        listView->setColumnWidth(column, ColumnWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listView);
    connect(listView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { ListViewChange(item); });
    ApplyLanguage();
    UpdateList();
    // The callback captures this, so the destructor has to take it back. The heartbeat has a
    // single slot for it, which suits the one open window.
    heartbeat.RefreshAliveWindow = [this] { UpdateList(); };
}

// Without the reset the heartbeat would call into a deleted window. If the heartbeat went first,
// the QPointer is null and nothing is left to undo.
TAliveForm::~TAliveForm()
{
    if (heartbeat)
        heartbeat->RefreshAliveWindow = nullptr;
}

void TAliveForm::ApplyLanguage()
{
    TranslateComponents(this);
    listView->setHeaderLabels({LangText(IpAddressText), LangText(StatusText), LangText(LastExecutionText)});
}

// Rows are created only while the list is empty; later calls overwrite their content, which keeps
// selection and scroll position.
void TAliveForm::UpdateList()
{
    if (!heartbeat)
        return;
    // The setters below raise itemChanged, and ListViewChange would take that for a user's click
    // and call this method again.
    updating = true;
    if (listView->topLevelItemCount() == 0)
        for (int i = 0; i < heartbeat->AlivePeerCount; ++i)
            listView->addTopLevelItem(new QTreeWidgetItem);
    // The smaller of both counts keeps the row and the peer access in range.
    const int count = std::min(listView->topLevelItemCount(), heartbeat->AlivePeerCount);
    for (int i = 0; i < count; ++i) {
        const TAlivePeer& peer = heartbeat->AlivePeers[size_t(i)];
        QTreeWidgetItem* item = listView->topLevelItem(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setText(0, peer.Host);
        item->setCheckState(0, peer.Autostart ? Qt::Checked : Qt::Unchecked);
        // Peer numbers start at 1, while rows and AlivePeers start at 0: row 0 is peer 1.
        item->setText(1, AlivePeerStatusText(*heartbeat, i + 1));
        item->setForeground(1, AlivePeerStatusColor(peer));
        item->setText(2, QueryTimeText(peer.LastQuery));
    }
    updating = false;
}

// Runs for any change of an item, so changes made by UpdateList are ignored first. An item that is
// not in the list has index -1, which becomes peer 0 and is refused.
void TAliveForm::ListViewChange(QTreeWidgetItem* item)
{
    if (updating || !heartbeat)
        return;
    const int peer = listView->indexOfTopLevelItem(item) + 1;
    if (peer < 1 || peer > heartbeat->AlivePeerCount)
        return;
    SetAlivePeerCheck(*heartbeat, peer, item->checkState(0) == Qt::Checked);
    // Reads the peer back, so the row shows the state and colour that result from the switch.
    UpdateList();
}

// The window is placed over its owner only when it is created; an open one stays where the user
// moved it.
TAliveForm* ShowAliveForm(THeartbeat& heartbeat, QWidget* owner)
{
    if (!OpenAliveForm) {
        OpenAliveForm = new TAliveForm(heartbeat, owner);
        PlaceOverOwner(*OpenAliveForm, owner);
    }
    BringToFront(*OpenAliveForm);
    return OpenAliveForm;
}

void RegisterAliveForm()
{
    RegisterShellWindow(TShellWindow::AliveWindow, [](const TShellWindowRequest&) {
        // The heartbeat belongs to the main window, so without that window the request is answered
        // with false.
        if (!Vantor3Form)
            return false;
        ShowAliveForm(Vantor3Form->Heartbeat(), Vantor3Form);
        return true;
    });
}
