/*
 * Works out what the online monitoring lists, when a sample is due, which depths a profile stops
 * at and how readings and setups become text, flags or stored lines. The free functions share no
 * state and work from their arguments. The profile functions build on RoundToDecimals and
 * Tolerance, so increment, targets and the reached test must be given the same number of decimals
 * to fit together. TStabilityCheck is the part with a memory: Step adds one set of readings to its
 * history, Stable judges each checked parameter on it, and the history is cut back when a
 * parameter has not settled.
 */
#include "sonde/window/SondeMonitoring.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/ValueReaders.h"
#include "sonde/link/SondeFrame.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/TemplateFiles.h"

#include <QSettings>
#include <cmath>

namespace {

// Tells whether a handle belongs in the sorted part of the online list. Handles 1 to 3 are
// variants of one quantity, as are 18 to 20 and each group of three within 25 to 33; a unit option
// of 0 keeps every variant, 1 to 3 just the matching one. With depthUnit 2, for example, 19, 26,
// 29 and 32 stay.
bool ListedByUnits(int handle, int tempUnit, int depthUnit)
{
    // OnlineParameterOrder appends 21, 22, 45, 51 and 52 after the sorted part, so they must be
    // refused here or they would land among the sorted handles. Handle 16 is not added later and
    // so stays off the list.
    static const QList<int> never = {16, 21, 22, 45, 51, 52};
    if (never.contains(handle))
        return false;
    if (handle >= 1 && handle <= 3)
        return tempUnit == 0 || tempUnit == handle;
    for (int variant = 1; variant <= 3; ++variant)
        if (handle == 17 + variant || (handle >= 25 && handle <= 33 && (handle - 25) % 3 + 1 == variant))
            return depthUnit == 0 || depthUnit == variant;
    return true;
}

// Half a unit of the last decimal: depths equal within it are the same depth.
double Tolerance(int decimals) { return 0.5 * std::pow(10.0, -qBound(0, decimals, 6)); }

// A value of the ini file as written: QSettings reads "0,5" as a list of two.
QString IniText(const QSettings& file, const QString& key)
{
    // Joining the list with commas restores the text, so a decimal comma survives until the number
    // is parsed.
    const QVariant value = file.value(key);
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

}  // namespace

bool IsDepthTypeHandle(int handle) { return (handle >= 18 && handle <= 20) || (handle >= 25 && handle <= 33); }

QList<int> OnlineParameterOrder(const QList<int>& sondeHandles, int tempUnit, int depthUnit, int battUnit)
{
    QList<int> order;
    // Inserting at the upper bound keeps the list sorted after each step, which the next binary
    // search relies on.
    for (int handle : sondeHandles)
        if (ListedByUnits(handle, tempUnit, depthUnit) && !order.contains(handle))
            order.insert(std::upper_bound(order.begin(), order.end(), handle), handle);
    // A battUnit of 0 keeps both kinds of battery reading, 1 the voltages and 2 the percentages.
    // These are appended, not inserted, because the list is no longer to be sorted from here on.
    for (int handle : sondeHandles) {
        const bool voltage = (handle == 21 || handle == 22) && (battUnit == 0 || battUnit == 1);
        const bool percent = (handle == 51 || handle == 52) && (battUnit == 0 || battUnit == 2);
        if ((voltage || percent) && !order.contains(handle))
            order << handle;
    }
    if (sondeHandles.contains(45))
        order << 45;
    return order;
}

bool TimeSeriesSampleDue(TDateTime t, int intervalSeconds, TDateTime lastStamp)
{
    // Rounds to the nearest second because a time held as a fraction of a day may fall just short
    // of it. The last half second of a day rounds to 86400, which the remainder turns into second
    // 0.
    const int second = int(std::lround(FractionPart(t) * 86400)) % 86400;
    // The interval is tested first, since a remainder by 0 is undefined. With an interval of 15,
    // seconds 0, 15, 30 and so on are due; DifferentTime keeps a repeated poll with the same stamp
    // from sampling twice.
    return intervalSeconds > 0 && second % intervalSeconds == 0 && DifferentTime(t, lastStamp);
}

double RoundToDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, qBound(0, decimals, 6));
    return std::round(value * scale) / scale;
}

std::optional<double> ParseDepthIncrement(const QString& text, int decimals, QString& error)
{
    double typed = 0;
    if (!TryStrToFloatLocal(text, typed) || !InSingleRange(typed)) {
        error = LangText(text.trimmed().isEmpty() ? 1021 : 417);
        return std::nullopt;
    }
    // Rounding comes before the test for 0, so an increment too small for the decimals is refused
    // as well: 0.004 with 2 decimals becomes 0.
    const double increment = RoundToDecimals(typed, decimals);
    if (increment <= 0) {
        error = LangText(9770);
        return std::nullopt;
    }
    return increment;
}

