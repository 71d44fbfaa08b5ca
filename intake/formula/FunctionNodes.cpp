/*
 * Evaluates the function calls of a formula, numeric ones in TMathExpression and text ones in
 * TStringExpression. A name becomes a code by its place in a name table; the constructor then
 * checks number and types of the arguments, and the evaluating methods switch on the code and rely
 * on that check. Reading a node reads its argument nodes afresh, so nothing is cached. Names from
 * VALPOS on read the parameter set, and SUM and INTEGRATE go through it to the series service.
 * Unusable numbers raise EMathError, unfitting arguments and undecodable texts EExpression.
 */
#include "intake/formula/FunctionNodes.h"

#include "core/base/DateHelpers.h"
#include "core/base/FormelParaSet.h"
#include "intake/formula/FormulaSeries.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A name's index is its TMathFunction value, so both lists must keep the same order: two names
// swapped here alone would still compile and evaluate the wrong function. A surplus name does not
// compile, but a forgotten one leaves a null pointer in the last entry.
constexpr std::array<const char*, mfCount> MathNames = {
    "TRUNC",    "ROUND", "ABS",       "FACT",    "COTAN",     "ARCSIN",   "ARCCOS",   "ARCTAN",
    "COS",      "EXP",   "FRAC",      "INT",     "LN",        "LOG10",    "PI",       "SIN",
    "SQR",      "SQRT",  "POWER",     "MIN",     "MAX",       "EXTROUND", "RANDOM",   "DEGTORAD",
    "RADTODEG", "DAY",   "MONTH",     "YEAR",    "DOW",       "DOY",      "VALPOS",   "X1",
    "X2",       "X3",    "X4",        "X5",      "X6",        "Y",        "Y0",       "X0",
    "YDATE",    "YTIME", "YDATETIME", "COUNTER", "DELTATIME", "SUM",      "INTEGRATE"};

constexpr std::array<const char*, sfCount> StringNames = {"UPPER",  "LOWER", "COPY", "POS",
                                                          "LENGTH", "DATE",  "TIME"};

// The comparison is exact, so the name must come in upper case; a lower-case one gives -1 like an
// unknown name.
template <size_t N> int CodeOf(const std::array<const char*, N>& names, const QString& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i);
    return -1;
}

[[noreturn]] void InvalidParameter(const char* name)
{
    throw EExpression(QStringLiteral("Invalid parameter to %1").arg(QLatin1String(name)));
}

bool IsNumber(const TFunction& f, int index)
{
    return f.Argument(index)->ExprType() != etString;
}

bool IsIntegerLike(const TFunction& f, int index)
{
    const TExprType t = f.Argument(index)->ExprType();
    return t == etInteger || t == etBoolean;
}

bool MathArgumentsFit(TMathFunction code, const TFunction& f)
{
    const int n = f.ArgumentCount();
    switch (code) {
    case mfPi:
    case mfRandom:
        return true;
    case mfPower:
    case mfMin:
    case mfMax:
    case mfExtRound:
        return n == 2 && IsNumber(f, 0) && IsNumber(f, 1);
    case mfSum:
        return n == 2 && f.Argument(0)->ExprType() == etInteger && f.Argument(1)->ExprType() == etInteger;
    case mfIntegrate:
        return n == 3 && f.Argument(0)->ExprType() == etInteger && f.Argument(1)->ExprType() == etInteger &&
               f.Argument(2)->ExprType() == etString;
    default:
        if (code >= mfValPos)
            return true; // the values of the parameter set take no arguments and ignore any
        return n == 1 && IsNumber(f, 0);
    }
}

// Fixes the result type of the node. ABS, MIN and MAX are not listed although they can return
// integers: their type is float, and AsInteger gives them an integer path of its own.
bool IsIntegerFunction(TMathFunction code)
{
    switch (code) {
    case mfTrunc:
    case mfRound:
    case mfDay:
    case mfMonth:
    case mfYear:
    case mfDow:
    case mfDoy:
    case mfValPos:
    case mfYDate:
    case mfYTime:
    case mfCounter:
    case mfDeltaTime:
        return true;
    default:
        return false;
    }
}

std::int32_t ToInt32(long double value)
{
    // Checked before the cast, because converting a value outside the target range is undefined.
    // 2147483647 passes, 2147483648 raises, -2147483648 is still allowed.
    if (std::isnan(value) || value >= 2147483648.0L || value < -2147483648.0L)
        throw EMathError("Invalid floating point operation");
    return std::int32_t(value);
}

