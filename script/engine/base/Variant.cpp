/*
 * Holds the out-of-line part of TVariant: conversions between kinds, exact equality and the kind
 * names. The inline ToInt, ToFloat and ToBool answer for a value of their own kind and come here
 * for the others. Conversions switch on the tag to choose the field of the raw union to read, and
 * a value that does not fit ends in an EVariantError naming the source and target kinds.
 * Unassigned converts to 0, an empty text or False.
 */
#include "script/engine/base/Variant.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void ThrowConversion(TVarKind from, TVarKind to)
{
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(VarKindName(from), VarKindName(to))
                            .toStdString());
}

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// kind passed in serves only the error text.
std::int32_t RoundToInt(double value, TVarKind from)
{
    const double rounded = std::nearbyint(value);
    // Tested before the cast, which is undefined for a value out of range. The negated form also
    // catches NaN, for which both comparisons are false.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        ThrowConversion(from, TVarKind::Integer);
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace

QString VarKindName(TVarKind kind)
{
    switch (kind) {
    case TVarKind::Unassigned:
        return QStringLiteral("Empty");
    case TVarKind::Integer:
        return QStringLiteral("Integer");
    case TVarKind::Float:
        return QStringLiteral("Double");
    case TVarKind::String:
        return QStringLiteral("String");
    case TVarKind::Boolean:
        return QStringLiteral("Boolean");
    case TVarKind::Date:
        return QStringLiteral("Date");
    }
    return {};
}

// Sets the tag by hand, because the double constructor would make a Float. 1.25 days stands for 31
// December 1899, 06:00.
TVariant TVariant::FromDate(double days)
{
    TVariant v;
    v.Tag = TVarKind::Date;
    v.Raw.Float = days;
    return v;
}

// Kinds are not converted, so Integer 1 differs from Float 1.0. Doubles compare as numbers, so a
// NaN does not even equal itself; texts compare with letter case.
bool TVariant::operator==(const TVariant& other) const
{
    if (Tag != other.Tag) {
        return false;
    }
    switch (Tag) {
    case TVarKind::Unassigned:
        return true;
    case TVarKind::Integer:
        return Raw.Int == other.Raw.Int;
    case TVarKind::Float:
    case TVarKind::Date:
        return Raw.Float == other.Raw.Float;
    case TVarKind::Boolean:
        return Raw.Bool == other.Raw.Bool;
    case TVarKind::String:
        return Text() == other.Text();
    }
    return false;
}

// Goes by kind alone: a Boolean or the text "12" is not numeric, though both convert to a number.
bool TVariant::IsNumeric() const
{
    const TVarKind k = Kind();
    return k == TVarKind::Integer || k == TVarKind::Float || k == TVarKind::Date;
}

std::int32_t TVariant::ConvertToInt() const
{
    switch (Kind()) {
    case TVarKind::Unassigned:
        return 0;
    case TVarKind::Integer:
        return Raw.Int;
    case TVarKind::Float:
        return RoundToInt(Raw.Float, TVarKind::Float);
    case TVarKind::Date:
        return RoundToInt(Raw.Float, TVarKind::Date);
    case TVarKind::Boolean:
        // True is stored as 1 but counts as -1 in numbers.
        return Raw.Bool ? -1 : 0;
    case TVarKind::String: {
        bool ok = false;
        const QString text = Text().trimmed();
        const int n = text.toInt(&ok);
        if (ok) {
            return n;
        }
        // Reached by texts that are no plain 32-bit integer: "2.5" is rounded to 2 and "1e3" gives
        // 1000, while "3000000000" parses here but fails the range check in RoundToInt.
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            ThrowConversion(TVarKind::String, TVarKind::Integer);
        }
        return RoundToInt(d, TVarKind::String);
    }
    }
    return 0;
}

double TVariant::ConvertToFloat() const
{
    switch (Kind()) {
    case TVarKind::Unassigned:
        return 0;
    case TVarKind::Integer:
        return Raw.Int;
    case TVarKind::Float:
        return Raw.Float;
    case TVarKind::Date:
        return Raw.Float;
    case TVarKind::Boolean:
        return Raw.Bool ? -1 : 0;
    case TVarKind::String: {
        bool ok = false;
        const double d = Text().trimmed().toDouble(&ok);
        // Qt takes "nan" and "inf", which no script text stands for.
        if (!ok || !std::isfinite(d)) {
            ThrowConversion(TVarKind::String, TVarKind::Float);
        }
        return d;
    }
    }
    return 0;
}

QString TVariant::ToString() const
{
    switch (Kind()) {
    case TVarKind::Unassigned:
        return {};
    case TVarKind::Integer:
        return QString::number(Raw.Int);
    case TVarKind::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. From
        // 1e+15 upwards the exponent form is used.
        return QString::number(Raw.Float, 'g', 15);
    case TVarKind::Date:
        // A date prints as its day number, not as a calendar date.
        return QString::number(Raw.Float, 'g', 15);
    case TVarKind::Boolean:
        return Raw.Bool ? QStringLiteral("True") : QStringLiteral("False");
    case TVarKind::String:
        return Text();
    }
    return {};
}

bool TVariant::ConvertToBool() const
{
    switch (Kind()) {
    case TVarKind::Boolean:
        return Raw.Bool;
    case TVarKind::String: {
        const QString text = Text().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        // Other texts must be numbers: "0" is false and "-1" true, while "yes" raises a conversion
        // error that names Double as the target.
        return ToFloat() != 0;
    }
    default:
        return ToFloat() != 0;
    }
}
