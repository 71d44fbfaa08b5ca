/*
 * Shows archived alarms in a list and keeps the whole filter in its input controls. Filter() reads
 * those controls afresh, and FillList() passes the result to ReadAlarmArchive and builds one list
 * item per row. Each item carries its index into rows, which is how DeleteSelected() gets from a
 * selection back to archive entries. Editing a filter does not reload the list; that happens on
 * the refresh button, after a dropped tree node and once at the end of construction. The
 * registration at the bottom opens the window or brings the existing one forward.
 */
#include "automation/ui/AlarmArchivForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/ui/DayDates.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "shell/AlarmList.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 769;
constexpr int TimeRangeText = 775;
constexpr int SelectByText = 770;
constexpr int AlarmTypeText = 442;
constexpr int RefreshText = 649;
constexpr int WorkspaceText = 129;
constexpr int StationText = 131;
constexpr int SensorText = 132;
// Both roles have the same value, which is harmless because they are set on items of different
// widgets: the row index on the alarm list, the type on the check list.
constexpr int RowIndexRole = Qt::UserRole;
constexpr int TypeRole = Qt::UserRole;

QLabel* Label(const char* name)
{
    return Named(new QLabel, name);
}

// The mime data only marks the drag as a tree node; the node itself comes from the global
// DragTreeNode, so both must be present.
bool TreeDrag(const QMimeData* data)
{
    return data && data->hasFormat(QLatin1String(TreeNodeMimeType)) && DragTreeNode;
}

// Gives an empty string for a null node and for a node without data, so callers can put the result
// straight into an edit field.
QString NodeNumber(const TTreeNode* node)
{
    const auto* object = node ? node->DataAs<TNamedObject>() : nullptr;
    return object ? object->Number : QString();
}

// The window deletes itself on close, which resets this guarded pointer to null; the next request
// then builds a new window.
QPointer<TAlarmArchivForm> openArchive;

}  // namespace