// Finds the neighbouring multiple of the increment, which must be above 0 because it is a divisor.
// From depth 2.3 with increment 0.5, downwards gives ceil(4.6) * 0.5 = 2.5 and upwards floor(4.6)
// * 0.5 = 2.0.
double FirstProfileTarget(double depth, double increment, int decimals, bool up)
{
    const double tolerance = Tolerance(decimals);
    double target = 0;
    if (up) {
        target = depth <= 0 ? -increment : std::floor(depth / increment) * increment;
        // A multiple within the tolerance of the present depth would count as reached at once, so
        // the target moves one increment on. Upwards from 2.0 with increment 0.5 the first target
        // is 1.5.
        if (target >= depth - tolerance)
            target -= increment;
    } else {
        target = depth < 0 ? 0 : std::ceil(depth / increment) * increment;
        if (target <= depth + tolerance)
            target += increment;
    }
    return RoundToDecimals(target, decimals);
}

// Counts on from the depth where the measurement ended, not from the previous target. Downwards
// with increment 0.5 and 1 decimal, 2.52 rounds to 2.5 and gives 3.0. When rounding already moves
// the depth ahead in the profile's direction, the rounded depth itself is the target.
double NextProfileTarget(double depth, double increment, int decimals, bool up)
{
    const double rounded = RoundToDecimals(depth, decimals);
    const double target = up ? (rounded < depth ? rounded : rounded - increment) : (rounded > depth ? rounded : rounded + increment);
    return RoundToDecimals(target, decimals);
}

bool ProfileTargetReached(double depth, double target, int decimals, bool up)
{
    // With 2 decimals the tolerance is 0.005, so a target of 2.5 counts as reached from 2.495
    // downwards or from 2.505 upwards.
    const double tolerance = Tolerance(decimals);
    return up ? depth <= target + tolerance : depth >= target - tolerance;
}

QMap<int, TStabilityCriteria> ReadStabilityCriteria(const QString& fileName)
{
    QMap<int, TStabilityCriteria> criteria;
    QSettings file(fileName, QSettings::IniFormat);
    for (const QString& section : file.childGroups()) {
        bool ok = false;
        const int handle = section.toInt(&ok);
        // Sections not named by a whole number are passed over, so the file may hold other groups.
        // Skipping happens before beginGroup, which keeps it paired with endGroup.
        if (!ok)
            continue;
        file.beginGroup(section);
        const auto flag = [&file](const char* key) {
            const QString text = IniText(file, QLatin1String(key)).trimmed().toLower();
            return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("-1");
        };
        TStabilityCriteria entry;
        entry.Check = flag("CHECK");
        entry.Percent = flag("PERCENT");
        entry.Delta = 0;
        TryStrToFloatLocal(IniText(file, QStringLiteral("DELTA")), entry.Delta);
        bool counted = false;
        const int samples = IniText(file, QStringLiteral("SAMPLES")).trimmed().toInt(&counted);
        // Missing or unreadable SAMPLES count as 1, and 25 becomes 10, because the history never
        // holds more than MaxHistory readings and a larger window could not be filled.
        entry.Samples = qBound(1, counted ? samples : 1, TStabilityCheck::MaxHistory);
        criteria.insert(handle, entry);
        file.endGroup();
    }
    return criteria;
}

int TStabilityCheck::WindowSize() const
{
    int size = 0;
    for (const TStabilityCriteria& entry : criteria)
        if (entry.Check)
            size = qMax(size, qBound(1, entry.Samples, MaxHistory));
    return size;
}

// Compares the spread between the lowest and highest of the parameter's last Samples readings with
// the allowed Delta. As a percentage, Delta refers to the size of the lowest reading: low 50 and
// Delta 2 allow a spread of 1.
bool TStabilityCheck::Stable(int parameter) const
{
    const int n = int(history.size());
    // A single reading has no spread. Step relies on this answer to end its trimming loop.
    if (n <= 1)
        return true;
    const TStabilityCriteria& entry = criteria[parameter];
    double low = history[n - 1].value(parameter), high = low;
    for (int slot = qMax(n - qBound(1, entry.Samples, MaxHistory), 0); slot < n; ++slot) {
        low = qMin(low, history[slot].value(parameter));
        high = qMax(high, history[slot].value(parameter));
    }
    const double allowed = entry.Percent ? std::abs(low) * entry.Delta / 100 : entry.Delta;
    // The small margin lets a spread equal to the limit pass despite floating-point rounding.
    return high - low <= allowed + 1e-9;
}

// The criteria, values and quality codes are matched by position, so the three lists must have the
// same order.
bool TStabilityCheck::Step(const QList<double>& values, const QList<int>& qualityCodes)
{
    const int window = WindowSize();
    if (window == 0)
        return true;
    // A checked parameter with a quality code other than 0 or 7 discards the whole history, so
    // settling starts again from nothing.
    for (int p = 0; p < criteria.size(); ++p)
        if (criteria[p].Check && qualityCodes.value(p) != 0 && qualityCodes.value(p) != 7) {
            Reset();
            return false;
        }
    history << values;
    if (history.size() > MaxHistory)
        history.removeFirst();
    const auto allStable = [this] {
        for (int p = 0; p < criteria.size(); ++p)
            if (criteria[p].Check && !Stable(p))
                return false;
        return true;
    };
    // Drops the oldest readings until the rest agree, and ends at one reading at the latest. With
    // Samples 3 and Delta 0.1, the readings 5.0 and 5.3 leave just 5.3; after 5.32 and 5.31 three
    // readings agree and the check holds.
    while (!allStable() && history.size() > 1)
        history.removeFirst();
    return allStable() && history.size() >= window;
}

