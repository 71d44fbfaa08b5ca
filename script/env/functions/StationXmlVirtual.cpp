/*
 * Builds the definition of a virtual sensor from the VIRTUAL block of its description.
 * ApplyVirtualTags chooses the kind by TYPE, and the matching builder fills a new definition with
 * its sources and, for a formula, the formula and condition texts. The helpers raise ERefusedTag
 * for values they cannot take, mostly naming the enclosing block as well, such as "FORMULA/TEXT".
 * The definition reaches the sensor only after the last check has passed.
 */
#include "script/env/functions/StationXmlVirtual.h"

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationRecords.h"
#include "script/env/functions/StationXmlTags.h"

#include <climits>

namespace {

// Places of the formula texts in the definition table (FORMEL A200, IF_ A100).
constexpr int FormulaTextWidth = 200;
constexpr int ConditionTextWidth = 100;
// A time correction reads source 1 (values) and 2 (times).
constexpr int TimeCorrectionSources = 2;

// A keyword of the table; fallback when the tag is missing, ERefusedTag for another text.
int KnownKeyword(const QString& block, const char* tag, std::initializer_list<std::pair<const char*, int>> table,
                 int fallback)
{
    const std::optional<QString> value = XmlTagValue(block, QString::fromLatin1(tag));
    if (!value || value->trimmed().isEmpty()) {
        return fallback;
    }
    // -1 marks a text the table does not have, so a table used here must not contain negative
    // numbers.
    const int number = XmlKeyword(block, tag, table, -1);
    if (number < 0) {
        throw ERefusedTag(QString::fromLatin1(tag), QStringLiteral("unknown value \"%1\"").arg(value->trimmed()));
    }
    return number;
}

int NumberInRange(const QString& block, const char* tag, int fallback, int first, int last)
{
    // The fallback goes through the range check too, so one outside the range makes NUMBER
    // compulsory. tag only names the block in the message.
    const int number = XmlInteger(block, "NUMBER", fallback);
    if (number < first || number > last) {
        throw ERefusedTag(QString::fromLatin1(tag) + QStringLiteral("/NUMBER"),
                          QStringLiteral("%1 is not between %2 and %3").arg(number).arg(first).arg(last));
    }
    return number;
}

QString TextWithin(const QString& block, const char* tag, int width)
{
    // Read without a width limit so that the length is refused here, with a message that names the
    // enclosing block and not just TEXT.
    const QString text = XmlText(block, "TEXT", INT_MAX);
    if (text.size() > width) {
        throw ERefusedTag(QString::fromLatin1(tag) + QStringLiteral("/TEXT"),
                          QStringLiteral("longer than %1 characters").arg(width));
    }
    return text;
}

QString CheckedNumber(const QString& block, const char* tag, bool station)
{
    const QString given = XmlText(block, tag, INT_MAX);
    QString number;
    if (!(station ? TryStationNumber(given, number) : TrySensorNumber(given, number))) {
        throw ERefusedTag(QStringLiteral("SOURCE/") + QLatin1String(tag),
                          QStringLiteral("\"%1\" is no usable number").arg(given));
    }
    // Hands back the form the number parser produced, not the text as given.
    return number;
}

bool BooleanOf(const QString& block, const char* tag)
{
    // A missing tag counts as false. Besides the words, an integer is taken: "0" is false, "2" and
    // "-1" are true, while "YES" is refused.
    const QString text = XmlText(block, tag, INT_MAX).toUpper();
    if (text.isEmpty() || text == QLatin1String("FALSE") || text == QLatin1String("F")) {
        return false;
    }
    if (text == QLatin1String("TRUE") || text == QLatin1String("T")) {
        return true;
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok) {
        throw ERefusedTag(QStringLiteral("SOURCE/") + QLatin1String(tag),
                          QStringLiteral("\"%1\" is no boolean").arg(text));
    }
    return number != 0;
}

// DAYS, HOURS, MINUTES, SECONDS and SIGN of a source's TIMEOFFSET as days, on whole milliseconds.
double TimeOffsetOf(const QString& source)
{
    // DAYS 1, HOURS 6 and MINUTES 30 give 1 + 0.25 + 0.0208333 = 1.2708333 days, negated when SIGN
    // is "-". Rounding removes the remainder that fractions such as 1/86400 leave in binary.
    // Without a TIMEOFFSET the result is 0.
    const QString offset = XmlTagValue(source, QStringLiteral("TIMEOFFSET")).value_or(QString());
    const double days = XmlInteger(offset, "DAYS", 0) + XmlInteger(offset, "HOURS", 0) / 24.0 +
                        XmlInteger(offset, "MINUTES", 0) / 1440.0 + XmlInteger(offset, "SECONDS", 0) / 86400.0;
    const bool negative = XmlText(offset, "SIGN", INT_MAX) == QLatin1String("-");
    return RoundToMilliseconds(negative ? -days : days);
}

// block is taken by value because the loop cuts the sources out of it, while the caller still
// needs its text for the formulas. A source without NUMBER is source 1, and a number given twice
// keeps the later source.
void ReadSources(QString block, TViSs& def, bool formula)
{
    const int last = formula ? ViSsSourceCount : TimeCorrectionSources;
    while (const std::optional<QString> source = TakeXmlBlock(block, QStringLiteral("SOURCE"))) {
        const int n = NumberInRange(*source, "SOURCE", 1, 1, last);
        def.SourceStation[n] = CheckedNumber(*source, "SOURCESTATION", true);
        def.SourceSensor[n] = CheckedNumber(*source, "SOURCESENSOR", false);
        if (formula) {
            // Unlike KnownKeyword, this takes an unknown VALUETYPE as 0 without a refusal.
            def.SourceParam[n] = XmlKeyword(*source, "VALUETYPE", {{"MEAN", 1}, {"SUM", 2}}, 0);
            def.SourceInterpolate[n] = BooleanOf(*source, "INTERPOLATE");
            def.SourceOffset[n] = TimeOffsetOf(*source);
        }
    }
}

// Formula n (0..5) is the definition's Formula[n + 1]; condition n (1..5) belongs to the same
// formula and is its Condition[n + 1] (the first formula has none).
void ReadFormulaTexts(QString block, TViFormel& def)
{
    while (const std::optional<QString> formula = TakeXmlBlock(block, QStringLiteral("FORMULA"))) {
        // A formula without NUMBER is formula 0 and goes to Formula[1].
        const int n = NumberInRange(*formula, "FORMULA", 0, 0, ViSsSourceCount - 1);
        def.Formula[n + 1] = TextWithin(*formula, "FORMULA", FormulaTextWidth);
    }
    while (const std::optional<QString> condition = TakeXmlBlock(block, QStringLiteral("CONDITION"))) {
        // The fallback -1 lies outside the range, so a condition must carry its NUMBER; condition
        // 1 goes to Condition[2], beside formula 1.
        const int n = NumberInRange(*condition, "CONDITION", -1, 1, ViSsSourceCount - 1);
        def.Condition[n + 1] = TextWithin(*condition, "CONDITION", ConditionTextWidth);
    }
}

double StartOf(const QString& block)
{
    const QString text = XmlText(block, "START", INT_MAX);
    if (text.isEmpty()) {
        return 0;
    }
    const TDateTime start = ParseCompactDateTime(text);
    // The length check refuses a date without its time, such as "20240131", whatever the parser
    // makes of it. A missing START has already returned 0.
    if (text.size() != 14 || start == MissingValue) {
        throw ERefusedTag(QStringLiteral("START"), QStringLiteral("\"%1\" is no time yyyymmddhhnnss").arg(text));
    }
    return start;
}

std::unique_ptr<TViSs> FormulaDefinition(const QString& block)
{
    auto def = std::make_unique<TViFormel>();
    def->InvalidSourceMode = KnownKeyword(block, "INVALIDMODE", {{"ZERO", 0}, {"LAST", 1}, {"INVALID", 2}}, 0);
    def->Y0 = XmlFloat(block, "Y0", 0);
    ReadSources(block, *def, true);
    ReadFormulaTexts(block, *def);
    return def;
}

std::unique_ptr<TViSs> TimeCorrectionDefinition(const QString& block)
{
    auto def = std::make_unique<TViTimeCorrection>();
    def->CorrectionUnit = XmlInteger(block, "TIMEUNIT", 2);
    def->CorrectionMode = XmlKeyword(block, "MODE", {{"RELATIVE", 1}}, 0);
    def->CorrectionUTC = XmlKeyword(block, "UTC", {{"ADD", 1}, {"SUBTRACT", 2}}, 0);
    ReadSources(block, *def, false);
    return def;
}

} // namespace

void ApplyVirtualTags(const QString& sensorBlock, TSsParameter& p)
{
    const std::optional<QString> block = XmlTagValue(sensorBlock, QStringLiteral("VIRTUAL"));
    if (!block) {
        return;
    }
    const int type = KnownKeyword(*block, "TYPE", {{"FORMULA", vtFormula}, {"TIMECORRECTION", vtTimeCorrection}}, -1);
    // Only a missing or blank TYPE arrives here; KnownKeyword has already refused an unknown one.
    if (type < 0) {
        throw ERefusedTag(QStringLiteral("VIRTUAL/TYPE"), QStringLiteral("missing"));
    }
    // Built apart from p, with the start read before p is touched, so an exception from any of
    // these steps leaves the sensor's old definition in place.
    std::unique_ptr<TViSs> def = type == vtFormula ? FormulaDefinition(*block) : TimeCorrectionDefinition(*block);
    def->ValidFrom = StartOf(*block);
    p.VirtualType = type;
    p.VirtualDef = std::move(def);
}
