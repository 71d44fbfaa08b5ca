/*
 * Runs a blocking copy of one workspace's entries into another workspace folder from a single
 * window. The constructor fixes the source folder and preloads destination and range; drops then
 * extend the sensor list or replace the destination. StartClick gathers the controls into a
 * request, has it checked and hands it to ReplicateInfoEntries, whose callbacks write the status
 * line and let Qt handle waiting events. Clicks, drops and close requests can therefore arrive in
 * the middle of a run, so their handlers test the running flag, while CancelClick merely sets a
 * flag that the copy polls.
 */
#include "export/ui/ReplicateInfoForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "export/inforeplication/InfoReplication.h"
#include "export/ui/DateTimePickers.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// Numbers of texts fetched through LangText; HelpContext is the exception and goes into a window
// property.
constexpr int CaptionText = 7430;
constexpr int SensorsText = 9120;
constexpr int WholeWorkspaceText = 9121;
constexpr int DestinationLabelText = 9122;
constexpr int DestinationCaptionText = 9123;
constexpr int NotCopiedText = 9124;
constexpr int TransferInProgressText = 1115;
constexpr int FromText = 9986;
constexpr int ToText = 9987;
constexpr int StartText = 960;
constexpr int CancelText = 47;
constexpr int HelpContext = 15500;

} // namespace

TReplicateInfoForm::TReplicateInfoForm(QWidget* owner, int workspace)
    : QWidget(owner, Qt::Window), workspace(workspace), sourceFolder(WorkspaceFolder(workspace))
{
    setObjectName("ReplicateInfoForm");
    setWindowTitle(LangText(CaptionText));
    setProperty("helpContext", HelpContext);
    // An accepted close destroys the window, which is why RegisterReplicateInfoForm keeps no
    // pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    AskFolder = [this] { return QFileDialog::getExistingDirectory(this, LangText(DestinationCaptionText)); };

    sensorList = new QListWidget(this);
    sensorList->setObjectName("SensorList");
    wholeWorkspace = new QCheckBox(LangText(WholeWorkspaceText), this);
    wholeWorkspace->setObjectName("WholeWorkspaceCheck");
    startDate = new QDateEdit(this);
    startDate->setDisplayFormat(DisplayDateFormat());
    startDate->setObjectName("StartDateEdit");
    startTime = new QTimeEdit(this);
    startTime->setObjectName("StartTimeEdit");
    endDate = new QDateEdit(this);
    endDate->setDisplayFormat(DisplayDateFormat());
    endDate->setObjectName("EndDateEdit");
    endTime = new QTimeEdit(this);
    endTime->setObjectName("EndTimeEdit");
    for (QDateEdit* date : {startDate, endDate})
        date->setCalendarPopup(true);
    destinationEdit = new QLineEdit(this);
    destinationEdit->setObjectName("DestinationEdit");
    // Lets eventFilter see the double click that opens the folder dialog.
    destinationEdit->installEventFilter(this);
    destinationEdit->setMinimumWidth(320); // room for a folder path
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("StatusLabel");
    startButton = new QPushButton(LangText(StartText), this);
    startButton->setObjectName("StartButton");
    cancelButton = new QPushButton(LangText(CancelText), this);
    cancelButton->setObjectName("CancelButton");
    cancelButton->setEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LangText(SensorsText), this), 0, 0, 1, 3);
    grid->addWidget(sensorList, 1, 0, 1, 3);
    grid->addWidget(wholeWorkspace, 2, 0, 1, 3);
    grid->addWidget(new QLabel(LangText(FromText), this), 3, 0);
    grid->addWidget(startDate, 3, 1);
    grid->addWidget(startTime, 3, 2);
    grid->addWidget(new QLabel(LangText(ToText), this), 4, 0);
    grid->addWidget(endDate, 4, 1);
    grid->addWidget(endTime, 4, 2);
    grid->addWidget(new QLabel(LangText(DestinationLabelText), this), 5, 0);
    grid->addWidget(destinationEdit, 5, 1, 1, 2);
    grid->addWidget(statusLabel, 6, 0, 1, 3);
    grid->addWidget(startButton, 7, 1);
    grid->addWidget(cancelButton, 7, 2);
    // Labels without a name are named after their position in the grid, so the grid must be filled
    // first. The sensor heading is item 0 and becomes Label0, the "from" label follows list and
    // check box as Label3. Adding a widget earlier in the grid shifts the later names.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->objectName().isEmpty())
            label->setObjectName(QStringLiteral("Label%1").arg(grid->indexOf(label)));

    // The list is only disabled, not emptied; its ids still go into the request next to the
    // WholeWorkspace flag.
    connect(wholeWorkspace, &QCheckBox::toggled, sensorList, &QWidget::setDisabled);
    connect(startButton, &QPushButton::clicked, this, &TReplicateInfoForm::StartClick);
    connect(cancelButton, &QPushButton::clicked, this, &TReplicateInfoForm::CancelClick);

    const TInfoReplicationSettings settings = LoadInfoReplicationSettings();
    destinationEdit->setText(settings.Destination);
    const double today = DayOfTimeStamp(NowDateTime());
    // The new range continues where the stored one ended. Without a stored end it starts one day
    // before the end shown below.
    ShowPickedDateTime(settings.LastEnd.value_or(today - 1), startDate, startTime);
    ShowPickedDateTime(today, endDate, endTime);
}

