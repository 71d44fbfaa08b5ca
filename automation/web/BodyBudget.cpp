#include "automation/web/BodyBudget.h"

bool TBodyBudget::Take(int64_t bytes)
{
    int64_t now = held;
    do {
        if (bytes > limit - now)
            return false;
    } while (!held.compare_exchange_weak(now, now + bytes));
    return true;
}

TBodyShare::~TBodyShare()
{
    if (budget)
        budget->Give(bytes);
}

bool TBodyShare::Take(TBodyBudget& from, int64_t count)
{
    if (!from.Take(count))
        return false;
    budget = &from;
    bytes = count;
    return true;
}
