#pragma once

// Bringing a virtual sensor's stored series up to date. An update opens the sources, recomputes
// the periods that its SVX table marks (a row with SOURCE "0" asks for the whole range),
// extends the series to the data the sources hold now, storing each day as it is computed, and
// only at its end removes the marks it handled and marks the virtual sensors that use this one.
// A cancelled or failed update leaves its marks, so the next update does the work again; the
// days it computed before may already be stored (time correction stores only at the end). A
// full recomputation that stopped also marks what it left as a range of its own, so a series is
// never left half in the current and half in an earlier definition when the next update's user
// declines the whole recomputation.
//
// Two updates of one sensor never run at once: a lock file beside the series guards the whole
// update, across threads and programs. A definition that reaches itself through its sources is
// reported, naming the cycle, and not computed.

#include "core/base/ServiceRegistry.h"
#include "intake/virtual/VirtualSensor.h"

#include <QObject>
#include <QThread>
#include <memory>
#include <optional>

class IVSProgress;

// What an update shows the user: the program's windows register one (TService<IVSUpdateView>).
// Called in the update's own thread; an implementation hands the calls on to the user-interface
// thread and waits for them, so that thread must stay free to serve them.
class IVSUpdateView {
public:
    virtual ~IVSUpdateView() = default;
    // Makes and shows the progress window for the sensor; null when there is none.
    virtual IVSProgress* ShowProgress(const QString& station, const QString& sensor) = 0;
    virtual void ReleaseProgress(IVSProgress* progress) = 0;
    // "Virtual Sensor ~ is marked invalid" / "Do you wish to recalculate the whole database?"
    virtual bool ConfirmFullRecompute(const QString& sensorId) = 0;
};

enum class TVSUpdateOutcome {
    Stored,        // the update ran to its end (nothing may have been due)
    SourcesFailed, // a source could not be opened (message 416 shown)
    Cancelled,     // the user cancelled; nothing stored, the marks kept
    Failed,        // an error ended it; nothing stored, the marks kept
    Busy           // another update of the sensor did not end in time
};

class TVSUpdateRun {
public:
    // start and end both 0 ask for the automatic range (the marks and new data); otherwise the
    // whole days from start to end are computed. silent confirms a full recomputation without
    // asking. view may be null: no window, and with nobody to ask a full recomputation goes ahead.
    TVSUpdateRun(std::unique_ptr<TVirtualSensor> sensor, double start, double end, bool silent,
                 IVSUpdateView* view = nullptr);
    ~TVSUpdateRun();

    TVSUpdateOutcome Execute();

    // How long an update waits for another update of the same sensor.
    int LockWaitMilliseconds = 10 * 60 * 1000;

private:
    struct TRange {
        double Start = 0;
        double End = 0;
        QString Source;
    };

    TVSUpdateOutcome Run();
    // Computes the whole days from..to that this update has not computed yet; false when the user
    // cancelled.
    bool ComputePeriod(double from, double to);
    std::vector<std::pair<double, double>> NotYetComputed(double from, double to) const;
    bool RecomputeInvalidRanges(const std::vector<TRange>& rows);
    // A full recomputation that did not end leaves the days it stored computed with the current
    // definition and those after them with the earlier one. The rest becomes a range of its own,
    // so the next update finishes it even when its user declines the whole recomputation, and
    // the sensors computed from this one are marked for the days that changed.
    void KeepUnfinishedRecompute(bool cancelled);
    bool ExtendToNewData();
    std::vector<TRange> ReadInvalidRanges(bool& readable);
    void RemoveHandledRanges(const std::vector<TRange>& rows);
    void EnsureProgress();

    std::unique_ptr<TVirtualSensor> sensor;
    double start;
    double end;
    bool silent;
    IVSUpdateView* view;
    IVSProgress* progress = nullptr;
    std::vector<std::pair<double, double>> computedPeriods;
    std::vector<TRange> marks; // the SVX rows this update read
    std::optional<std::pair<double, double>> fullRecompute; // confirmed for this update
};

// Runs an update with the automatic range for the sensor of the record, as a nested update of a
// source does and as EnsureVirtualSensorCurrent does: a temporary series left behind by an
// ended editor is removed first; a held one (an editor at work) leaves the sensor as it is.
// Raises ECircularVirtualSensor from a nested update.
TVSUpdateOutcome UpdateVirtualSensorNow(const QString& workspaceFolder, const QString& station,
                                        const QString& sensor, const TSsParameter& params, int workspace,
                                        bool silent, IVSUpdateView* view = nullptr);

// The worker thread of an update started from a window: it runs one update and reports its end.
class TVSUpdateThread : public QThread {
    Q_OBJECT
public:
    TVSUpdateThread(std::unique_ptr<TVirtualSensor> sensor, double start, double end, bool silent,
                    IVSUpdateView* view, QObject* parent = nullptr);
    TVSUpdateOutcome Outcome() const { return outcome; }

signals:
    // The stored series of the sensor is current (or as current as the update could make it).
    void UpdateDone(const QString& stationFolder, const QString& sensor, int outcome);

protected:
    void run() override;

private:
    QString stationFolder;
    QString sensorNumber;
    TVSUpdateRun update;
    TVSUpdateOutcome outcome = TVSUpdateOutcome::Failed;
};
