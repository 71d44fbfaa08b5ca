#pragma once

// One run of an automatic-polling configuration: reads the configuration and its run state,
// decides at the start which entries are due and claims the serial port, and after the work
// decides between the next regular time and a redial after the pause. Knows nothing of the job
// scheduler: the job hands in its force bits, stop request and one-off range and takes back the
// next run time, so the run can be driven alone in tests.

#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/link/KomOwner.h"
#include "comm/polling/AzaConfig.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TAzaRunObj : public IKomOwner {
public:
    // Opens the port of path pathNumber for the owner code; the default reads the path and opens
    // the connection object's port.
    using TPortOpener = std::function<bool(TKomObj& kom, int pathNumber, int ownerCode)>;
    // Called with the run texts whenever they change (the job shows them in its window).
    using TStatusListener = std::function<void(const TKomRuntimeText&)>;
    // The system's new-value road (workspace, station, sensor, value, time, instantaneous).
    using TNewValueSink =
        std::function<void(int, const QString&, const QString&, float, double, bool)>;

    explicit TAzaRunObj(int workspace);
    ~TAzaRunObj() override;

    void SetPortOpener(TPortOpener opener) { portOpener = std::move(opener); }
    void SetStatusListener(TStatusListener listener) { statusListener = std::move(listener); }
    void SetNewValueSink(TNewValueSink sink) { newValueSink = std::move(sink); }
    // A one-off run over whole days (from the list window): no redial, this range is read.
    void SetOneOffRange(TDateTime from, TDateTime to)
    {
        oneOffFrom = from;
        oneOffTo = to;
    }
    bool HasOneOffRange() const { return oneOffFrom > 0; }
    TDateTime OneOffFrom() const { return oneOffFrom; }
    TDateTime OneOffTo() const { return oneOffTo; }

    // Reads configuration n; with reset the run state starts afresh and is saved. Raises
    // EDatabaseError when the configuration table cannot be read.
    void Init(int number, bool reset);
    // -1 when entries are due and the port is claimed (the worker is to run); otherwise the
    // time to call again.
    TDateTime StartRun(int forceBits);
    struct TFinishResult {
        TDateTime NextRun = 0;
        bool RedialPending = false;
    };
    // After the work phase; oneOffRun: a run over a date range, which never redials.
    TFinishResult FinishRun(bool stopRequested, bool oneOffRun);
    TDateTime NextRunTime();
    // -1 header row; 0 <= k < entries: entry k; k > 999: header and every entry.
    void SaveState(int k);
    void AppendProtocol(int printer, const QString& text);
    void ShowStatus();

    int Number() const { return number; }
    TAZAObj& Config() { return config; }
    const TAZAObj& Config() const { return config; }
    TKomObj& Kom() { return *kom; }
    std::atomic<bool>& StopRequest() { return stopRequest; }

    // IKomOwner
    QString StatusText() const override;
    void SetStatusText(const QString& text) override;
    const std::atomic<bool>* CancelFlag() const override { return &stopRequest; }
    void PortMessage(const QString& text) override;
    void LogStoredData(int entry, int kind, const QString& result, double dateTo, double dateFrom, double readTo,
                       double readFrom) override;
    void LogCurrentValue(int entry, const QString& valueText, double value, double time,
                         bool instantaneous) override;
    void SetRunText(QString TKomRuntimeText::*field, const QString& text);
    void SetLimitStatus(bool active);

private:
    void SetRunStatus(const QString& text);
    int StillDueBits() const;

    int number = -1;
    TAZAObj config;
    std::unique_ptr<TKomObj> kom;
    std::atomic<bool> stopRequest{false};
    mutable std::mutex textLock;  // the worker and the user-interface thread both touch the texts
    TPortOpener portOpener;
    TStatusListener statusListener;
    TNewValueSink newValueSink;
    TDateTime oneOffFrom = 0;
    TDateTime oneOffTo = 0;
};

// Pieces of the protocol lines (fixed widths so the columns line up in the file).
QString AzaTimePrefix(TDateTime now);
QString AzaStationSensorText(const QString& station, const QString& sensor);
QString AzaNamesText(const QString& stationName, const QString& sensorName);
QString AzaStationLabel(const QString& station, const QString& stationName);
// The detailed protocol of stored data: the values of the raw text from notBefore up to now, ten
// to a line, each line beginning with the day of its first value.
QString AzaDetailedValues(const QByteArray& raw, TDateTime notBefore, TDateTime now);
// The protocol printer of an entry: its number when it prints, else 0.
int AzaEntryPrinter(const TAZAEntry& entry);

// Owner code under which a polling run of configuration n claims its port.
constexpr int AzaOwnerCode(int number)
{
    return ComPortPollingBase + number;
}
