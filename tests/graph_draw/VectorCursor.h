/*
 * Serves rows held in a vector through the TSensorData cursor interface. MoveBy, First, Last and
 * Locate all end in Set, which clamps the position and copies that row into CurTime, CurValue and
 * CurFlags. The rows must come in ascending time, because Locate scans forward and FirstTime and
 * LastTime are read from the two ends. Append updates those ends but leaves the cursor where it
 * stands.
 */
#pragma once

// A series cursor over values held in memory, for painter tests that need no store.

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

struct TVectorValue {
    double Time;
    float Value;
    std::uint16_t Flags = 0;
};

class TVectorCursor : public TSensorData {
public:
    explicit TVectorCursor(std::vector<TVectorValue> values) : values(std::move(values))
    {
        if (!this->values.empty()) {
            FirstTime = this->values.front().Time;
            LastTime = this->values.back().Time;
        }
        First();
    }

    // A value after the last, as a live series grows.
    void Append(const TVectorValue& value)
    {
        values.push_back(value);
        FirstTime = values.front().Time;
        LastTime = value.Time;
    }
    void MoveBy(int n) override { Set(position + n); }
    void MoveByDays(int) override { throw std::logic_error("not used"); }
    void First() override { Set(0); }
    void Last() override { Set(int(values.size()) - 1); }
    void FirstOfDay() override { throw std::logic_error("not used"); }
    void LastOfDay() override { throw std::logic_error("not used"); }
    bool Locate(double t) override
    {
        int i = 0;
        while (i < int(values.size()) && TimeBefore(values[size_t(i)].Time, t))
            ++i;
        if (i == int(values.size())) {
            // Set clears AtEnd for a valid row, so the flag has to be raised after the call; the
            // cursor then shows the last row although t lies beyond it.
            Set(i - 1);
            AtEnd = true;
            return false;
        }
        Set(i);
        return SameTime(CurTime, t);
    }
    bool DayExists(double) override { return false; }
    int CountBetween(double, double) override { return 0; }
    double InterpolatedValue(double, std::uint16_t& flags) override
    {
        flags = vfNoValue;
        return 0;
    }
    double TransformValue(double stored, double) override { return stored; }
    double ReTransformValue(double shown, double) override { return shown; }

private:
    void Set(int i)
    {
        AtBegin = i < 0;
        AtEnd = i >= int(values.size());
        position = std::clamp(i, 0, std::max(0, int(values.size()) - 1));
        // Without rows the current fields keep their old contents. AtEnd is forced because Last
        // passes -1, which alone would only raise AtBegin.
        if (values.empty()) {
            AtEnd = true;
            return;
        }
        CurTime = values[size_t(position)].Time;
        CurValue = values[size_t(position)].Value;
        CurFlags = values[size_t(position)].Flags;
    }

    std::vector<TVectorValue> values;
    int position = 0;
};
