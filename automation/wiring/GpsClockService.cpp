/*
 * Passes the GPS job's port on to the global SyncClockFromGps and returns its answer unchanged,
 * through one static service object.
 */
#include "automation/wiring/GpsClockService.h"

#include "automation/jobs/JobServices.h"
#include "comm/gps/GpsClock.h"

namespace {

class TGpsClockService : public IGpsClockService {
public:
    bool SyncClockFromGps(int port) override { return ::SyncClockFromGps(port); }
};

}  // namespace

void RegisterGpsClockService(bool active)
{
    static TGpsClockService service;
    TService<IGpsClockService>::Register(active ? &service : nullptr);
}
