/*
 * Brings one sensor's rows in a station's value table into line with its edited series. Rows older
 * than the kept days are deleted, then the values from that cut-off up to the last valid one are
 * written over the row of the same time stamp or as new rows. Both steps share one transaction, so
 * a failure in either leaves the rows as they were.
 */
#include "export/formats/StationValueTable.h"

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataUnit.h"
#include "export/engine/ExportRange.h"
#include "platform/table/Table.h"

namespace {

const QString SensorField = QStringLiteral("SENSOR");
const QString TimeField = QStringLiteral("TIMESTAMP");

void RemoveRowsBefore(TTable& table, const QString& sensor, double cutOff)
{
    table.SetFilter({SensorField}, {sensor});
    table.First();
    // The rows come in time order and Delete moves on to the following row, so the loop ends at
    // the first row to keep.
    while (!table.Eof() && TimeBefore(table.FieldByName(TimeField).AsDateTime(), cutOff))
        table.Delete();
    table.CancelFilter();
}

void StoreValue(TTable& table, const QString& sensor, const TSensorData& data)
{
    // The time is part of the key; rounding it the same way on each run lets a value find its
    // earlier row.
    const double t = RoundToMilliseconds(data.CurTime);
    if (table.FindKey({sensor, t}))
        table.Edit();
    else {
        table.Append();
        table.FieldByName(SensorField).SetAsString(sensor);
        table.FieldByName(TimeField).SetAsDateTime(t);
    }
    table.FieldByName(QStringLiteral("VALUE")).SetAsFloat(data.CurValue);
    table.FieldByName(QStringLiteral("FLAG")).SetAsInteger(data.CurFlags);
    table.Post();
}

} // namespace

void WriteEditedValuesToStationTable(const QString& folder, const QString& stationNumber,
                                     const QString& sensorNumber, TSensorData& data)
{
    const QString station = CheckedStationNumber(stationNumber);
    const QString sensor = CheckedSensorNumber(sensorNumber);
    TTable table;
    table.DatabaseName = folder;
    table.TableName = station;
    if (!table.Exists())
        CreateValueTable(station, folder);
    table.Open();
    // Seven kept days include today: at day 100.6 this gives WholePart(94.6) = 94, so days 94 to
    // 100 stay.
    const double cutOff = WholePart(NowDateTime() - ValueTableKeepDays + 1);
    table.StartTransaction();
    try {
        RemoveRowsBefore(table, sensor, cutOff);
        const double last = data.LastValidTime;
        for (data.Locate(cutOff); !data.AtEnd && TimeNotAfter(data.CurTime, last); data.MoveBy(1))
            StoreValue(table, sensor, data);
        table.Commit();
    } catch (...) {
        table.Rollback();
        throw;
    }
    table.Close();
}
