/*
 * Recomputes a graph window's virtual sensor over a span of days in a thread of its own: the
 * sensor's parameters are read, a virtual sensor is built from them, and the update thread takes
 * it over. StartRecompute returns once the thread is started, and done follows at its end. False
 * means that no thread was started and done will not be called.
 */
#include "app/wiring/GraphRecompute.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationParams.h"
#include "graph/window/GraphRecompute.h"
#include "intake/virtual/VSUpdate.h"
#include "intake/virtual/VirtualSensorFactory.h"

#include <exception>

namespace {

class TGraphRecompute : public IGraphRecomputeService {
public:
    bool StartRecompute(const TGraphRecomputeRequest& request, std::function<void()> done) override
    {
        std::unique_ptr<TVirtualSensor> sensor;
        try {
            TSsParameter p;
            if (!ReadSensorParams(nullptr, request.StationDir, request.Sensor, request.Workspace, p)) {
                ShowMessage(LangText1(161, request.Station + QLatin1Char('/') + request.Sensor));
                return false;
            }
            sensor = CreateVirtualSensor(p, request.Workspace, nullptr, request.Station,
                                         WorkspaceFolder(request.Workspace));
        } catch (const std::exception& error) {
            ShowMessage(QString::fromLocal8Bit(error.what()));
            return false;
        }
        // No sensor and no exception: the call ends without a message of its own.
        if (!sensor)
            return false;
        // Without a parent: a window closed meanwhile must not end a running update.
        auto* thread = new TVSUpdateThread(std::move(sensor), request.FromDay, request.ToDay, false,
                                           TService<IVSUpdateView>::Get());
        // The thread object is the context and belongs to the thread that created it, so done runs
        // there through the event loop and not in the worker. It is called untested, so it must
        // not be empty. Connecting before start keeps a very short run from finishing unnoticed.
        QObject::connect(thread, &QThread::finished, thread, [thread, done = std::move(done)] {
            done();
            thread->deleteLater();
        });
        thread->start();
        return true;
    }
};

} // namespace

void RegisterGraphRecompute()
{
    static TGraphRecompute service;
    GraphRecomputeService::Register(&service);
}
