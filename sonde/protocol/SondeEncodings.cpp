#include "sonde/protocol/SondeEncodings.h"

#include "core/db/DatabaseUtils.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace {

constexpr TDateTime UnixEpoch = 25569.0;  // 1970-01-01 in days since 1899-12-30
constexpr int MaxWidth = 64;

template <typename T>
T ValueAs(const QByteArray& value)
{
    T result{};
    std::memcpy(&result, value.leftJustified(SondeValueSize, '\0', true).constData(), sizeof result);
    return result;
}

template <typename T>
void Store(QByteArray& value, T number)
{
    std::memcpy(value.data(), &number, sizeof number);
}

// The checked printf directive of a parsed field for one conversion.
QByteArray PrintfDirective(const TSondeFormat& format, const char* length, char conversion)
{
    QByteArray directive = "%" + format.Flags.toLatin1();
    if (format.Width >= 0)
        directive += QByteArray::number(format.Width);
    if (format.Precision >= 0)
        directive += "." + QByteArray::number(format.Precision);
    return directive + length + conversion;
}

template <typename T>
QString Printf(const QByteArray& directive, T number)
{
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof buffer, directive.constData(), number);
    return QString::fromLatin1(buffer, qBound(0, n, int(sizeof buffer) - 1));
}

QString TimeText(const TSondeFormat& format, const QByteArray& value)
{
    const TDateTime t = SondeTimeToDateTime(ValueAs<std::int32_t>(value));
    if (format.Long)
        return FormatDateUser(t);
    if (format.High)
        return FormatTimeUser(t);
    return FormatDateUser(t) + QLatin1Char(' ') + FormatTimeUser(t);
}

}  // namespace

TDateTime SondeTimeToDateTime(std::int32_t sondeTime) { return UnixEpoch + sondeTime / 86400.0; }

std::int32_t DateTimeToSondeTime(TDateTime t)
{
    const qint64 ms = std::llround((t - UnixEpoch) * double(MSecsPerDay));
    return std::int32_t(qBound<qint64>(qint64(INT32_MIN), ms / 1000, qint64(INT32_MAX)));
}

TSondeFormat ParseSondeFormat(const QString& field)
{
    TSondeFormat format;
    const QString upper = field.toUpper();
    // The first letter found in this order decides, also when a later one is in the field.
    static const std::pair<QLatin1Char, TSondeType> order[] = {
        {QLatin1Char('C'), TSondeType::Char}, {QLatin1Char('F'), TSondeType::Float}, {QLatin1Char('E'), TSondeType::Float},
        {QLatin1Char('I'), TSondeType::Int},  {QLatin1Char('U'), TSondeType::UInt},  {QLatin1Char('X'), TSondeType::Hex},
        {QLatin1Char('S'), TSondeType::Text}, {QLatin1Char('T'), TSondeType::Time}};
    for (const auto& [letter, type] : order)
        if (upper.contains(letter)) {
            format.Type = type;
            format.Letter = type == TSondeType::Float ? (letter == QLatin1Char('F') ? 'f' : (field.contains('E') ? 'E' : 'e'))
                            : type == TSondeType::Int  ? 'd'
                            : type == TSondeType::UInt ? 'u'
                                                       : 'X';
            break;
        }
    format.Long = upper.contains(QLatin1Char('L'));
    format.High = upper.contains(QLatin1Char('H'));
    static const QRegularExpression fieldPattern(QStringLiteral("%([-+ 0]*)(\\d*)(?:\\.(\\d*))?"));
    const QRegularExpressionMatch m = fieldPattern.match(field);
    if (m.hasMatch()) {
        format.Flags = m.captured(1);
        if (!m.captured(2).isEmpty())
            format.Width = qMin(m.captured(2).toInt(), MaxWidth);
        if (m.capturedStart(3) >= 0)
            format.Precision = qMin(m.captured(3).toInt(), MaxWidth);
    }
    return format;
}

