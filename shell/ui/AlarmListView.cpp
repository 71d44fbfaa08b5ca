/*
 * Mirrors a TAlarmList in a tree widget, with row n showing entry n. The list owns the data and
 * reports changes by signals: an insertion adds one row, a removal deletes one, and a reset
 * rebuilds them all. User actions go the other way, as acknowledgements sent to the list, and
 * touch no rows here. Because both sides share the index, the signals have to be handled one by
 * one in the order they arrive.
 */
#include "shell/ui/AlarmListView.h"

#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"
#include "shell/AlarmList.h"

#include <QHeaderView>
#include <QMenu>

namespace {
constexpr int TimeText = 144, WorkspaceText = 1231, StationText = 131, SensorText = 132, MessageText = 670;
constexpr int AcknowledgeAllText = 831;
}  // namespace

TAlarmListView::TAlarmListView(TAlarmList& list, QWidget* parent) : QTreeWidget(parent), list(list)
{
    setObjectName(QStringLiteral("AlarmListBox"));
    setColumnCount(5);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumHeight(2);
    header()->setMinimumSectionSize(20);
    // The message column takes the rest of the width, so an empty list shows no scroll bar.
    header()->setStretchLastSection(true);
    // Widths of the first four columns; the fifth stretches. The 120 of the time column is only a
    // start value and is set again below.
    const int widths[] = {120, 40, 90, 50};
    for (int column = 0; column < 4; ++column)
        setColumnWidth(column, widths[column]);
    // The time column is at least 120 pixels, and wide enough for this system's date and time.
    const int timeWidth = fontMetrics().horizontalAdvance(AlarmTimeText(45000.99999)) + 16;
    // The sample's fraction .99999 is second 86399 of the day, 23:59:59, so hours, minutes and
    // seconds are measured with two digits each. A text of 130 pixels gives 130 + 16 = 146; one of
    // 90 gives 106 and falls back to 120.
    setColumnWidth(0, std::max(120, timeWidth));
    SetColumnTags(this, {TimeText, WorkspaceText, StationText, SensorText, MessageText});

    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("AlarmPopupMenu"));
    confirmAllMenuItem = popupMenu->addAction(QString());
    confirmAllMenuItem->setObjectName(QStringLiteral("ConfirmAllMessagesMenuItem"));
    SetTag(confirmAllMenuItem, AcknowledgeAllText);
    // this->list is the member; the constructor parameter of the same name is not captured.
    connect(confirmAllMenuItem, &QAction::triggered, this, [this] { this->list.AcknowledgeAll(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TAlarmListView::AlarmPopupMenuPopup);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &TAlarmListView::AlarmListBoxDblClick);

    // The row is inserted before EntryShown goes out, so receivers already find it in the view.
    connect(&list, &TAlarmList::EntryInserted, this, [this](int index) {
        InsertItem(index);
        emit EntryShown();
    });
    // takeTopLevelItem hands the item over to the caller, hence the delete. For an index without a
    // row it returns null, and deleting null does nothing.
    connect(&list, &TAlarmList::EntryRemoved, this, [this](int index) { delete takeTopLevelItem(index); });
    connect(&list, &TAlarmList::ListReset, this, &TAlarmListView::Rebuild);
    // Shows the entries that were in the list before this view was connected.
    Rebuild();
    ApplyLanguage();
}

void TAlarmListView::ApplyLanguage()
{
    setHeaderLabels({LangText(TimeText), LangText(WorkspaceText), LangText(StationText), LangText(SensorText),
                     LangText(MessageText)});
    confirmAllMenuItem->setText(LangMenuText(AcknowledgeAllText));
}

// The entry must already be in the list when this is called, as at() throws for an index out of
// range. The same index is used as row position, which keeps view and list in step.
void TAlarmListView::InsertItem(int index)
{
    const TAlarmListEntry& entry = list.Entries().at(static_cast<size_t>(index));
    auto* item = new QTreeWidgetItem({AlarmTimeText(entry.Time), QString::number(entry.Workspace), entry.Station,
                                      entry.Sensor, entry.Message});
    item->setData(0, Qt::UserRole, entry.Id);
    for (int column = 0; column < 5; ++column)
        item->setForeground(column, Qt::red);
    insertTopLevelItem(index, item);
}

// Runs upwards from 0, so each row is inserted right behind the previous one.
void TAlarmListView::Rebuild()
{
    clear();
    for (int index = 0; index < list.Count(); ++index)
        InsertItem(index);
}

void TAlarmListView::AlarmListBoxDblClick(QTreeWidgetItem* item)
{
    // The last selected item, when several are.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* target = selected.isEmpty() ? item : selected.last();
    // The row number is the list's index. It is -1 if the item is not a top-level row, and then
    // nothing is acknowledged.
    const int index = indexOfTopLevelItem(target);
    if (index >= 0)
        list.AcknowledgeAt(index);
}

void TAlarmListView::AlarmPopupMenuPopup(const QPoint& position)
{
    // Checked at each opening, since the number of rows changes while the view lives.
    confirmAllMenuItem->setEnabled(topLevelItemCount() > 0);
    // The requested position is relative to the viewport, not to the whole widget with its header,
    // so it is mapped from there.
    popupMenu->popup(viewport()->mapToGlobal(position));
}
