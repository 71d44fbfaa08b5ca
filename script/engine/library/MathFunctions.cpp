/*
 * Computes the mathematics functions of the script language and registers them under their script
 * names. A one-argument function takes its value through Arg, works in extended precision and
 * returns through Checked or CheckedInteger, while its domain is tested first, so that a bad
 * argument raises a chosen fault instead of yielding NaN or infinity. Functions of two arguments
 * read them by name, and those names must match the parameter lists in RegisterAll. The wrapper
 * chosen in the using list decides whether a call with a constant argument may be folded.
 */
#include "script/engine/library/MathFunctions.h"

#include "script/engine/base/FloatFaults.h"
#include "script/engine/base/VariantOps.h"
#include "script/engine/library/LibraryFunctions.h"

#include <cmath>
#include <mutex>

// Arguments are widened to extended precision and every Float result passes CheckedFloat, so a
// result beyond the double range is an overflow even where the extended value is finite.

namespace {

using Extended = long double;

constexpr Extended PiExtended = 3.14159265358979323846264338327950288L;

Extended Arg(const TVariant& value)
{
    return value.ToFloat();
}

TVariant Checked(Extended value)
{
    return CheckedFloat(value);
}

// The argument of a logarithm: 0 is a division by zero, a negative number an invalid operation.
Extended LogArgument(Extended v)
{
    if (v < 0) {
        RaiseFloatFault(TFloatFault::InvalidOperation);
    }
    if (v == 0) {
        RaiseFloatFault(TFloatFault::DivisionByZero);
    }
    return v;
}

// ---- one-argument functions

TVariant SinValue(const TVariant& a)
{
    return Checked(std::sin(Arg(a)));
}

// With h = e^a / 2, the term 0.25 / h equals e^-a / 2, so one exponential serves both halves of
// the formula. For a = 0, h is 0.5 and 0.5 - 0.5 gives 0.
TVariant SinhValue(const TVariant& a)
{
    const Extended h = std::exp(Arg(a)) / 2;
    return Checked(h - 0.25L / h);
}

TVariant CosValue(const TVariant& a)
{
    return Checked(std::cos(Arg(a)));
}

// Uses the same two halves as SinhValue but adds them: for a = 0 the result is 0.5 + 0.5 = 1.
TVariant CoshValue(const TVariant& a)
{
    const Extended h = std::exp(Arg(a)) / 2;
    return Checked(h + 0.25L / h);
}

TVariant TanValue(const TVariant& a)
{
    return Checked(std::tan(Arg(a)));
}

TVariant TanhValue(const TVariant& a)
{
    // Past this limit the square of e^v would leave the extended range and the quotient below
    // would become infinity by infinity, which is NaN. The result is already 1 or -1 to full
    // precision there.
    constexpr Extended limit = 5678.22249441322L;
    const Extended v = Arg(a);
    if (v > limit) {
        return 1.0;
    }
    if (v < -limit) {
        return -1.0;
    }
    // x2 is e^(2v), which turns the hyperbolic tangent into a single quotient; v = 0 gives (1 - 1)
    // / (1 + 1) = 0.
    const Extended x2 = std::exp(v) * std::exp(v);
    return Checked((x2 - 1) / (x2 + 1));
}

// √(1 − v²), an invalid operation outside −1..1.
Extended Cosine(Extended v)
{
    const Extended square = 1 - v * v;
    // NaN compares false with everything, so it needs its own test; square < 0 alone would let it
    // through to the root.
    if (std::isnan(square) || square < 0) {
        RaiseFloatFault(TFloatFault::InvalidOperation);
    }
    return std::sqrt(square);
}

// Taking the angle from sine and cosine avoids a division, so the ends of the range work too: v =
// 1 gives atan2(1, 0), which is π/2.
TVariant ArcSinValue(const TVariant& v)
{
    return Checked(std::atan2(Arg(v), Cosine(Arg(v))));
}

TVariant ArcSinhValue(const TVariant& value)
{
    const Extended v = Arg(value);
    if (v == 0) {
        return 0.0;
    }
    // The work is done on the absolute value and copysign puts the sign back, because the function
    // is odd.
    const Extended x = std::fabs(v);
    // Above 1e10 the 1 under the root no longer matters and ln(2x) is enough. Below it, log1p
    // keeps the digits of a small x that adding 1 first would lose. For x = 0.75 the root is 1.25,
    // so the argument is 0.75 + 0.5625 / 2.25 = 1 and the result is ln 2.
    const Extended result =
        x > 1e10L ? std::log(2.0L) + std::log(x) : std::log1p(x + x * x / (std::sqrt(x * x + 1) + 1));
    return Checked(std::copysign(result, v));
}

// The arguments of atan2 are swapped against ArcSinValue, which gives angles from 0 to π: v = -1
// gives atan2(0, -1) = π.
TVariant ArcCosValue(const TVariant& v)
{
    return Checked(std::atan2(Cosine(Arg(v)), Arg(v)));
}

TVariant ArcCoshValue(const TVariant& value)
{
    const Extended v = Arg(value);
    // Arguments below 1 also give 0 here and raise no fault.
    if (v <= 1) {
        return 0.0;
    }
    // The product (v - 1) * (v + 1) keeps more digits near 1 than v * v - 1 would. For v = 1.25
    // the root is 0.75 and the result is ln 2.
    return Checked(v > 1e10L ? std::log(2.0L) + std::log(v) : std::log(v + std::sqrt((v - 1) * (v + 1))));
}

TVariant ArcTanValue(const TVariant& v)
{
    return Checked(std::atan(Arg(v)));
}

TVariant ArcTanhValue(const TVariant& value)
{
    const Extended v = Arg(value);
    if (v == 0) {
        return 0.0;
    }
    const Extended x = std::fabs(v);
    if (x >= 1) {
        // ±1.1e4932 in extended precision, beyond every double
        RaiseFloatFault(TFloatFault::Overflow);
    }
    // This is half of ln((1 + x) / (1 - x)), rewritten for log1p so that small x stays exact. For
    // x = 0.5 the quotient is 2 and the result is ln(3) / 2, about 0.549. The test above keeps 1 -
    // x from being zero or negative.
    return Checked(std::copysign(0.5L * std::log1p(2 * x / (1 - x)), v));
}

TVariant AbsValue(const TVariant& v)
{
    return Checked(std::fabs(Arg(v)));
}

TVariant ExpValue(const TVariant& v)
{
    return Checked(std::exp(Arg(v)));
}

// LogArgument runs before the logarithm, so 0 and negative numbers raise their faults here;
// Log2Value and Log10Value work the same way.
TVariant LnValue(const TVariant& v)
{
    return Checked(std::log(LogArgument(Arg(v))));
}

TVariant Log2Value(const TVariant& v)
{
    return Checked(std::log2(LogArgument(Arg(v))));
}

TVariant Log10Value(const TVariant& v)
{
    return Checked(std::log10(LogArgument(Arg(v))));
}

TVariant SqrtValue(const TVariant& value)
{
    const Extended v = Arg(value);
    if (v < 0) {
        RaiseFloatFault(TFloatFault::InvalidOperation);
    }
    return Checked(std::sqrt(v));
}

TVariant SqrValue(const TVariant& v)
{
    return Checked(Arg(v) * Arg(v));
}

// Cuts towards zero rather than down: -2.7 gives -2.
TVariant IntValue(const TVariant& v)
{
    return Checked(std::trunc(Arg(v)));
}

// The fraction keeps the sign of the argument: -2.75 gives -0.75, so Int plus Frac gives the
// argument back.
TVariant FracValue(const TVariant& v)
{
    return Checked(Arg(v) - std::trunc(Arg(v)));
}

TVariant DegToRadValue(const TVariant& a)
{
    return Checked(Arg(a) * 0.017453292519943295769L);
}

TVariant RadToDegValue(const TVariant& a)
{
    return Checked(Arg(a) * 57.295779513082320877L);
}

TVariant PiValue()
{
    return static_cast<double>(PiExtended);
}

// ---- Integer results: the whole number as 64 bits (beyond them an invalid operation), of which
// the Integer keeps the low 32 bits like the language's other Integer arithmetic

TVariant CheckedInteger(Extended whole)
{
    constexpr Extended Limit = 9223372036854775808.0L; // 2^63
    // The range is half open because -2^63 fits into 64 bits and 2^63 does not. The test has to
    // come before the cast, which is undefined in C++ for NaN and for values out of range.
    if (std::isnan(whole) || whole < -Limit || whole >= Limit) {
        RaiseFloatFault(TFloatFault::InvalidOperation);
    }
    return WrapToInteger(static_cast<std::int64_t>(whole));
}

TVariant TruncValue(const TVariant& v)
{
    return CheckedInteger(std::trunc(Arg(v)));
}

// 2.5 gives 2 and 3.5 gives 4.
TVariant RoundValue(const TVariant& v)
{
    // the default rounding mode sends a tie to the even neighbour
    return CheckedInteger(std::nearbyint(Arg(v)));
}

// ---- two arguments

// base^n for a whole n by repeated squaring.
Extended WholePower(Extended base, Extended exponent)
{
    // The cast relies on PowerOf, which passes only whole exponents of at most 2147483647 in size.
    auto bits = static_cast<std::uint32_t>(std::fabs(exponent));
    Extended result = 1;
    Extended square = base;
    // Each pass handles one bit of the exponent, while square runs through base, base^2, base^4
    // and so on. For 2^5 the bits are 101: result takes 2, skips 4 and takes 16, giving 32.
    while (bits != 0) {
        if ((bits & 1U) != 0) {
            result *= square;
        }
        square *= square;
        bits >>= 1U;
    }
    // A negative exponent is computed as a positive one and inverted at the end: 2^-3 is 1 / 8. A
    // result of zero, as from base 0, has no inverse.
    if (exponent < 0) {
        if (result == 0) {
            RaiseFloatFault(TFloatFault::DivisionByZero);
        }
        return 1 / result;
    }
    return result;
}

// The order of the cases matters. Exponent 0 comes first, so 0^0 is 1. Whole exponents come before
// the test for a negative base, so (-2)^3 is -8, while (-8)^0.5 is an invalid operation.
Extended PowerOf(Extended base, Extended exponent)
{
    if (exponent == 0) {
        return 1;
    }
    if (base == 0 && exponent > 0) {
        return 0;
    }
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= 2147483647) {
        return WholePower(base, exponent);
    }
    if (base < 0) {
        RaiseFloatFault(TFloatFault::InvalidOperation);
    }
    if (base == 0) {
        RaiseFloatFault(TFloatFault::DivisionByZero);
    }
    // The tests above leave only positive bases for the logarithm: 4^0.5 is exp(0.5 * ln 4) = 2.
    return std::exp(exponent * std::log(base));
}