QString FormatSondeValue(const QString& field, const QByteArray& value)
{
    const TSondeFormat format = ParseSondeFormat(field);
    switch (format.Type) {
    case TSondeType::Char: return QString(QChar(uchar(value.isEmpty() ? 0 : value[0])));
    case TSondeType::Float:
        return format.Long ? Printf(PrintfDirective(format, "", format.Letter), ValueAs<double>(value))
                           : Printf(PrintfDirective(format, "", format.Letter), double(ValueAs<float>(value)));
    case TSondeType::Int:
        return format.Long ? Printf(PrintfDirective(format, "", 'd'), ValueAs<std::int32_t>(value))
                           : Printf(PrintfDirective(format, "", 'd'), int(ValueAs<std::int8_t>(value)));
    case TSondeType::UInt:
        return format.Long ? Printf(PrintfDirective(format, "", 'u'), ValueAs<std::uint32_t>(value))
                           : Printf(PrintfDirective(format, "", 'u'), unsigned(ValueAs<std::uint8_t>(value)));
    case TSondeType::Hex:
        return format.Long ? Printf(PrintfDirective(format, "", 'X'), ValueAs<std::uint32_t>(value))
                           : Printf(PrintfDirective(format, "", 'X'), unsigned(ValueAs<std::uint8_t>(value)));
    case TSondeType::Text: {
        QByteArray text = value.left(SondeValueSize);
        if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
            text.truncate(zero);
        return QString::fromLatin1(text);
    }
    case TSondeType::Time: return TimeText(format, value);
    case TSondeType::None: break;
    }
    return {};
}

QByteArray EncodeSondeValue(const QString& text, const QString& field)
{
    QByteArray value(SondeValueSize, '\0');
    const TSondeFormat format = ParseSondeFormat(field);
    const auto fail = [&text] { throw EConvertError(QStringLiteral("'%1' is not a valid value").arg(text)); };
    switch (format.Type) {
    case TSondeType::Char: value[0] = text.isEmpty() ? '\0' : char(text.at(0).toLatin1()); break;
    case TSondeType::Float: {
        bool ok = false;
        const double typed = NormalizeDecimalSeparator(text.trimmed(), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            fail();
        // Rounded to the field's precision, as the sonde would show it.
        const double rounded = Printf(PrintfDirective(format, "", format.Letter), typed).trimmed().toDouble(&ok);
        if (format.Long)
            Store(value, ok ? rounded : typed);
        else
            Store(value, float(ok ? rounded : typed));
        break;
    }
    case TSondeType::Int:
    case TSondeType::UInt:
    case TSondeType::Hex: {
        bool ok = false;
        QString digits = text.trimmed();
        qint64 number = 0;
        if (format.Type == TSondeType::Hex) {
            if (digits.startsWith(QLatin1Char('$')))
                digits.remove(0, 1);
            number = digits.toLongLong(&ok, 16);
        } else {
            number = digits.toLongLong(&ok, 10);
        }
        if (!ok || number < INT32_MIN || number > qint64(UINT32_MAX))
            fail();
        if (format.Long)
            Store(value, std::uint32_t(number));
        else
            value[0] = char(number & 0xFF);
        break;
    }
    case TSondeType::Text: {
        const QByteArray bytes = text.toLatin1().left(SondeValueSize);
        std::memcpy(value.data(), bytes.constData(), size_t(bytes.size()));
        break;
    }
    case TSondeType::Time:
    case TSondeType::None: break;
    }
    return value;
}

QByteArray SondeFloatValue(float value)
{
    QByteArray bytes(SondeValueSize, '\0');
    Store(bytes, value);
    return bytes;
}

int SondeFormatDecimals(const QString& field)
{
    const QString text = FormatSondeValue(field, QByteArray(SondeValueSize, '\0')).trimmed();
    qsizetype point = text.indexOf(QLatin1Char(','));
    if (point < 0)
        point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

bool IsParameterOfUnitSystem(int handle, int depthUnit)
{
    const bool variant = (handle >= 18 && handle <= 20) || (handle >= 25 && handle <= 33);
    if (!variant)
        return false;
    if (depthUnit == 0)
        return true;
    // 18..20 run through the variants 1, 2, 3; 25..33 repeat them in threes.
    const int which = handle <= 20 ? handle - 17 : (handle - 25) % 3 + 1;
    return which == depthUnit;
}

QString TrimmedDecimals(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
