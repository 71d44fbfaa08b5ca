/*
 * Claims a serial port for an owner, taking it from an alarm job that is merely waiting.
 * ClaimComPort looks up the holder, asks FreeComPortFromAlarmJob to clear it and enters the new
 * owner, all under ComPortLock.
 */
#include "comm/link/ComPortClaims.h"

#include "comm/link/ComPortOwners.h"
#include "comm/link/KomOwner.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"

namespace {

constexpr int AlarmJobSuspendedText = 5354;

} // namespace

bool FreeComPortFromAlarmJob(int port, int job)
{
    IAlarmJobService* jobs = TService<IAlarmJobService>::Get();
    // Without an alarm job service the job counts as vanished and its claim is cleared.
    const auto state = jobs ? jobs->AlarmJobState(job) : IAlarmJobService::TState::NotFound;
    switch (state) {
    case IAlarmJobService::TState::Waiting:
        jobs->CloseAlarmLink(job);
        jobs->SetAlarmJobStatus(job, LangText(AlarmJobSuspendedText) + QString::number(port));
        return true;
    case IAlarmJobService::TState::Busy:
        return false;
    case IAlarmJobService::TState::NotFound:
        // Only the vanished job's own claim is cleared; a port claimed by anyone else meanwhile stays theirs.
        ReleaseComPortOf(port, ComPortAlarmBase + job);
        return true;
    }
    return false;
}

bool ClaimComPort(int port, std::int32_t owner)
{
    if (!IsValidComPort(port))
        return false;
    // ComPortOwner and SetComPortOwner lock ComPortLock again on this thread, so it must be a
    // recursive mutex.
    std::lock_guard lock(ComPortLock);
    std::int32_t holder = ComPortOwner(port);
    // Owner 2007 is alarm job 7. The table is read again because a true result alone does not
    // prove that the entry was cleared.
    if (IsAlarmJobOwner(holder) && FreeComPortFromAlarmJob(port, holder - ComPortAlarmBase) &&
        ComPortOwner(port) == ComPortFree)
        holder = ComPortFree;
    if (holder != ComPortFree)
        return false;
    return SetComPortOwner(port, owner);
}

namespace {

class TComPortClaimService : public IComPortClaimService {
public:
    bool ClaimComPort(int port, int owner) override { return ::ClaimComPort(port, owner); }
    void ReleaseComPort(int port, int owner) override
    {
        std::lock_guard lock(ComPortLock);
        ReleaseComPortOf(port, owner);
    }
};

} // namespace

void RegisterComPortClaimService(bool on)
{
    static TComPortClaimService service;
    TService<IComPortClaimService>::Register(on ? &service : nullptr);
}