void PowerBody(TProgramInfo& info)
{
    info.SetResult(Checked(PowerOf(Arg(info.ReadVar("base")), Arg(info.ReadVar("exponent")))));
}

// Divides two base-2 logarithms: n = 2 and x = 8 give 3 / 1 = 3. x is checked before n, so its
// fault is raised when both are bad.
void LogNBody(TProgramInfo& info)
{
    const Extended base = Arg(info.ReadVar("n"));
    const Extended x = Arg(info.ReadVar("x"));
    const Extended numerator = std::log2(LogArgument(x));
    const Extended denominator = std::log2(LogArgument(base));
    // The logarithm of base 1 is 0. With x = 1 this would be 0 / 0, an invalid operation; any
    // other x makes it a division by zero.
    if (denominator == 0) {
        RaiseFloatFault(numerator == 0 ? TFloatFault::InvalidOperation : TFloatFault::DivisionByZero);
    }
    info.SetResult(Checked(numerator / denominator));
}

// Picks one of the two doubles as it is, so no extended arithmetic is needed. When the comparison
// is false, as with NaN, v2 is the result; MinBody behaves alike.
void MaxBody(TProgramInfo& info)
{
    const double v1 = info.ReadVar("v1").ToFloat();
    const double v2 = info.ReadVar("v2").ToFloat();
    info.SetResult(v1 > v2 ? v1 : v2);
}

