#include "export/batch/SynopReport.h"

#include <QStringList>
#include <cmath>

namespace {

constexpr double KnotsPerMeterPerSecond = 1.944;

// Halves away from zero (std::round), or to even (std::nearbyint in the default mode).
long RoundAway(double value)
{
    return std::lround(value);
}

long RoundEven(double value)
{
    return std::lrint(value);
}

// A reading in tenths, rounded halves to even or away from zero. Readings are stored in single
// precision: 0.35 reads back as 0.34999999 and 0.05 as 0.050000001, so the halves the program
// shows would round the wrong way. They are taken to thousandths first, far below any sensor's
// resolution. -1 (never a group's digits) for a negative value, one far beyond every group's
// digits, or no number.
long Tenths(double value, bool halvesToEven)
{
    if (!(value >= 0 && value < 1e9))
        return -1;
    const long long thousandths = std::llround(value * 1000);
    long long tenths = thousandths / 100;
    const long long rest = thousandths % 100;
    if (rest > 50 || (rest == 50 && (!halvesToEven || tenths % 2 == 1)))
        ++tenths;
    return long(tenths);
}

// The number in exactly digits digits; empty when it does not fit (or is negative).
QString Digits(long value, int digits)
{
    if (value < 0 || value >= std::lround(std::pow(10, digits)))
        return {};
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QString Missing(int length)
{
    return QString(length, u'/');
}

// "<indicator>0TTT" or "<indicator>1TTT" (sign), tenths; "<indicator>////" when missing.
QString SignedTenths(char indicator, const std::optional<double>& value, bool halvesToEven)
{
    if (value) {
        const QString digits = Digits(Tenths(std::fabs(*value), halvesToEven), 3);
        if (!digits.isEmpty())
            return QString(QLatin1Char(indicator)) + QLatin1Char(*value < 0 ? '1' : '0') + digits;
    }
    return QLatin1Char(indicator) + Missing(4);
}

// Tenths of hPa without the thousands digit.
QString PressureGroup(char indicator, const std::optional<double>& pressure)
{
    if (pressure) {
        const QString digits = Digits(Tenths(*pressure, false), 5);
        if (!digits.isEmpty())
            return QLatin1Char(indicator) + digits.mid(1);
    }
    return QLatin1Char(indicator) + Missing(4);
}

// RRR of a precipitation sum: whole mm from 1 mm, "99" and tenths below.
QString PrecipitationAmount(double storedSum)
{
    // Values are stored in single precision: 0.7 mm reads back as 0.69999999, whose tenths
    // would be cut to 6. A thousandth of a millimetre is far below any gauge's resolution.
    const double sum = std::round(storedSum * 1000) / 1000;
    if (sum < 1)
        return QStringLiteral("99") + QString::number(int(std::trunc(sum * 10)));
    const long mm = RoundAway(sum);
    return mm < 989 ? Digits(mm, 3) : QString();
}

QString PrecipitationGroup(const std::optional<double>& sum, char period)
{
    const QString amount = sum ? PrecipitationAmount(*sum) : QString();
    return amount.isEmpty() ? QStringLiteral("6////") : QLatin1Char('6') + amount + QLatin1Char(period);
}

QString WindGroup(const TSynopReadings& r, long& knots)
{
    QString dd = QStringLiteral("//");
    if (r.WindDirection) {
        const QString d = Digits(RoundAway(*r.WindDirection / 10), 2);
        dd = d.isEmpty() ? dd : d;
    }
    QString ff = QStringLiteral("//");
    knots = -1;
    if (r.WindSpeed) {
        knots = RoundEven(*r.WindSpeed * KnotsPerMeterPerSecond);
        ff = knots > 99 ? QStringLiteral("99") : Digits(knots, 2);
        if (ff.isEmpty())
            ff = QStringLiteral("//");
    }
    return QLatin1Char('/') + dd + ff;
}

QString PressureTendency(const TSynopReadings& r)
{
    if (!r.Pressure || !r.Pressure3hAgo)
        return QStringLiteral("5////");
    const long tenths = Tenths(std::fabs(*r.Pressure - *r.Pressure3hAgo), false);
    const QString ppp = Digits(tenths, 3);
    if (ppp.isEmpty())
        return QStringLiteral("5////");
    // The direction comes from the readings, not from the rounded difference: a rise of a few
    // hundredths is still a rise.
    const char a = *r.Pressure > *r.Pressure3hAgo ? '2' : *r.Pressure < *r.Pressure3hAgo ? '7' : '4';
    return QStringLiteral("5") + QLatin1Char(a) + ppp;
}

bool AtHour(double utcTime, int hour)
{
    const double fraction = utcTime - std::floor(utcTime);
    return std::fabs(fraction - hour / 24.0) < 1e-6;
}

} // namespace

float DewPointMagnus(float humidity, float temperature)
{
    const float g = std::log(humidity / 100.0f) + 17.27f * temperature / (237.7f + temperature);
    return 237.7f * g / (17.27f - g);
}

double ReducePressureToSeaLevel(double temperature, double altitude, double pressure)
{
    return pressure * std::exp(9.811 * altitude / (287.05 * (temperature + 273.15 + 0.00325 * altitude)));
}

QString BuildSynopReportLine(const QString& wmoId, double altitude, const TSynopReadings& r)
{
    std::optional<double> dewPoint = r.DewPoint;
    if (!dewPoint && r.Humidity && r.Temperature)
        dewPoint = DewPointMagnus(float(*r.Humidity), float(*r.Temperature));
    std::optional<double> seaLevel = r.SeaLevelPressure;
    if (!seaLevel && r.Pressure && r.Temperature)
        seaLevel = ReducePressureToSeaLevel(*r.Temperature, altitude, *r.Pressure);

    QStringList groups;
    groups << wmoId;
    groups << QLatin1Char(r.Precipitation24h ? '0' : '4') + QStringLiteral("6///");
    long knots = -1;
    groups << WindGroup(r, knots);
    if (knots > 99) {
        const QString fff = Digits(knots, 3);
        groups << QStringLiteral("00") + (fff.isEmpty() ? Missing(3) : fff);
    }
    groups << SignedTenths('1', r.Temperature, true);
    groups << SignedTenths('2', dewPoint, true);
    groups << PressureGroup('3', r.Pressure);
    groups << PressureGroup('4', seaLevel);
    groups << PressureTendency(r);
    if (r.Precipitation24h)
        groups << PrecipitationGroup(r.Precipitation24h, '4');
    groups << QStringLiteral("7////") << QStringLiteral("8////");

    groups << QStringLiteral("333");
    if (AtHour(r.UtcTime, 0))
        groups << SignedTenths('1', r.MaxTemperature24h, false);
    if (AtHour(r.UtcTime, 12))
        groups << SignedTenths('2', r.MinTemperature24h, false);
    if (r.Radiation24h) {
        const QString jPerCm2 = Digits(RoundAway(*r.Radiation24h / 10000), 4);
        groups << QStringLiteral("55508") << QLatin1Char('2') + (jPerCm2.isEmpty() ? Missing(4) : jPerCm2);
    }
    groups << PrecipitationGroup(r.Precipitation3h, '7');
    const QString r24 = r.Precipitation24h ? Digits(Tenths(*r.Precipitation24h, false), 4) : QString();
    groups << QLatin1Char('7') + (r24.isEmpty() ? Missing(4) : r24);
    return groups.join(u' ');
}