QStringList TReplicateInfoForm::SensorIds() const
{
    QStringList ids;
    for (int i = 0; i < sensorList->count(); ++i)
        ids << sensorList->item(i)->text();
    return ids;
}

bool TReplicateInfoForm::TakeDroppedNode(const TTreeNode* node)
{
    // Drops are refused during a run, because the event loop keeps turning while the entries are
    // copied.
    if (!node || !node->Data() || running)
        return false;
    const int nodeWorkspace = GetNodeWorkspaceNumber(node);
    // The workspace is compared before the node's kind, so a sensor or station of another
    // workspace sets the destination and never reaches the list.
    if (nodeWorkspace != workspace) {
        if (nodeWorkspace <= 0 || WorkspaceFolder(nodeWorkspace).isEmpty())
            return false;
        destinationEdit->setText(WorkspaceFolder(nodeWorkspace));
        return true;
    }
    QStringList ids;
    // A sensor without a Station cannot form an id and does not enter this branch.
    if (const TSensor* sensor = node->DataAs<TSensor>(); sensor && sensor->Station)
        ids << SensorId(sensor->Station->Number, sensor->Number);
    else if (node->DataAs<TMS>())
        ids = WorkspaceSensorIds(sourceFolder, workspace, node->Data()->Number);
    else
        return false;
    // Merges into a copy of the list and shows just the part past the old length, which relies on
    // AddSensorIds appending new ids at the end. With two ids listed and a station of three, one
    // of them known, the copy grows to four and mid(2) adds two. A drop that adds nothing new
    // still counts as taken.
    QStringList listed = SensorIds();
    const int before = listed.size();
    AddSensorIds(listed, ids);
    sensorList->addItems(listed.mid(before));
    return true;
}

void TReplicateInfoForm::RemoveSelectedSensor()
{
    const QList<QListWidgetItem*> selected = sensorList->selectedItems();
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (!selected.isEmpty())
        delete sensorList->takeItem(sensorList->row(selected.first()));
}

