/*
 * Merges several series into one sequence of rows by taking the earliest of the current cursor
 * times as the next row. Position has to run first; it and Step both end in FindRow, which sets
 * rowTime and rowLeft for the queries. When all sensors are monitoring columns, only the first
 * cursor is moved and the others reread its row.
 */
#include "export/sheets/SideBySideCursors.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/MonitoringTable.h"

#include <algorithm>

namespace {

constexpr int TextTooManySensors = 9981;

} // namespace

QString SideBySideCountError(size_t count)
{
    if (count == 0 || count > size_t(MaxSheetSensors))
        return LangText1(TextTooManySensors, QString::number(MaxSheetSensors));
    return {};
}

// Keeps a reference, so the vector must outlive this object. One sensor of another kind is enough
// to switch to merging by time. An empty list would count as monitoring and leave First nothing to
// return, so the count has to be checked beforehand.
TSideBySideCursors::TSideBySideCursors(const std::vector<TSheetSensor>& sensors)
    : sensors(sensors), monitoring(std::all_of(sensors.begin(), sensors.end(), [](const TSheetSensor& s) {
          return dynamic_cast<TVirtualTmpSensorData*>(s.Data) != nullptr;
      }))
{
}

TSensorData& TSideBySideCursors::First() const
{
    return *sensors.front().Data;
}

void TSideBySideCursors::Position(double start)
{
    if (monitoring) {
        if (start == 0)
            First().First();
        else
            First().Locate(start + TenthOfSecond);
        ReadSharedRow();
    } else {
        for (const TSheetSensor& s : sensors)
            s.Data->Locate(start + TenthOfSecond);
    }
    FindRow();
}

bool TSideBySideCursors::RowNotAfter(double end) const
{
    return rowLeft && TimeNotAfter(rowTime, end);
}

bool TSideBySideCursors::HasValue(size_t sensor) const
{
    if (monitoring)
        return true;
    const TSensorData& data = *sensors[sensor].Data;
    // No cursor with values left stands before rowTime, the minimum, so not being after it means a
    // match.
    return !data.AtEnd && !TimeAfter(data.CurTime, rowTime);
}

double TSideBySideCursors::LastTime() const
{
    if (monitoring)
        return First().LastTime;
    double last = 0;
    for (const TSheetSensor& s : sensors)
        last = std::max(last, s.Data->LastTime);
    return last;
}

void TSideBySideCursors::Step()
{
    if (monitoring) {
        First().MoveBy(1);
        ReadSharedRow();
    } else {
        for (size_t i = 0; i < sensors.size(); ++i) {
            // rowTime stays put until FindRow, so one sensor's move does not change another's
            // answer.
            if (!HasValue(i))
                continue;
            // Values on one tenth of a second belong to one row.
            TSensorData& data = *sensors[i].Data;
            do
                data.MoveBy(1);
            while (!data.AtEnd && !TimeAfter(data.CurTime, rowTime));
        }
    }
    FindRow();
}

void TSideBySideCursors::FindRow()
{
    if (monitoring) {
        rowLeft = !First().AtEnd;
        rowTime = First().CurTime;
        return;
    }
    rowLeft = false;
    for (const TSheetSensor& s : sensors) {
        if (s.Data->AtEnd)
            continue;
        // Until rowLeft is set, rowTime still holds the previous row's time and must not enter the
        // minimum.
        rowTime = rowLeft ? std::min(rowTime, s.Data->CurTime) : s.Data->CurTime;
        rowLeft = true;
    }
}

void TSideBySideCursors::ReadSharedRow() const
{
    for (size_t i = 1; i < sensors.size(); ++i)
        static_cast<TVirtualTmpSensorData*>(sensors[i].Data)->ReadRow();
}
