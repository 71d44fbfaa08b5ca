/*
 * Runs a computation over a period while keeping the right conversion table loaded. A derived
 * sensor first opens its sources and the validity list, then passes a lookup function that is
 * called per stamp once the table for that day is in memory.
 */
#include "intake/virtual/DatedTableSensor.h"

TDatedTableSensor::TDatedTableSensor(const TSsParameter& params, int workspace,
                                     std::unique_ptr<TBinSensorData> ownSeries, const QString& station,
                                     const QString& workspaceFolder, const QString& tablePrefix,
                                     const QString& keyField, const QStringList& outputFields)
    : TVirtualSensor(params, workspace, std::move(ownSeries), station, workspaceFolder),
      conversion(StationFolder, tablePrefix, keyField, outputFields, workspace)
{
}

bool TDatedTableSensor::OpenSourcesAndList(int count, const QString& listName, QString& error)
{
    error.clear();
    for (int n = 1; n <= count; ++n)
        if (!OpenSource(n, error))
            return false;
    // Sources report their own error text; for the list, its table name serves as the message.
    if (!LoadValidityList(StationFolder, listName, Workspace, conversion.List)) {
        error = listName;
        return false;
    }
    return true;
}

void TDatedTableSensor::CalculateThroughTables(double start, double end, bool moveStartToFirstDate,
                                               double stampOffset, const std::function<void(double)>& lookup)
{
    if (!conversion.Begin(start, end, moveStartToFirstDate))
        return;
    // Taken after Begin, which may have moved start. Begin has already opened the table for this
    // first day, so Advance is first called when the day changes.
    double day = WholePart(start);
    ComputeSteps(start, end, stampOffset, [&](double t, int, std::int32_t) {
        if (DayOfTimeStamp(t) != day) {
            day = DayOfTimeStamp(t);
            if (!conversion.Advance(t))
                return false; // what was computed stays
        }
        lookup(t);
        return true;
    });
}