// Halves to the even neighbour, whatever the rounding mode of the thread.
long double RoundHalfEven(long double x)
{
    // floor keeps diff between 0 and 1 for negative values too: -2.5 gives lower -3 and diff 0.5,
    // and as -3 is odd the result is -2. NaN fails both comparisons and comes out as NaN, which
    // ToInt32 refuses.
    const long double lower = std::floor(x);
    const long double diff = x - lower;
    if (diff < 0.5L)
        return lower;
    if (diff > 0.5L)
        return lower + 1;
    return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

// The factorial of n in 32-bit integers that wrap. From 34 on the product holds 32 factors of
// two and is 0; below 1 it is the empty product 1.
std::int32_t Factorial(long double x)
{
    const long double n = std::trunc(x);
    if (std::isnan(n))
        throw EMathError("Invalid floating point operation");
    if (n >= 34)
        return 0;
    if (n < 2)
        return 1;
    // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. 13! is
    // 6227020800; less 2^32, 1932053504 remains.
    std::uint32_t product = 1;
    for (int i = 2; i <= int(n); ++i)
        product *= std::uint32_t(i);
    return std::int32_t(product);
}

double Log(double x)
{
    if (x <= 0)
        throw EMathError("Invalid floating point operation");
    return std::log(x);
}

// The argument of a date function: a date-time of the years 1 to 9999.
double DateArgument(double x)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(x > -693594 && x < 2958466))
        throw EMathError("Invalid argument to date encode");
    return x;
}

// 1 Sunday .. 7 Saturday; day 0 (30 December 1899) was a Saturday.
int DayOfWeek(double date)
{
    const long long day = (long long)std::trunc(date);
    // % keeps the sign of a negative day, hence the second modulo: day 0 gives -1, then 6, then 7
    // for Saturday; day 1 gives 0 and so 1 for Sunday.
    return int(((day - 1) % 7 + 7) % 7) + 1;
}

// Changes a to z alone, so umlauts stay as they are and the length is kept; QString::toUpper would
// turn ß into SS.
QString AsciiUpper(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return text;
}

QString AsciiLower(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return text;
}

bool ReadNumberAt(const QString& text, int position, int length, int& value)
{
    return TryStrToInt(text.mid(position - 1, length), value);
}

} // namespace

int MathFunctionCode(const QString& name)
{
    return CodeOf(MathNames, name);
}

int StringFunctionCode(const QString& name)
{
    return CodeOf(StringNames, name);
}

bool DecodeDateString(const QString& text, double& date)
{
    int year = 0, month = 0, day = 0;
    return ReadNumberAt(text, 1, 4, year) && ReadNumberAt(text, 5, 2, month) &&
           ReadNumberAt(text, 7, 2, day) && TryEncodeDate(year, month, day, date);
}

