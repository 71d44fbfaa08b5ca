#pragma once

// One bound of a walk over a series' values on the time grid of the series store.

#include "core/base/DateHelpers.h"

// TimeAfter(t, bound) for the many times a walk over values compares with one bound: the bound's
// day and tenth are worked out once, and a time's tenth is rounded only within a hair of a half
// tenth from the bound's; anything else (negative times) takes TimeAfter itself.
class TTimeBound {
public:
    explicit TTimeBound(TDateTime bound);
    bool After(TDateTime t) const
    {
        if (t >= dayStart && t < dayEnd) {
            const double fraction = t - dayStart; // as FractionPart(t), exactly
            if (fraction < below)
                return false;
            if (fraction >= above)
                return true;
        } else if (t >= 0 && t < dayLimit) {
            return t >= dayEnd;
        }
        return TimeAfter(t, bound);
    }
    bool NotAfter(TDateTime t) const { return !After(t); }

private:
    TDateTime bound;
    // The bound's day [dayStart, dayEnd), empty for a negative bound; other days of times from 0
    // up to dayLimit compare by their day alone.
    double dayStart = 0;
    double dayEnd = 0;
    double dayLimit = 0;
    // Fractions of the bound's day below which a time is not after it, and from which it is.
    double below = 0;
    double above = 0;
};
