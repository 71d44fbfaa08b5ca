/*
 * Turns each floating-point fault kind into an EVariantError with its own text.
 */
#include "script/engine/base/FloatFaults.h"

#include "script/engine/base/Variant.h"

void RaiseFloatFault(TFloatFault fault)
{
    switch (fault) {
    case TFloatFault::InvalidOperation:
        throw EVariantError("Invalid floating point operation");
    case TFloatFault::DivisionByZero:
        throw EVariantError("Floating point division by zero");
    // Leaves the switch for the final throw, so no path returns.
    case TFloatFault::Overflow:
        break;
    }
    throw EVariantError("Floating point overflow");
}