// Calls must come in pairs, true then false: Qt stacks override cursors, and an unmatched call
// would leave the wait cursor on.
void TReplicateInfoForm::SetRunning(bool value)
{
    running = value;
    cancelButton->setEnabled(value);
    startButton->setEnabled(!value);
    if (value)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TReplicateInfoForm::StartClick()
{
    // A click can be delivered by processEvents while an earlier call of this method is still
    // copying.
    if (running)
        return;
    TInfoReplicationRequest request;
    request.SourceFolder = sourceFolder;
    request.SourceWorkspace = workspace;
    // A dropped workspace folder or typed text may lack the trailing slash, so it is added here
    // for every source of the path.
    request.DestinationFolder = WithTrailingSlash(destinationEdit->text().trimmed());
    request.WholeWorkspace = wholeWorkspace->isChecked();
    request.SensorIds = SensorIds();
    request.Start = PickedDateTime(startDate, startTime);
    request.End = PickedDateTime(endDate, endTime);
    const TReplicationCheck check = CheckInfoReplication(request);
    // Nothing has been changed or stored yet, so a refused request just returns the user to the
    // controls. An error in the end goes to the end date, any other to the destination.
    if (check.Field != TReplicationField::None) {
        ShowMessage(check.Message);
        (check.Field == TReplicationField::End ? static_cast<QWidget*>(endDate) : destinationEdit)->setFocus();
        return;
    }

    // Clears the flag a previously cancelled run left set; otherwise the new run would stop at its
    // first poll.
    cancelled = false;
    SetRunning(true);
    const TInfoReplicationOutcome outcome = ReplicateInfoEntries(
        request, [this](const QString& text) { statusLabel->setText(text); },
        [this] {
            // The copy runs in the window's own thread, so a click on the cancel button is seen
            // only when events are handled here. The flag is read afterwards to catch a click from
            // this same round.
            QApplication::processEvents();
            return cancelled;
        });
    SetRunning(false);
    statusLabel->clear();
    // The destination is remembered after every run, but the end is passed on only when the
    // outcome is complete. An incomplete run passes no end, so its range is not recorded as done.
    StoreInfoReplicationSettings(request.DestinationFolder,
                                 outcome.Complete() ? std::optional<double>(request.End) : std::nullopt);
    if (!outcome.Failed.isEmpty())
        ShowMessage(LangText(NotCopiedText) + QStringLiteral("\n") + outcome.Failed.join(QLatin1Char('\n')));
}

const TTreeNode* TReplicateInfoForm::DraggedNode(const QDropEvent* event)
{
    // The mime data merely shows that the drag comes from a station tree; the node itself is taken
    // from the shared DragTreeNode pointer.
    return event->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) ? DragTreeNode : nullptr;
}

void TReplicateInfoForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Any tree node is welcomed at first; whether it fits is decided by TakeDroppedNode at the
    // drop.
    if (DraggedNode(event) && !running)
        event->acceptProposedAction();
}

void TReplicateInfoForm::dropEvent(QDropEvent* event)
{
    if (TakeDroppedNode(DraggedNode(event)))
        event->acceptProposedAction();
}

void TReplicateInfoForm::keyPressEvent(QKeyEvent* event)
{
    // The focus test keeps Delete from removing a sensor while another control is in use.
    if (event->key() == Qt::Key_Delete && sensorList->hasFocus() && !running)
        RemoveSelectedSensor();
    else
        QWidget::keyPressEvent(event);
}

bool TReplicateInfoForm::MayCloseWindow()
{
    // The run holds its tables and this window's controls until it returns.
    if (running)
        ShowMessage(LangText(TransferInProgressText));
    return !running;
}

void TReplicateInfoForm::closeEvent(QCloseEvent* event)
{
    // Shares its check with the program-end query, so both ways of closing show the same message
    // during a run.
    if (!MayCloseWindow())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TReplicateInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == destinationEdit && event->type() == QEvent::MouseButtonDblClick && !running) {
        const QString folder = AskFolder();
        if (!folder.isEmpty())
            destinationEdit->setText(WithTrailingSlash(folder));
        // Swallows the double click even when the dialog was cancelled, so the edit does not also
        // select a word.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterReplicateInfoForm()
{
    RegisterShellWindow(TShellWindow::InfoReplication, [](const TShellWindowRequest& request) {
        // A request with workspace 0 means the current one. A workspace without a folder opens no
        // window and reports false.
        const int workspace = request.Workspace ? request.Workspace : CurrentWorkspace;
        if (WorkspaceFolder(workspace).isEmpty())
            return false;
        auto* form = new TReplicateInfoForm(DialogOwner(), workspace);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
