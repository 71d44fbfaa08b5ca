#pragma once

// Small pieces the job windows share: naming and tagging controls, the date of a picker, and
// lists whose entries can be dragged onto a configuration window's trigger list.

#include "core/base/DateHelpers.h"
#include "core/ui/FormTranslation.h"
#include "shell/ui/NamedControl.h"

#include <QDate>
#include <QListWidget>
#include <QTime>
#include <QTreeWidget>

// Named, with the control's language text id for TranslateComponents.
template <typename T>
T* Tagged(T* widget, const char* name, int textId)
{
    Named(widget, name);
    SetTag(widget, textId);
    return widget;
}

QDate DateOf(TDateTime time);
QTime TimeOfDayOf(TDateTime time);  // to the second
TDateTime DateTimeOf(const QDate& date, const QTime& time);

// Item data of a draggable job entry.
constexpr int JobNameRole = Qt::UserRole + 1;
constexpr int JobCodeRole = Qt::UserRole + 2;

// A list whose selected entry drags as a job (name and code in its item data).
class TJobDragList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

// The same for a tree of job rows (the job manager's lists).
class TJobDragTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};
