/*
 * Turns the raw integer of a value item into a stored value with flags, then judges that value
 * against the sensor's limits. ApplyValueRules works in a fixed order: scale, reference offset,
 * error or conversion, status bits. CheckPlausibility is a separate step for values whose flags
 * are still 0. Both are free of state, so the caller supplies the previous value for the step
 * check.
 */
#include "intake/raw/RawValueRules.h"

#include "core/series/SensorDataStore.h"
#include "intake/raw/RawItems.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::uint16_t ImplausibleMark = 0x000B;
constexpr double LargestSingle = 3.4e38;
constexpr int StatusNoValue = 65530;

// Values and the largest step are decimals held in single precision: a step equal to the limit
// in decimals may come out above it by the rounding of the two values, which is no real excess.
bool StepExceeds(float value, float previous, float largestStep)
{
    // Stepping from 20.0 to 20.1 with limit 0.1 comes out about 0.0000004 too large, well inside
    // the allowance of about 0.000005, and passes.
    const double step = std::fabs(double(value) - double(previous));
    const double rounding = (std::fabs(double(value)) + std::fabs(double(previous)) + double(largestStep)) *
                            double(std::numeric_limits<float>::epsilon());
    return step - double(largestStep) > rounding;
}

} // namespace

bool ApplyValueRules(const TValueRules& rules, int raw, int status, TRuledValue& out)
{
    out = TRuledValue();
    // Raw 1234 with two decimals (Scale 100) becomes 12.34.
    out.Value = float(raw) / rules.Scale;
    if (rules.AddReference)
        out.Value = float(out.Value + rules.ReferenceOffset);
    if (!rules.StatusSensor) {
        // A logger error skips the conversion: its number goes into the low 12 flag bits and the
        // value becomes 0.
        if (IsLoggerError(raw)) {
            out.Flags = std::uint16_t((LoggerErrorNumber(raw) & 0x0FFF) | vfNoValue | vfNotForStatistics);
            out.Value = 0;
            out.LoggerError = true;
        } else if (rules.RawConversion) {
            // Computed in double so that an overflow is noticed before narrowing to float; out is
            // then only partly filled.
            const double converted = double(rules.Factor) * out.Value + double(rules.Offset);
            if (!std::isfinite(converted) || std::fabs(converted) > LargestSingle)
                return false;
            out.Value = float(converted);
        }
    } else if (raw == StatusNoValue) {
        out.Flags = vfNoValueAtTime;
    }
    if (rules.StatusIncluded) {
        if (rules.StatusInQualityBits) {
            // Status 0xA5 gives 0x0A00 here, and its set bit 0 can add the statistics flag below.
            out.Flags |= std::uint16_t(((status >> 4) & 0x0F) << 8);
            if (rules.StatusBit0NotForStatistics && (status & 1))
                out.Flags |= vfNotForStatistics;
        } else {
            out.Flags |= std::uint16_t(status & 0xFF);
        }
    }
    return true;
}

int CheckPlausibility(const TPlausibilityLimits& limits, float value, const float* previous,
                      std::uint16_t& flags, double& excess, double& limit)
{
    excess = value;
    // A value equal to a limit passes. Limits come before the step, so a value that breaks both is
    // reported for its limit only.
    if (value > limits.Max || value < limits.Min) {
        flags = std::uint16_t((flags & 0xFFF0) | vfNotForStatistics | ImplausibleMark);
        limit = value > limits.Max ? limits.Max : limits.Min;
        return value > limits.Max ? 1227 : 1228;
    }
    if (previous && StepExceeds(value, *previous, limits.Step)) {
        flags = std::uint16_t((flags & 0xFFF0) | ImplausibleMark);
        excess = std::fabs(value - *previous);
        limit = limits.Step;
        return 1229;
    }
    return 0;
}