// Seconds are optional: hhmm leaves them at 0, but from a fifth character on they must be
// readable. 123045 is 45045 seconds, about 0.52135 of a day. On false, time is untouched.
bool DecodeTimeString(const QString& text, double& time)
{
    int hour = 0, minute = 0, second = 0;
    if (!ReadNumberAt(text, 1, 2, hour) || !ReadNumberAt(text, 3, 2, minute))
        return false;
    if (text.size() >= 5 && !ReadNumberAt(text, 5, 2, second))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    time = (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

// ---- TMathExpression

TMathExpression::TMathExpression(TMathFunction code, std::unique_ptr<TParameterList> arguments,
                                 TFormelParaSet* params)
    : TFunction(std::move(arguments)), code(code), type(IsIntegerFunction(code) ? etInteger : etFloat)
{
    Params = params;
    if (!MathArgumentsFit(code, *this))
        InvalidParameter(MathNames[code]);
}

// Mode 0 asks about inputs and results, 1 about inputs, 2 about results, and SameEveryStep about
// everything from VALPOS on. RANDOM differs from one reading to the next and so is dependent in
// each mode. What passes these tests is left to the base class.
bool TMathExpression::IsIndependent(int mode) const
{
    if (code == mfRandom || (mode == SameEveryStep && code >= mfValPos))
        return false;
    const bool input = (code >= mfX1 && code <= mfX6) || code == mfX0;
    const bool result = code == mfY || code == mfY0;
    if ((mode == 0 && (input || result)) || (mode == 1 && input) || (mode == 2 && result))
        return false;
    return TFunction::IsIndependent(mode);
}

// A literal window is known before evaluation: SUM(1; 600) reaches back at least 600 tenths, one
// minute. Another expression could yield any length, so it counts as the largest 32-bit number, as
// does a literal that fails to convert.
std::int64_t TMathExpression::ReachBackTenths() const
{
    const std::int64_t inner = TFunction::ReachBackTenths();
    if ((code != mfSum && code != mfIntegrate) || ArgumentCount() < 2)
        return inner;
    const TExpression* window = Argument(1);
    std::int64_t tenths = std::numeric_limits<std::int32_t>::max();
    if (dynamic_cast<const TIntegerLiteral*>(window) || dynamic_cast<const TFloatLiteral*>(window)) {
        try {
            tenths = std::max(window->AsInteger(), 0);
        } catch (const std::exception&) {
        }
    }
    return std::max(inner, tenths);
}

double TMathExpression::AsFloat() const
{
    return type == etInteger ? IntegerValue() : FloatValue();
}

std::int32_t TMathExpression::AsInteger() const
{
    switch (code) {
    // Negated as unsigned because -2147483648 has no positive counterpart: it comes back
    // unchanged, where a signed negation would be undefined.
    case mfAbs: {
        const std::int32_t v = Argument(0)->AsInteger();
        return v < 0 ? std::int32_t(0u - std::uint32_t(v)) : v;
    }
    case mfMin:
    case mfMax: {
        const std::int32_t x = Argument(0)->AsInteger();
        const std::int32_t y = Argument(1)->AsInteger();
        const bool first = code == mfMin ? y > x : !(y > x);
        // The chosen argument is read again for the result.
        return Argument(first ? 0 : 1)->AsInteger();
    }
    default:
        if (type == etInteger)
            return IntegerValue();
        return TExpression::AsInteger();
    }
}

// Meant for the codes that IsIntegerFunction lists. The default stands for DELTATIME, so a new
// integer function without a case here would return that value.
std::int32_t TMathExpression::IntegerValue() const
{
    switch (code) {
    case mfTrunc:
        return ToInt32(std::trunc((long double)X(0)));
    case mfRound:
        return ToInt32(RoundHalfEven(X(0)));
    case mfDay:
        return DayPartOf(DateArgument(X(0)));
    case mfMonth:
        return MonthPartOf(DateArgument(X(0)));
    case mfYear:
        return YearPartOf(DateArgument(X(0)));
    case mfDow:
        return DayOfWeek(DateArgument(X(0)));
    case mfDoy:
        return DayOfYearOf(DateArgument(X(0)));
    // Params is read unchecked from here on: the parser knows these names just when there is a
    // parameter set.
    case mfValPos:
        return Params->VALPOS;
    case mfYDate:
        return Params->YDATE;
    case mfYTime:
        return Params->YTIME;
    case mfCounter:
        return Params->COUNTER;
    default:
        return Params->DELTATIME;
    }
}

double TMathExpression::FloatValue() const
{
    switch (code) {
    case mfAbs:
        return std::fabs(X(0));
    case mfFact:
        return Factorial(X(0));
    case mfCotan: {
        const double t = std::tan(X(0));
        if (t == 0)
            throw EMathError("Floating point division by zero");
        return CheckedFloat(1 / t);
    }
    case mfArcSin:
        return CheckedFloat(std::asin(X(0)));
    case mfArcCos:
        return CheckedFloat(std::acos(X(0)));
    case mfArcTan:
        return std::atan(X(0));
    case mfCos:
        return CheckedFloat(std::cos(X(0)));
    case mfExp:
        return CheckedFloat(std::exp(X(0)));
    case mfFrac: {
        const double x = X(0);
        return x - std::trunc(x);
    }
    case mfInt:
        return std::trunc(X(0));
    case mfLn:
        return Log(X(0));
    case mfLog10:
        return Log(X(0)) / std::numbers::ln10;
    case mfPi:
        return std::numbers::pi;
    case mfSin:
        return CheckedFloat(std::sin(X(0)));
    case mfSqr: {
        const double x = X(0);
        return CheckedFloat(x * x);
    }
    case mfSqrt: {
        const double x = X(0);
        if (x < 0)
            throw EMathError("Invalid floating point operation");
        return std::sqrt(x);
    }
    // Computed as exp(y * ln x) in long double, so the base must be above zero even for a whole
    // exponent; SQR takes negative values.
    case mfPower: {
        const double x = X(0);
        const double y = X(1);
        if (x <= 0)
            throw EMathError("Invalid floating point operation");
        return CheckedFloat(double(std::exp((long double)y * std::log((long double)x))));
    }
    case mfMin:
    case mfMax: {
        const double x = X(0);
        const double y = X(1);
        const bool first = code == mfMin ? y > x : !(y > x);
        return X(first ? 0 : 1);
    }
    // The second argument is the number of decimals, its own fraction dropped. EXTROUND(0.125; 2)
    // becomes 12.5, rounds to the even 12 and returns 0.12.
    case mfExtRound: {
        const double x = X(0);
        const float f = float(std::pow(10.0L, std::trunc((long double)X(1))));
        return CheckedFloat(double(RoundHalfEven((long double)x * f) / f));
    }
    case mfRandom:
        return QRandomGenerator::global()->generateDouble();
    case mfDegToRad:
        return CheckedFloat(X(0) * std::numbers::pi / 180);
    case mfRadToDeg:
        return CheckedFloat(X(0) * 180 / std::numbers::pi);
    case mfX1:
    case mfX2:
    case mfX3:
    case mfX4:
    case mfX5:
    case mfX6:
        // X1 is entry 0 and X6 entry 5, which relies on the six codes being adjacent.
        return Params->X[code - mfX1];
    case mfY:
        return Params->Y;
    case mfY0:
        return Params->Y0;
    case mfX0:
        return Params->X0;
    case mfYDateTime:
        return Params->YDATETIME;
    case mfSum:
    case mfIntegrate:
        return SeriesValue();
    default:
        return IntegerValue();
    }
}

// The missing service or sensor is found at evaluation, not in the constructor, so a formula with
// SUM or INTEGRATE still compiles without them.
double TMathExpression::SeriesValue() const
{
    IFormulaSeriesService* service = TService<IFormulaSeriesService>::Get();
    if (!service || !Params || !Params->Sensor)
        InvalidParameter(MathNames[code]);
    const int input = Argument(0)->AsInteger();
    const int tenths = Argument(1)->AsInteger();
    if (code == mfSum)
        return service->FormulaSum(*Params->Sensor, input, tenths);
    const QString unit = AsciiUpper(Argument(2)->AsString());
    // A text other than MIN or HOUR, in whichever case, means seconds. One hour of the constant
    // value 2 is 7200 value-seconds, which HOUR brings down to 2.
    const int unitSeconds = unit == QLatin1String("MIN") ? 60 : unit == QLatin1String("HOUR") ? 3600 : 1;
    return service->FormulaIntegrate(*Params->Sensor, input, tenths, unitSeconds);
}

// ---- TStringExpression

TStringExpression::TStringExpression(TStringFunction code, std::unique_ptr<TParameterList> arguments)
    : TFunction(std::move(arguments)), code(code)
{
    const int n = ArgumentCount();
    bool fits = false;
    switch (code) {
    case sfUpper:
    case sfLower:
    case sfLength:
        fits = n == 1;
        break;
    case sfCopy:
        fits = n == 3 && IsIntegerLike(*this, 1) && IsIntegerLike(*this, 2);
        break;
    case sfPos:
        fits = n == 2;
        break;
    default:
        fits = n == 1 && Argument(0)->ExprType() == etString;
        break;
    }
    if (!fits)
        InvalidParameter(StringNames[code]);
}

QString TStringExpression::AsString() const
{
    switch (code) {
    case sfUpper:
        return AsciiUpper(Argument(0)->AsString());
    case sfLower:
        return AsciiLower(Argument(0)->AsString());
    // A position below 1 becomes 1 without shortening count: position 0 with count 2 gives the
    // first two characters. A count below 0 must be caught, because mid() takes a negative length
    // as the whole rest.
    case sfCopy: {
        const QString s = Argument(0)->AsString();
        const std::int32_t position = std::max<std::int32_t>(Argument(1)->AsInteger(), 1);
        const std::int32_t count = Argument(2)->AsInteger();
        if (count <= 0 || position > s.size())
            return QString();
        return s.mid(position - 1, count);
    }
    default:
        return TExpression::AsString();
    }
}

std::int32_t TStringExpression::AsInteger() const
{
    switch (code) {
    // indexOf gives -1 for no match, so adding 1 makes that 0 and the first character 1. It finds
    // an empty text at 0, which would count as position 1, hence the separate 0.
    case sfPos: {
        const QString sub = Argument(0)->AsString();
        const QString text = Argument(1)->AsString();
        return sub.isEmpty() ? 0 : std::int32_t(text.indexOf(sub) + 1);
    }
    case sfLength:
        return std::int32_t(Argument(0)->AsString().size());
    case sfDate: {
        double date = 0;
        if (!DecodeDateString(Argument(0)->AsString(), date))
            throw EExpression(QStringLiteral("Argument to DATE not a valid datestring"));
        return std::int32_t(std::lround(date));
    }
    // The result is in tenths of a second since midnight: 0001 is one minute and gives 600. lround
    // absorbs the error of the day fraction, where a cast could drop to 599.
    case sfTime: {
        double time = 0;
        if (!DecodeTimeString(Argument(0)->AsString(), time))
            throw EExpression(QStringLiteral("Argument to TIME not a valid timestring"));
        return std::int32_t(std::lround(RoundToMilliseconds(time) * TenthsPerDay));
    }
    default:
        return TExpression::AsInteger();
    }
}