QString ParameterNameAndUnit(const TParameterSetup& parameter)
{
    return parameter.FullName().trimmed() + QStringLiteral(" [") + parameter.Units().trimmed() + QLatin1Char(']');
}

QString SondeReadingText(const TParameterSetup& parameter, bool withQuality)
{
    if ((parameter.ReadingStatus & 0x70) == 0x10)
        return QStringLiteral("N/A");
    const QString text = FormatSondeValue(parameter.DisplayFormat(), parameter.Reading).trimmed();
    return withQuality ? text + QualityCodeText(parameter.ReadingStatus) : text;
}

QString OnlineRowText(const TParameterSetup& parameter, bool read)
{
    QString reading = QStringLiteral("---");
    QString mark = QStringLiteral(" ");
    if (read) {
        reading = SondeReadingText(parameter, false);
        const QString quality = QualityCodeText(parameter.ReadingStatus);
        // An "N/A" quality is already shown in place of the reading, so its mark stays blank.
        if (!quality.isEmpty() && quality != QLatin1String("N/A"))
            mark = quality;
    }
    // The padding does not cut, so a name longer than 20 characters shifts the columns after it.
    return parameter.FullName().trimmed().leftJustified(20) + parameter.Units().trimmed().leftJustified(9) + reading.rightJustified(11) + mark;
}

QString BatteryText(const TQuorvaneSonde& sonde, int voltageHandle, int percentHandle)
{
    const auto reading = [&sonde](int handle) {
        const TParameterSetup* parameter = sonde.ParameterByHandle(handle);
        return parameter ? SondeReadingText(*parameter, false) : QStringLiteral("---");
    };
    return reading(voltageHandle) + QStringLiteral(" V [") + reading(percentHandle) + QStringLiteral(" %]");
}

float StoredReading(const TParameterSetup& parameter, int decimals)
{
    const float value = ReplyFloat(parameter.Reading, 0);
    return std::isfinite(value) ? float(RoundToDecimals(value, decimals)) : 0.0f;
}

int SondeReadingFlags(int status)
{
    // A status of 0x23, for example, is stored as 0x2123 and 0x10 as 0x3110, while quality 0x70
    // adds no further flag.
    int flags = (status & 0xFF) + 0x100;
    const int quality = status & 0x70;
    if (quality == 0x10)
        flags += 0x1000 + 0x2000;
    else if (quality >= 0x20 && quality <= 0x60)
        flags += 0x2000;
    return flags;
}

QList<TMonitoringTemplate> ReadMonitoringTemplates(const QStringList& lines)
{
    QList<TMonitoringTemplate> templates;
    for (const TTemplateBlock& block : ReadTemplateBlocks(lines)) {
        TMonitoringTemplate entry;
        entry.Name = block.Name;
        const QString type = block.Field(QStringLiteral("TYPE"));
        // An unknown or missing TYPE is taken as a time series.
        entry.Mode = type == QLatin1String("VERTICALPROFILE") ? 1 : type == QLatin1String("MANUALMODE") ? 2 : 0;
        // Without an INTERVAL field the default of 5 stays.
        if (block.Has(QStringLiteral("INTERVAL")))
            entry.Interval = block.Field(QStringLiteral("INTERVAL")).toInt();
        entry.DepthSensor = block.Field(QStringLiteral("DEPTHSENSOR")).toInt();
        entry.DepthIncrement = block.Field(QStringLiteral("DEPTHINCREMENT"));
        entry.Parameters = block.Parameters;
        templates << entry;
    }
    return templates;
}

bool AppendMonitoringTemplate(QStringList& lines, const TMonitoringTemplate& entry)
{
    // Indexed by Mode, so the order must agree with the numbers ReadMonitoringTemplates assigns to
    // these names.
    static const char* const types[] = {"TIMESERIES", "VERTICALPROFILE", "MANUALMODE"};
    TTemplateBlock block{entry.Name, {{QStringLiteral("TYPE"), QLatin1String(types[qBound(0, entry.Mode, 2)])}}, entry.Parameters};
    if (entry.Mode == 0)
        block.Fields.append({QStringLiteral("INTERVAL"), QString::number(entry.Interval)});
    if (entry.Mode == 1)
        block.Fields << QPair{QStringLiteral("DEPTHSENSOR"), QString::number(entry.DepthSensor)}
                     << QPair{QStringLiteral("DEPTHINCREMENT"), entry.DepthIncrement.trimmed()};
    return AppendTemplateBlock(lines, block);
}
