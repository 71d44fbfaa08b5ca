/*
 * Keeps the byte accounts under one mutex. A share asks Take only for its growth and hands its
 * whole amount back through Give, so the entries per address add up to held.
 */
#include "automation/web/BodyBudget.h"

#include <algorithm>

TBodyBudget::TBodyBudget(const TBodyBudgetLimits& given) : limits(given)
{
    limits.SmallReserve = std::min(limits.SmallReserve, limits.Total / 2);
}

bool TBodyBudget::Take(uint32_t address, int64_t bytes, bool small)
{
    std::lock_guard guard(lock);
    int64_t& ofAddress = heldByAddress[address];
    // With Total 100 and SmallReserve 20, large bodies stop at 80 held and small ones at 100.
    const int64_t room = small ? limits.Total : limits.Total - limits.SmallReserve;
    if (bytes > limits.PerAddress - ofAddress || bytes > room - held) {
        // The lookup above created a zero entry; a refused address must not leave it behind.
        if (ofAddress == 0)
            heldByAddress.erase(address);
        return false;
    }
    ofAddress += bytes;
    held += bytes;
    return true;
}

void TBodyBudget::Give(uint32_t address, int64_t bytes)
{
    std::lock_guard guard(lock);
    held -= bytes;
    if (const auto found = heldByAddress.find(address); found != heldByAddress.end() && (found->second -= bytes) <= 0)
        heldByAddress.erase(found);
}

int64_t TBodyBudget::Held() const
{
    std::lock_guard guard(lock);
    return held;
}

void TBodyShare::Open(TBodyBudget& from, uint32_t peerAddress, int64_t announced)
{
    // What is held must go back to the old budget and address before both are replaced.
    Release();
    budget = &from;
    address = peerAddress;
    small = from.IsSmall(announced);
}

bool TBodyShare::GrowTo(int64_t total)
{
    if (!budget || total <= bytes)
        return true;
    if (!budget->Take(address, total - bytes, small))
        return false;
    bytes = total;
    return true;
}

void TBodyShare::Release()
{
    if (budget && bytes > 0)
        budget->Give(address, bytes);
    bytes = 0;
}
