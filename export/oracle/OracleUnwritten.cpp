/*
 * Collects failed writes into groups and turns each group into one line of the alarm list or the
 * program log. Add widens a matching group or opens a new one; List writes the lines out and
 * empties the collection for the next use.
 */
#include "export/oracle/OracleUnwritten.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"

#include <algorithm>

void ListExportLine(int workspace, const QString& station, const QString& sensor, const QString& message)
{
    if (message.isEmpty())
        return;
    if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
        std::lock_guard guard(AlarmListLock);
        alarms->AddAlarmListEntry(0, 0, NowDateTime(), workspace, station, sensor, message, 0, 0, 1);
        return;
    }
    LogProgramLine(QStringLiteral("%1/%2: %3").arg(station, sensor, message));
}

void TUnwrittenValues::Add(const TMirrorRun& run, const TMirrorValue& write, const QString& error)
{
    // Both the error text and the sensor must match, so one sensor with two different errors gets
    // two lines.
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const TGroup& g) {
        return g.Error == error && run.SameSensor(g.Workspace, g.Station, g.Sensor);
    });
    if (group == groups.end()) {
        groups.push_back({run.Workspace, run.Station, run.Sensor, error, write.Time, write.Time, 1});
        return;
    }
    // Writes need not come in order of time: times 5, 3 and 8 give a period from 3 to 8 and a
    // count of 3.
    group->From = std::min(group->From, write.Time);
    group->To = std::max(group->To, write.Time);
    ++group->Count;
}

void TUnwrittenValues::List()
{
    for (const TGroup& g : groups)
        ListExportLine(g.Workspace, g.Station, g.Sensor,
                       LangText3(9735, QString::number(g.Count), DisplayDateTimeText(g.From),
                                 DisplayDateTimeText(g.To)) +
                           QStringLiteral(": ") + g.Error);
    groups.clear();
}
