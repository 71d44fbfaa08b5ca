/*
 * Puts virtual sensors behind service interfaces: one service updates a sensor's stored series and
 * returns a reader of it, the other computes a single live value from one input.
 * RegisterVirtualSensorServices has to run before either is looked up.
 */
#include "intake/virtual/VirtualSensorServices.h"

#include "core/base/MessageService.h"
#include "core/series/NewValueServices.h"
#include "core/base/StationNumbers.h"
#include "core/series/ValueReaders.h"
#include "intake/virtual/FormelSensor.h"
#include "intake/virtual/VSUpdate.h"
#include "intake/virtual/VirtualSensorFactory.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Runs work in a helper thread while this thread keeps serving events, so that an update started
// from the user-interface thread can still hand its windows and questions to it.
void RunServingEvents(const std::function<void()>& work)
{
    // The work may refer to the caller's local variables, so this returns only when the thread has
    // ended. Each failed wait of 400 ms is followed by at most about 100 ms of event handling.
    std::unique_ptr<QThread> helper(QThread::create(work));
    helper->start();
    while (!helper->wait(QDeadlineTimer(400)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

class TVirtualSensorUpdateService : public IVirtualSensorUpdateService {
public:
    std::unique_ptr<TBinSensorData> EnsureVirtualSensorCurrent(const QString& workspaceFolder,
                                                               const QString& station, const QString& sensor,
                                                               TSsParameter& p, int workspace) override
    {
        if (p.VirtualType <= 0)
            return nullptr;
        IVSUpdateView* view = TService<IVSUpdateView>::Get();
        auto work = [&] {
            // Caught inside the work, because an exception leaving the helper thread would end the
            // program.
            try {
                UpdateVirtualSensorNow(workspaceFolder, station, sensor, p, workspace, false, view);
            } catch (const std::exception& error) {
                LogProgramLine(QStringLiteral("Virtual sensor %1/%2 not updated: %3")
                                   .arg(station, sensor, error.what()));
            }
        };
        QCoreApplication* app = QCoreApplication::instance();
        // Only the user-interface thread with a view needs the helper; other threads do the work
        // directly.
        if (view && app && QThread::currentThread() == app->thread())
            RunServingEvents(work);
        else
            work();
        // The reader is made even after a failed update, so the caller gets the series as it is
        // stored; null means that making the reader failed.
        try {
            QString folder = BuildStationDir(workspaceFolder, station);
            QString stationArg = CheckedStationNumber(station);
            QString sensorArg = CheckedSensorNumber(sensor);
            return TBinSensorData::CreateFromParams(folder, stationArg, sensorArg, p, workspace);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
};

class TLiveVirtualSensorService : public ILiveVirtualSensorService {
public:
    float CalcLiveValue(const TSsParameter& p, int workspace, const QString& station,
                        const QString& workspaceFolder, float input) override
    {
        // A live value needs no reader of the stored series, hence the null.
        std::unique_ptr<TVirtualSensor> sensor =
            CreateVirtualSensor(p, workspace, nullptr, station, workspaceFolder);
        if (!sensor)
            return 0;
        sensor->CalcValue(input);
        return sensor->ResultValue;
    }
};

} // namespace

void RegisterVirtualSensorServices()
{
    // Static, because the registry is given bare pointers that must stay valid after this function
    // returns.
    static TVirtualSensorUpdateService update;
    static TLiveVirtualSensorService live;
    TService<IVirtualSensorUpdateService>::Register(&update);
    TService<ILiveVirtualSensorService>::Register(&live);
    RegisterFormulaSeriesService();
}