void MinBody(TProgramInfo& info)
{
    const double v1 = info.ReadVar("v1").ToFloat();
    const double v2 = info.ReadVar("v2").ToFloat();
    info.SetResult(v1 < v2 ? v1 : v2);
}

using TSinFunc = TPureFunc<&SinValue>;
using TSinhFunc = TPureFunc<&SinhValue>;
using TCosFunc = TPureFunc<&CosValue>;
using TCoshFunc = TPureFunc<&CoshValue>;
using TTanFunc = TPureFunc<&TanValue>;
using TTanhFunc = TPureFunc<&TanhValue>;
using TArcSinFunc = TPureFunc<&ArcSinValue>;
using TArcSinhFunc = TPureFunc<&ArcSinhValue>;
using TArcCosFunc = TPureFunc<&ArcCosValue>;
using TArcCoshFunc = TPureFunc<&ArcCoshValue>;
using TArcTanFunc = TPureFunc<&ArcTanValue>;
using TArcTanhFunc = TPureFunc<&ArcTanhValue>;
using TAbsFunc = TPureFunc<&AbsValue>;
using TExpFunc = TPureFunc<&ExpValue>;
using TLnFunc = TPureFunc<&LnValue>;
using TLog2Func = TPureFunc<&Log2Value>;
using TLog10Func = TPureFunc<&Log10Value>;
using TLogNFunc = TBodyFunc<&LogNBody>;
using TSqrtFunc = TPureFunc<&SqrtValue>;
using TSqrFunc = TPureFunc<&SqrValue>;
using TIntFunc = TPureFunc<&IntValue>;
using TFracFunc = TPureFunc<&FracValue>;
using TTruncFunc = TValueFunc<&TruncValue>;
using TRoundFunc = TValueFunc<&RoundValue>;
using TPowerFunc = TBodyFunc<&PowerBody>;
using TDegToRadFunc = TPureFunc<&DegToRadValue>;
using TRadToDegFunc = TPureFunc<&RadToDegValue>;
using TMaxFunc = TBodyFunc<&MaxBody>;
using TMinFunc = TBodyFunc<&MinBody>;
using TPiFunc = TNullaryFunc<&PiValue>;

