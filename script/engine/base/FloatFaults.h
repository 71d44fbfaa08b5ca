#pragma once

#include <cmath>

// Floating-point faults are errors in scripts, never special values: an invalid operation, a
// division by zero and an overflow raise EVariantError with the texts scripts know; an underflow
// passes as 0 or the nearest tiny double.
enum class TFloatFault { InvalidOperation, DivisionByZero, Overflow };

[[noreturn]] void RaiseFloatFault(TFloatFault fault);

// A computed double: NaN is an invalid operation, an infinity an overflow.
inline double CheckedFloat(double value)
{
    if (!std::isfinite(value)) {
        RaiseFloatFault(std::isnan(value) ? TFloatFault::InvalidOperation : TFloatFault::Overflow);
    }
    return value;
}

// A computed value as a double: NaN is an invalid operation, a value beyond the double range
// (also a finite extended one) an overflow.
inline double CheckedFloat(long double value)
{
    return CheckedFloat(static_cast<double>(value));
}
