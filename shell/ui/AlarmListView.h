#pragma once

#include <QTreeWidget>

class QMenu;
class QAction;
class TAlarmList;

// The alarm and message list across the top of the main window: a read-only report view of the
// entries of a TAlarmList (newest at the top, every item drawn in red). A double click
// acknowledges the item; the popup menu acknowledges all.
class TAlarmListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TAlarmListView(TAlarmList& list, QWidget* parent = nullptr);

    // Column captions (texts 144, 1231, 131, 132, 670) and the popup item (text 831).
    void ApplyLanguage();

signals:
    // An entry arrived (after the item was inserted).
    void EntryShown();

private:
    void InsertItem(int index);
    void Rebuild();
    void AlarmListBoxDblClick(QTreeWidgetItem* item);
    void AlarmPopupMenuPopup(const QPoint& position);

    TAlarmList& list;
    QMenu* popupMenu;
    QAction* confirmAllMenuItem;
};
