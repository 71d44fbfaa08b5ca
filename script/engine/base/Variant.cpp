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

std::int32_t RoundToInt(double value, TVarKind from)
{
    const double rounded = std::nearbyint(value);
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

TVariant TVariant::FromDate(double days)
{
    TVariant v;
    v.Value = TDateValue{days};
    return v;
}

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
        return std::get<std::int32_t>(Value);
    case TVarKind::Float:
        return RoundToInt(std::get<double>(Value), TVarKind::Float);
    case TVarKind::Date:
        return RoundToInt(std::get<TDateValue>(Value).Days, TVarKind::Date);
    case TVarKind::Boolean:
        return std::get<bool>(Value) ? -1 : 0;
    case TVarKind::String: {
        bool ok = false;
        const QString text = std::get<QString>(Value).trimmed();
        const int n = text.toInt(&ok);
        if (ok) {
            return n;
        }
        const double d = text.toDouble(&ok);
        if (!ok) {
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
        return std::get<std::int32_t>(Value);
    case TVarKind::Float:
        return std::get<double>(Value);
    case TVarKind::Date:
        return std::get<TDateValue>(Value).Days;
    case TVarKind::Boolean:
        return std::get<bool>(Value) ? -1 : 0;
    case TVarKind::String: {
        bool ok = false;
        const double d = std::get<QString>(Value).trimmed().toDouble(&ok);
        if (!ok) {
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
        return QString::number(std::get<std::int32_t>(Value));
    case TVarKind::Float:
        return QString::number(std::get<double>(Value), 'g', 15);
    case TVarKind::Date:
        return QString::number(std::get<TDateValue>(Value).Days, 'g', 15);
    case TVarKind::Boolean:
        return std::get<bool>(Value) ? QStringLiteral("True") : QStringLiteral("False");
    case TVarKind::String:
        return std::get<QString>(Value);
    }
    return {};
}

bool TVariant::ConvertToBool() const
{
    switch (Kind()) {
    case TVarKind::Boolean:
        return std::get<bool>(Value);
    case TVarKind::String: {
        const QString text = std::get<QString>(Value).trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        return ToFloat() != 0;
    }
    default:
        return ToFloat() != 0;
    }
}
