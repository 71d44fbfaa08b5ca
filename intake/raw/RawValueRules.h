#pragma once

// The rules that turn a value item's fields into a stored value and its flags (scale, reference
// offset, logger error values, raw conversion, status bits), and the plausibility check of a
// sensor's limits and largest step.

#include <cstdint>

struct TValueRules {
    float Scale = 1;                    // 10 ^ decimals
    bool AddReference = false;          // station type "920" with a reference offset
    double ReferenceOffset = 0;
    bool StatusSensor = false;          // status sensors keep error values as values
    bool RawConversion = false;         // factor * value + offset
    float Factor = 1;
    float Offset = 0;
    bool StatusIncluded = false;
    bool StatusInQualityBits = false;   // station type "022": the status' upper bits go to bits 8-11
    bool StatusBit0NotForStatistics = false; // "022" with both low bits of the sensor's status mode
};

struct TRuledValue {
    float Value = 0;
    std::uint16_t Flags = 0;
    bool LoggerError = false;
};

// False when the raw conversion leaves the range of the store's single-precision values.
bool ApplyValueRules(const TValueRules& rules, int raw, int status, TRuledValue& out);

struct TPlausibilityLimits {
    float Max = 0;
    float Min = 0;
    float Step = 0; // largest step between two values of a day
};

// Checks a value with flags 0: above the upper or below the lower limit it gets 0x200B, a step
// from previous (when given) larger than the largest one 0x000B. Returns the text id of the rule
// broken (1227 upper, 1228 lower, 1229 step) or 0; excess is what broke it (value or step).
int CheckPlausibility(const TPlausibilityLimits& limits, float value, const float* previous, std::uint16_t& flags,
                      double& excess, double& limit);
