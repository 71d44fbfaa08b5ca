/*
 * Walks through the entries of source 1, asks source 2 for the correction at the same time, and
 * adds the value to the result series at the corrected time. Calculate drives the loop and
 * CorrectStep works out one entry, leaving value and flags in ResultValue and ResultFlags and
 * returning the new time. The station's offset is read once, in the constructor.
 */
#include "intake/virtual/TimeCorrectionSensor.h"

#include "core/series/SensorDataStore.h"
#include "core/stations/VirtualSensorDefs.h"
#include "intake/virtual/VSProgress.h"

#include <cmath>

namespace {

const TViTimeCorrection& DefinitionOf(const TSsParameter& params)
{
    // The reference cast throws std::bad_cast if the record holds another kind of definition.
    return dynamic_cast<const TViTimeCorrection&>(*params.VirtualDef);
}

} // namespace

TVirtualTimeCorrectionSensor::TVirtualTimeCorrectionSensor(const TSsParameter& params, int workspace,
                                                           std::unique_ptr<TBinSensorData> ownSeries,
                                                           const QString& station,
                                                           const QString& workspaceFolder)
    : TVirtualSensor(params, workspace, std::move(ownSeries), station, workspaceFolder)
{
    if (DefinitionOf(Params).CorrectionUTC > 0) {
        TMsParameter stationParams;
        if (ReadStationParams(nullptr, WorkspaceFolder, Station, Workspace, stationParams))
            stationOffset = TimeZoneIndexToDays(stationParams.TimeZone);
    }
}

bool TVirtualTimeCorrectionSensor::OpenSources(QString& error)
{
    error.clear();
    if (!OpenSource(1, error) || !OpenSource(2, error))
        return false;
    CalcAvailableRange();
    return true;
}

void TVirtualTimeCorrectionSensor::CalcAvailableRange()
{
    CoverOpenSources(false);
}

double TVirtualTimeCorrectionSensor::CorrectStep(double t)
{
    const TViTimeCorrection& def = DefinitionOf(Params);
    std::uint16_t flags = 0;
    ResultFlags = 0;
    ResultValue = float(Sources[0].Series->InterpolatedValue(t, flags));
    if (flags & vfNoValue) {
        ResultFlags = vfNoValueAtTime;
        return t;
    }
    const double seconds = Sources[1].Series->InterpolatedValue(t, flags);
    // Without a valid correction the entry is still stored, at its old time and flagged as having
    // no value.
    if (flags & vfNoValue) {
        ResultFlags = vfNoValueAtTime;
        return t;
    }
    // The shift is rounded to whole seconds, halves going to the even number by default: a factor
    // of 0.5 and 125 seconds give 62.5, so 62.
    const double shift = std::nearbyint(def.CorrectionUnit * seconds) / 86400;
    // With a shift of 3600 seconds, 45000.5 (noon) becomes 13:00 in the shifting mode, but 01:00
    // of that day in mode 0, where the seconds replace the time of day.
    double corrected = RoundToMilliseconds(def.CorrectionMode != 0 ? t + shift : DayOfTimeStamp(t) + shift);
    if (def.CorrectionUTC == 1)
        corrected = RoundToMilliseconds(corrected + stationOffset);
    else if (def.CorrectionUTC == 2)
        corrected = RoundToMilliseconds(corrected - stationOffset);
    return corrected;
}

void TVirtualTimeCorrectionSensor::Calculate(double start, double end)
{
    if (Progress)
        Progress->SetPeriod(WholePart(start), WholePart(end));
    TBinSensorData& values = *Sources[0].Series;
    const double span = end - start;
    double day = WholePart(start);
    values.Locate(WholePart(start) + 1.0 / TenthsPerDay);
    while (!values.AtEnd && TimeNotAfter(values.CurTime, RangeEnd) && TimeNotAfter(values.CurTime, end)) {
        const double l = values.CurTime;
        if (DayOfTimeStamp(l) != day) {
            if (!NextDay(l, start, span))
                return;
            day = DayOfTimeStamp(l);
        }
        const double corrected = CorrectStep(l);
        ResultSeries()->AddValue(ResultFlags, false, corrected,
                                 ResultValue); // a second value there is dropped
        SomethingComputed = true;
        // CorrectStep reads this same series and may move its position, so it is set again before
        // stepping past the entries at l; otherwise the loop could repeat or skip entries.
        values.Locate(l);
        while (!values.AtEnd && TimeNotAfter(values.CurTime, l))
            values.MoveBy(1);
    }
}

void TVirtualTimeCorrectionSensor::CalcValue(float value)
{
    ResultValue = value;
}
