/*
 * Converts between TDateTime and Qt's date and time types, and packs a dragged entry's name and
 * code into drag data.
 */
#include "automation/ui/JobWidgets.h"

#include "automation/jobadmin/JobControl.h"

#include <cmath>

QDate DateOf(TDateTime time)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(time, year, month, day);
    return QDate(year, month, day);
}

QTime TimeOfDayOf(TDateTime time)
{
    // The day's fraction becomes whole seconds: 0.75 gives 64800, so 18:00:00. A fraction of
    // 0.999999 rounds up to 86400, which the remainder turns into 0; hour 24 would make an invalid
    // QTime.
    const int seconds = static_cast<int>(std::lround((time - std::floor(time)) * 86400)) % 86400;
    return QTime(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

TDateTime DateTimeOf(const QDate& date, const QTime& time)
{
    return EncodeDate(date.year(), date.month(), date.day()) +
           EncodeTime(time.hour(), time.minute(), time.second());
}

QMimeData* TJobDragList::mimeData(const QList<QListWidgetItem*>& items) const
{
    // Qt starts no drag when it gets null.
    if (items.isEmpty())
        return nullptr;
    return JobDragData(items.first()->data(JobNameRole).toString(), items.first()->data(JobCodeRole).toInt());
}

QMimeData* TJobDragTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    return JobDragData(items.first()->data(0, JobNameRole).toString(), items.first()->data(0, JobCodeRole).toInt());
}
