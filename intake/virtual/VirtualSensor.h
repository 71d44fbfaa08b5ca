#pragma once

// A virtual sensor computes its series from other sensors. One object is made for one
// computation: its sources are opened, the range they cover worked out, and one or more periods
// computed into the sensor's own series (day by day as computed; time correction gathers a
// temporary series and stores it at the end); or it gives one live value for a new source value.
// The kinds: formula (1), ETA (2), table (3) and time correction (4).

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/StagingSeries.h"
#include "core/series/StoreWriterThread.h"
#include "core/stations/StationParams.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class IVSProgress;

// A definition that reaches itself through its sources; the message names the cycle.
class ECircularVirtualSensor : public std::runtime_error {
public:
    explicit ECircularVirtualSensor(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// One source as the computation reads it.
struct TVirtualSource {
    std::unique_ptr<TBinSensorData> Series;
    QString Id;           // station number + "/" + sensor number
    double LockTime = 0;  // the source's redundant-sensor lock time; 0 none
    int Completeness = 1; // the source's day-completeness rule
    int Kind = 0;         // 0 value at the time, 1 day mean, 2 day total
    double Offset = 0;    // days
    bool Interpolate = true;
};

class TVirtualSensor {
public:
    // ownSeries: a reader of the sensor's stored series, or none. workspaceFolder ends in "/".
    TVirtualSensor(const TSsParameter& params, int workspace, std::unique_ptr<TBinSensorData> ownSeries,
                   const QString& station, const QString& workspaceFolder);
    TVirtualSensor(const TVirtualSensor&) = delete;
    TVirtualSensor& operator=(const TVirtualSensor&) = delete;
    virtual ~TVirtualSensor();

    // Opens the sources and works out the available range; false with the failing source
    // (station/sensor, or a table name) in error. Raises ECircularVirtualSensor.
    virtual bool OpenSources(QString& error) = 0;
    virtual void CalcAvailableRange() = 0;
    // One live result from one new source value, left in ResultValue and ResultFlags.
    virtual void CalcValue(float value) = 0;
    // Computes the period into the temporary result series.
    virtual void Calculate(double start, double end) = 0;
    // How far after a changed source value the results it enters may lie, in days: a result that
    // reads a window of earlier values changes with every value in its window.
    virtual double ReachBackDays() const { return 0; }

    // Makes the temporary result series once; it stores raw values. While it lives it claims the
    // sensor's temporary table, so no editor works on the sensor during the update.
    void PrepareResultSeries();
    TStagingSeries* ResultSeries() const { return result.get(); }
    // Stores the temporary series into the sensor's own series when something was computed into
    // it; false when the store was cancelled.
    bool StoreResult();

    QString Id() const { return Station + QLatin1Char('/') + Params.Nr; }

    // Brings a source that is itself a virtual sensor up to date before it is read; the update
    // that made this object sets it.
    std::function<void(const QString& stationFolder, const QString& station, const QString& sensor,
                       TSsParameter& sourceParams)>
        UpdateVirtualSource;

    float ResultValue = 0;
    std::uint16_t ResultFlags = 0;
    std::int32_t Interval = 0; // tenths of a second; 0 aperiodic
    QString StationFolder;
    QString WorkspaceFolder;
    int Workspace = 0;
    QString Station;
    TSsParameter Params;
    double ComputeFrom = 0;
    double RangeStart = 0;
    double RangeEnd = 0;
    double OwnLastValidTime = 0;
    bool SomethingComputed = false; // rows wait in the result series
    double LastDayStored = 0;       // the last day this object wrote into the store; 0 none
    IVSProgress* Progress = nullptr;
    std::array<TVirtualSource, 6> Sources; // index 0 is input 1

protected:
    // Opens source slot n (1-based) of the definition; false with station/sensor in error.
    bool OpenSource(int n, QString& error);
    // The range the open sources cover: every source shifted back by its offset (with offsets
    // set), limited by lock times and ComputeFrom. A sensor that reads no source covers its own
    // stored data and the days up to now.
    void CoverOpenSources(bool withOffsets);
    // The value of an open source at time e (already shifted), by its kind; flags carry 0x1000
    // when there is none.
    double ReadSource(int n, double e, std::uint16_t& flags);

    // The loop every kind but time correction runs: the stamps of the periodic grid, or those of
    // source 1 (shifted back by stampOffset) for an aperiodic sensor. step computes ResultValue
    // and ResultFlags at a stamp (position in its day from 1, tenths since the previous stamp),
    // or gives false to stop the computation there. Stamps after the available range end get 0
    // with 0x3000. Progress and cancelling at every day change. The results go straight into the
    // sensor's store through the day writer, day by day as they are computed, so the days
    // computed before a cancel, a stop or an error stay stored (as far as the writer committed
    // them before an error); the update's marks stay, so the next update computes them again.
    using TStep = std::function<bool(double stamp, int position, std::int32_t deltaTenths)>;
    void ComputeSteps(double start, double end, double stampOffset, const TStep& step);
    // RoundToMilliseconds(t); for the stamp ComputeSteps is at without rounding it again.
    double RoundedStamp(double t) const { return t == stamp ? roundedStamp : RoundToMilliseconds(t); }
    // DayNumber and TenthIndex of RoundedStamp(t); for the stamp ComputeSteps is at without
    // working them out again.
    void StampDayAndTenth(double t, std::int32_t& day, std::int32_t& tenth) const
    {
        if (t != stamp) [[unlikely]] {
            OffStampDayAndTenth(t, day, tenth);
            return;
        }
        day = stampDay;
        tenth = stampTenth;
    }
    // Progress at a new day; false when the user cancelled.
    bool NextDay(double stamp, double start, double span);
    bool Cancelled() const;

    std::unique_ptr<TBinSensorData> ownSeries;

private:
    void ComputeAndStoreSteps(double start, double end, double stampOffset, const TStep& step);
    // One result of ComputeSteps, to the store.
    void StoreStep(std::uint16_t flags, double t, double value);

    // The stamp ComputeSteps is at, and it rounded to milliseconds.
    void SetStamp(double t, double rounded);
    // The next stamp of the periodic grid, interval tenths after the current one and rounded
    // already: its day and tenth follow from the current ones.
    void StepStamp(double next, std::int32_t interval)
    {
        // Stamps rounded to milliseconds on the tenth grid step by whole tenths; times before the
        // calendar's day 0 (whose tenths count backwards) and 0 (outside the calendar) do not.
        if (!(roundedStamp > 0 && next > roundedStamp)) [[unlikely]] {
            SetStamp(next, next);
            return;
        }
        stamp = roundedStamp = next;
        stampMilliseconds += qint64(interval) * 100;
        stampTenth += interval;
        while (stampTenth >= TenthsPerDay) {
            stampTenth -= TenthsPerDay;
            ++stampDay;
        }
    }
    // DayOfTimeStamp(t); for the rounded stamp off midnight, its day number.
    double StorageDayOfStamp(double t) const
    {
        return t == roundedStamp && stampTenth != 0 ? stampDay : DayOfTimeStamp(t);
    }
    static void OffStampDayAndTenth(double t, std::int32_t& day, std::int32_t& tenth);
    void NoteStored(const TDayWriterResult& written);
    // RoundToMilliseconds(stamp + interval tenths) for the periodic grid's next stamp.
    double NextGridStamp(std::int32_t interval) const;

    std::unique_ptr<TStagingSeries> result;
    // Open while ComputeSteps stores; it stores on a thread of its own while the steps compute.
    std::unique_ptr<TStoreWriterThread> resultWriter;
    double stamp = 0;
    double roundedStamp = 0;
    std::int32_t stampDay = 0;   // DayNumber(roundedStamp)
    std::int32_t stampTenth = 0; // TenthIndex(roundedStamp)
    qint64 stampMilliseconds = 0; // roundedStamp in whole milliseconds
};

// "Tdb" + sensor number + ".db": the temporary series of a running editor or update.
QString TemporarySeriesFile(const QString& sensor);