// Parameter lists hold name and type in turn. The names given to LogN, Power, Max and Min are the
// ones their bodies read, so both places must change together.
void RegisterAll()
{
    const QStringList a = {"a", "Float"};
    const QStringList v = {"v", "Float"};
    const QString fl = QStringLiteral("Float");
    RegisterLibraryFunction<TSinFunc>("Sin", a, fl);
    RegisterLibraryFunction<TSinhFunc>("Sinh", a, fl);
    RegisterLibraryFunction<TCosFunc>("Cos", a, fl);
    RegisterLibraryFunction<TCoshFunc>("Cosh", a, fl);
    RegisterLibraryFunction<TTanFunc>("Tan", a, fl);
    RegisterLibraryFunction<TTanhFunc>("Tanh", a, fl);
    RegisterLibraryFunction<TArcSinFunc>("ArcSin", v, fl);
    RegisterLibraryFunction<TArcSinhFunc>("ArcSinh", v, fl);
    RegisterLibraryFunction<TArcCosFunc>("ArcCos", v, fl);
    RegisterLibraryFunction<TArcCoshFunc>("ArcCosh", v, fl);
    RegisterLibraryFunction<TArcTanFunc>("ArcTan", v, fl);
    RegisterLibraryFunction<TArcTanhFunc>("ArcTanh", v, fl);
    RegisterLibraryFunction<TAbsFunc>("Abs", v, fl);
    RegisterLibraryFunction<TExpFunc>("Exp", v, fl);
    RegisterLibraryFunction<TLnFunc>("Ln", v, fl);
    RegisterLibraryFunction<TLog2Func>("Log2", v, fl);
    RegisterLibraryFunction<TLog10Func>("Log10", v, fl);
    RegisterLibraryFunction<TLogNFunc>("LogN", {"n", "Float", "x", "Float"}, fl);
    RegisterLibraryFunction<TSqrtFunc>("Sqrt", v, fl);
    RegisterLibraryFunction<TSqrFunc>("Sqr", v, fl);
    RegisterLibraryFunction<TIntFunc>("Int", v, fl);
    RegisterLibraryFunction<TFracFunc>("Frac", v, fl);
    RegisterLibraryFunction<TTruncFunc>("Trunc", v, "Integer");
    RegisterLibraryFunction<TRoundFunc>("Round", v, "Integer");
    RegisterLibraryFunction<TPowerFunc>("Power", {"base", "Float", "exponent", "Float"}, fl);
    RegisterLibraryFunction<TDegToRadFunc>("DegToRad", a, fl);
    RegisterLibraryFunction<TRadToDegFunc>("RadToDeg", a, fl);
    RegisterLibraryFunction<TMaxFunc>("Max", {"v1", "Float", "v2", "Float"}, fl);
    RegisterLibraryFunction<TMinFunc>("Min", {"v1", "Float", "v2", "Float"}, fl);
    RegisterLibraryFunction<TPiFunc>("Pi", {}, fl);
}

} // namespace

void RegisterMathFunctions()
{
    // Concurrent callers wait in call_once until the first one has finished, so none returns with
    // the family half registered.
    static std::once_flag registered;
    std::call_once(registered, RegisterAll);
}