TAlarmArchivForm::TAlarmArchivForm(const QString& folder, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint), folder(folder)
{
    setObjectName("AlarmArchivForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);

    listBox = Named(new QTreeWidget, "ListBox");
    listBox->setRootIsDecorated(false);
    listBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listBox->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    listBox->header()->setStretchLastSection(true);
    // Key presses go to the focused list, not to the window around it, so the Delete key is caught
    // through eventFilter().
    listBox->installEventFilter(this);

    timeRangeCheckBox = Named(new QCheckBox, "TimeRangeCheckBox");
    startDatePicker = Named(new QDateEdit, "StartDatePicker");
    endDatePicker = Named(new QDateEdit, "EndDatePicker");
    for (QDateEdit* picker : {startDatePicker, endDatePicker}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(DisplayDateFormat());
    }
    QLabel* startLabel = Label("StartLabel");
    QLabel* endLabel = Label("EndLabel");
    timeControls = {startLabel, startDatePicker, endLabel, endDatePicker};

    stationSensorCheckBox = Named(new QCheckBox, "StationSensorCheckBox");
    workspaceComboBox = Named(new QComboBox, "WorkspaceComboBox");
    workspaceComboBox->installEventFilter(this);
    stationEdit = Named(new QLineEdit, "StationEdit");
    stationEdit->setMaxLength(10);
    sensorEdit = Named(new QLineEdit, "SensorEdit");
    sensorEdit->setMaxLength(4);
    QLabel* workspaceLabel = Label("WorkspaceLabel");
    QLabel* stationLabel = Label("StationLabel");
    QLabel* sensorLabel = Label("SensorLabel");
    sourceControls = {workspaceLabel, workspaceComboBox, stationLabel, stationEdit, sensorLabel, sensorEdit};

    alarmTypeCheckBox = Named(new QCheckBox, "AlarmTypeCheckBox");
    typeCheckListBox = Named(new QListWidget, "TypeCheckListBox");
    // Rows as tall as their check boxes would let the boxes touch: a little space around each.
    typeCheckListBox->setSpacing(2);
    refreshButton = Named(new QPushButton, "RefreshButton");

    auto* panel = Named(new QWidget, "Bedienpanel");
    auto* grid = new QGridLayout(panel);
    grid->addWidget(timeRangeCheckBox, 0, 0, 1, 2);
    grid->addWidget(startLabel, 1, 0);
    grid->addWidget(startDatePicker, 1, 1);
    grid->addWidget(endLabel, 2, 0);
    grid->addWidget(endDatePicker, 2, 1);
    grid->addWidget(stationSensorCheckBox, 0, 2, 1, 2);
    grid->addWidget(workspaceLabel, 1, 2);
    grid->addWidget(workspaceComboBox, 1, 3);
    grid->addWidget(stationLabel, 2, 2);
    grid->addWidget(stationEdit, 2, 3);
    grid->addWidget(sensorLabel, 3, 2);
    grid->addWidget(sensorEdit, 3, 3);
    grid->addWidget(alarmTypeCheckBox, 0, 4);
    grid->addWidget(typeCheckListBox, 1, 4, 3, 1);
    grid->addWidget(refreshButton, 3, 0, 1, 2, Qt::AlignLeft);
    // The panel keeps its size and sits in the middle of the window's width.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(panel);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listBox, 1);
    layout->addLayout(bottom);

    // The order matters: ApplyLanguage() gives the type items their texts, so FillTypes() must
    // have created them, and the list height below is measured from the finished items.
    FillWorkspaces();
    FillTypes();
    ApplyLanguage();
    // Every type in view, without scrolling.
    typeCheckListBox->setFixedHeight(
        typeCheckListBox->count() * (typeCheckListBox->sizeHintForRow(0) + 2 * typeCheckListBox->spacing()) +
        2 * typeCheckListBox->frameWidth());
    // The default range runs from six days back to tomorrow: opened on 10 March, it shows 4 March
    // as start and 11 March as end.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    endDatePicker->setDate(tomorrow);
    startDatePicker->setDate(tomorrow.addDays(-7));
    timeRangeCheckBox->setChecked(true);
    // The check boxes are connected only further down, so the setChecked() above did not reach
    // EnableFilters(); without this call the unticked groups would start enabled.
    EnableFilters();
    resize(780, 520);

    for (QCheckBox* box : {timeRangeCheckBox, stationSensorCheckBox, alarmTypeCheckBox})
        connect(box, &QCheckBox::toggled, this, &TAlarmArchivForm::EnableFilters);
    connect(refreshButton, &QPushButton::clicked, this, &TAlarmArchivForm::FillList);
    // Padding waits until editing ends, so it does not disturb typing. Setting the text from code
    // does not emit editingFinished, so this cannot call itself again.
    connect(stationEdit, &QLineEdit::editingFinished, this,
            [this] { stationEdit->setText(PaddedStationInput(stationEdit->text())); });
    connect(sensorEdit, &QLineEdit::editingFinished, this,
            [this] { sensorEdit->setText(PaddedSensorInput(sensorEdit->text())); });
    FillList();
}

// Sets texts only; the listed rows and the filter settings stay as they are. The labels are looked
// up by object name among the window's descendants, so the layouts must have taken them in before
// the first call.
void TAlarmArchivForm::ApplyLanguage()
{
    setWindowTitle(LangText(CaptionText));
    listBox->setHeaderLabels({LangText(144), LangText(1231), LangText(StationText), LangText(SensorText),
                              LangText(670)});
    timeRangeCheckBox->setText(LangText(TimeRangeText));
    findChild<QLabel*>("StartLabel")->setText(LangText(475));
    findChild<QLabel*>("EndLabel")->setText(LangText(476));
    stationSensorCheckBox->setText(LangText(SelectByText));
    findChild<QLabel*>("WorkspaceLabel")->setText(LangText(WorkspaceText));
    findChild<QLabel*>("StationLabel")->setText(LangText(StationText));
    findChild<QLabel*>("SensorLabel")->setText(LangText(SensorText));
    alarmTypeCheckBox->setText(LangText(AlarmTypeText));
    // Matches items to types by position, which holds because FillTypes() adds them in the order
    // of AlarmArchiveTypes(). Sorting the check list would put texts on the wrong types.
    for (int i = 0; i < typeCheckListBox->count(); ++i)
        typeCheckListBox->item(i)->setText(LangText(AlarmArchiveTypes()[i].TextId));
    refreshButton->setText(LangText(RefreshText));
}

// Each entry shows the workspace name and carries its number as data, which Filter() and
// TakeNode() use. Without a station tree the box stays empty.
void TAlarmArchivForm::FillWorkspaces()
{
    workspaceComboBox->clear();
    if (TStationTree* tree = MainStationTree())
        for (int i = 0; i < tree->TopCount(); ++i) {
            const TTreeNode* node = tree->TopItem(i);
            const auto* workspace = node->DataAs<TWS>();
            if (workspace)
                workspaceComboBox->addItem(workspace->Name, workspace->Number.toInt());
        }
    // A combo box selects its first entry when it is filled, so the choice is cleared explicitly;
    // index -1 means that no workspace is chosen.
    workspaceComboBox->setCurrentIndex(-1);
}

// The items get no text here, only the type number as data and an empty check box; ApplyLanguage()
// supplies the wording.
void TAlarmArchivForm::FillTypes()
{
    for (const TAlarmArchiveType& type : AlarmArchiveTypes()) {
        auto* item = new QListWidgetItem(typeCheckListBox);
        item->setData(TypeRole, type.Type);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Only greys controls out. Their contents are kept, so ticking a box again brings back the earlier
// filter values.
void TAlarmArchivForm::EnableFilters()
{
    for (QWidget* control : timeControls)
        control->setEnabled(timeRangeCheckBox->isChecked());
    for (QWidget* control : sourceControls)
        control->setEnabled(stationSensorCheckBox->isChecked());
    typeCheckListBox->setEnabled(alarmTypeCheckBox->isChecked());
}

// Copies the values of all groups, even those switched off; ByTime, BySource and ByType tell which
// of them are meant to count.
TAlarmArchiveFilter TAlarmArchivForm::Filter() const
{
    TAlarmArchiveFilter filter;
    filter.ByTime = timeRangeCheckBox->isChecked();
    filter.Start = DayNumberOfDate(startDatePicker->date());
    filter.End = DayNumberOfDate(endDatePicker->date());
    filter.BySource = stationSensorCheckBox->isChecked();
    // 0 stands for no chosen workspace.
    filter.Workspace = workspaceComboBox->currentIndex() >= 0 ? workspaceComboBox->currentData().toInt() : 0;
    filter.Station = stationEdit->text();
    filter.Sensor = sensorEdit->text();
    filter.ByType = alarmTypeCheckBox->isChecked();
    for (int i = 0; i < typeCheckListBox->count(); ++i)
        if (typeCheckListBox->item(i)->checkState() == Qt::Checked)
            filter.Types.insert(typeCheckListBox->item(i)->data(TypeRole).toInt());
    return filter;
}

// The items are cleared before rows is refilled, because their stored indexes refer to the old
// contents.
void TAlarmArchivForm::FillList()
{
    listBox->clear();
    ReadAlarmArchive(folder, Filter(), rows);
    for (int i = 0; i < int(rows.size()); ++i) {
        const TAlarmArchiveRow& row = rows[size_t(i)];
        auto* item = new QTreeWidgetItem(listBox, {DisplayDateTimeText(row.Time), QString::number(row.Workspace),
                                                   row.Station, row.Sensor, row.Message});
        item->setData(0, RowIndexRole, i);
    }
}

// Entries are copied out of rows, and rows is not shortened after a deletion. That keeps the
// remaining indexes valid: after deleting item 1 of 0 to 3, items 2 and 3 still find rows[2] and
// rows[3].
void TAlarmArchivForm::DeleteSelected()
{
    std::vector<TAlarmArchiveRow> chosen;
    const QList<QTreeWidgetItem*> selected = listBox->selectedItems();
    for (const QTreeWidgetItem* item : selected)
        chosen.push_back(rows[size_t(item->data(0, RowIndexRole).toInt())]);
    // With nothing selected, or when the deletion reports failure, the list stays as it is and
    // keeps showing the entries.
    if (chosen.empty() || !DeleteAlarmArchiveRows(folder, chosen))
        return;
    // Deleting a tree item also takes it out of its list, so no reload is needed.
    qDeleteAll(selected);
}

// Turns a node into a source filter by its level. Level 3 fills the sensor from the node and the
// station from its parent, level 2 fills the station only, and other levels empty both fields, so
// that just the workspace is left to filter by. The time and type filters stay unchanged.
void TAlarmArchivForm::TakeNode(const TTreeNode* node)
{
    if (!node)
        return;
    const int level = node->Level();
    stationSensorCheckBox->setChecked(true);
    // findData() returns -1 for a number that is not in the box, which leaves no workspace chosen.
    workspaceComboBox->setCurrentIndex(workspaceComboBox->findData(GetNodeWorkspaceNumber(node)));
    stationEdit->setText(level == 2 ? NodeNumber(node) : level == 3 ? NodeNumber(node->Parent()) : QString());
    sensorEdit->setText(level == 3 ? NodeNumber(node) : QString());
    FillList();
}

void TAlarmArchivForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (TreeDrag(event->mimeData()))
        event->acceptProposedAction();
}

void TAlarmArchivForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (TreeDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TAlarmArchivForm::dropEvent(QDropEvent* event)
{
    if (!TreeDrag(event->mimeData()))
        return;
    event->acceptProposedAction();
    TakeNode(DragTreeNode);
}

// Returning true ends the handling of the key, so the watched widget does not see it; other events
// go on to the base class. In the workspace box Delete clears the choice, since its list has no
// empty entry to pick.
bool TAlarmArchivForm::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come first: only a key event may be cast to QKeyEvent.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == listBox) {
            DeleteSelected();
            return true;
        }
        if (watched == workspaceComboBox) {
            workspaceComboBox->setCurrentIndex(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterAlarmArchivForm()
{
    RegisterShellWindow(TShellWindow::AlarmArchive, [](const TShellWindowRequest&) {
        // The archive folder comes from the alarm list, so without one no window can be made and
        // the request is reported as not handled.
        if (!AlarmList)
            return false;
        // Only a new window is placed; one that is already open keeps the position the user gave
        // it.
        if (!openArchive) {
            openArchive = new TAlarmArchivForm(AlarmList->Folder(), DialogOwner());
            PlaceOverOwner(*openArchive);
        }
        openArchive->show();
        openArchive->raise();
        openArchive->activateWindow();
        return true;
    });
}
