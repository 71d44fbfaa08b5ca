/*
 * Expands user templates by repeated text substitution. Placeholders are found and their arguments
 * read in an upper-case copy, and each replacement goes into both that copy and the result. A
 * first loop runs until the station, sensor, time and interval placeholders are gone; only then
 * does a second loop expand LOOKUP, so a key is already built from the real numbers. Both loops
 * draw on one pass counter, which ends a template that keeps producing placeholders.
 * ExportPathInsideFolder checks a finished name against the export folder.
 */
#include "export/engine/ExportTemplates.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "export/engine/ExportTextFormats.h"

#include <QDir>
#include <QTime>

namespace {

// Far more than any sensible template needs; a lookup that leads back to itself reaches it.
constexpr int MaxTemplatePasses = 1000;
// A number padded past a file name's length is a typing error; taken as it stands it would fill
// gigabytes.
constexpr int MaxPaddedLength = 255;

// The two texts of an expansion: the result keeps its case, the working copy is upper case;
// every change is made at the same place in both.
struct TTemplateTexts {
    QString Result;
    QString Upper;

    // The end index is inclusive, as PlaceholderEnd returns it.
    void Replace(int start, int end, const QString& replacement)
    {
        Result.replace(start, end - start + 1, replacement);
        Upper.replace(start, end - start + 1, replacement.toUpper());
    }
};

// Index of the ">" that closes the "<" at start, or the text's last index.
int PlaceholderEnd(const QString& text, int start)
{
    // Nested placeholders raise the depth, so in "<A(<B(1)>)>" the first ">" only closes the inner
    // one. An unclosed placeholder takes the rest of the text with it.
    int depth = 1;
    for (int i = start + 1; i < text.size(); ++i) {
        if (text.at(i) == u'<') {
            ++depth;
        } else if (text.at(i) == u'>') {
            if (depth == 1)
                return i;
            --depth;
        }
    }
    return int(text.size()) - 1;
}

// The one or two arguments of the placeholder text[start..end], trimmed.
QStringList PlaceholderArguments(const QString& text, int start, int end)
{
    const int open = text.indexOf(u'(', start);
    if (open < 0 || open > end)
        return {QString()};
    // Without a matching ")" the last argument runs through the end index.
    int close = end + 1;
    int comma = -1;
    int parens = 1, angles = 0;
    for (int i = open + 1; i <= end; ++i) {
        const QChar c = text.at(i);
        if (c == u'(') {
            ++parens;
        } else if (c == u')' && --parens == 0) {
            // Each ")" lowers the count as part of the condition above; only the one matching the
            // opening parenthesis stops the scan.
            close = i;
            break;
        } else if (c == u'<') {
            ++angles;
        } else if (c == u'>') {
            --angles;
        } else if (c == u',' && angles == 0 && comma < 0) {
            // Only the first comma outside nested placeholders splits:
            // "<PERIODIC(A<STATION(1,2)>,B)>" gives "A<STATION(1,2)>" and "B". Later commas stay
            // in the second argument.
            comma = i;
        }
    }
    if (comma < 0)
        return {text.mid(open + 1, close - open - 1).trimmed()};
    return {text.mid(open + 1, comma - open - 1).trimmed(), text.mid(comma + 1, close - comma - 1).trimmed()};
}

// A missing argument is parsed as empty text; text that is not a number raises an error that
// quotes it.
int IntegerArgument(const QStringList& args, int index)
{
    int value = 0;
    const QString text = index < args.size() ? args[index] : QString();
    if (!TryStrToInt(text, value))
        throw EExportTemplateError(LangText1(7703, text));
    return value;
}

// Positions count from 1 and a smaller from is taken as 1: "0012345678" with 3 and 4 gives "1234".
// A length of 0 or less gives an empty text.
QString Characters(const QString& number, const QStringList& args)
{
    const int from = IntegerArgument(args, 0);
    const int length = IntegerArgument(args, 1);
    return length <= 0 ? QString() : number.mid(std::max(from, 1) - 1, length);
}

// The interval counts tenths of a second. For 9000, "MIN,3" gives "015" and "HOUR,2" gives "00",
// since the division drops the remainder. A number longer than the length is not cut, and an
// unknown unit yields zeros.
QString IntervalText(const QStringList& args, int interval)
{
    const QString unit = args.value(0);
    if (unit.contains(QLatin1String("STRING"))) {
        const TFormatSettings& settings = FormatSettings();
        QString text = QTime(0, 0).addMSecs(interval * 100).toString(LongTimeFormatWithoutZone(settings.Locale));
        int length = 0;
        // For STRING the length is optional and an unreadable one is ignored, whereas the numeric
        // units below raise an error.
        if (args.size() > 1 && TryStrToInt(args[1], length))
            text = text.left(length);
        return text;
    }
    const int length = IntegerArgument(args, 1);
    if (length > MaxPaddedLength)
        throw EExportTemplateError(LangText1(7704, QString::number(length)));
    int value = 0;
    if (unit.contains(QLatin1String("HOUR")))
        value = interval / 36000;
    else if (unit.contains(QLatin1String("MIN")))
        value = interval / 600;
    else if (unit.contains(QLatin1String("SEC")))
        value = interval / 10;
    return QString::number(value).rightJustified(length, u'0');
}

struct TTemplateValues {
    QString Station;
    QString Sensor;
    double Time;
    int Interval;
};

// Whatever is not matched here is treated as INTERVAL, so a name added to the loop in
// ExpandExportTemplate needs its own branch.
QString Replacement(QLatin1String name, const QStringList& args, const TTemplateValues& v)
{
    if (name == QLatin1String("PERIODIC"))
        return v.Interval != 0 ? args.value(0) : args.value(1);
    if (name == QLatin1String("STATION"))
        return Characters(v.Station, args);
    if (name == QLatin1String("SENSOR"))
        return Characters(v.Sensor, args);
    // The format arrives in upper case: its tokens are matched in any case, but quoted literals
    // come out in capitals.
    if (name == QLatin1String("DATETIME"))
        return TExportDateTimeFormat(args.value(0)).Format(v.Time);
    return IntervalText(args, v.Interval);
}

// Expands the first placeholder "<name(" of the working copy; false when there is none.
template <class F>
bool ExpandFirst(TTemplateTexts& texts, QLatin1String name, F replacementOf)
{
    // The search includes the "(", so a name in angle brackets without arguments stays as plain
    // text.
    const int start = texts.Upper.indexOf(QStringLiteral("<%1(").arg(name));
    if (start < 0)
        return false;
    const int end = PlaceholderEnd(texts.Upper, start);
    texts.Replace(start, end, replacementOf(PlaceholderArguments(texts.Upper, start, end)));
    return true;
}

// Counts rounds of the loops, not replacements, including the last round that finds nothing.
void CountPass(int& passes)
{
    if (++passes > MaxTemplatePasses)
        throw EExportTemplateError(LangText(7702));
}

// The first matching line wins. Case is ignored because the key comes from the upper-case copy; a
// line with nothing after its "=" yields the key.
QString LookupValue(const QStringList& lookup, const QString& key)
{
    for (const QString& line : lookup) {
        const int equals = line.indexOf(u'=');
        if (equals >= 0 && line.left(equals).compare(key, Qt::CaseInsensitive) == 0) {
            const QString value = line.mid(equals + 1);
            return value.isEmpty() ? key : value;
        }
    }
    return key;
}

} // namespace

EExportTemplateError::EExportTemplateError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString ExpandExportTemplate(const QString& text, const QString& station, const QString& sensor,
                             const QString& lookupFileName, QStringList* lookup, double time, int interval)
{
    TTemplateTexts texts{text, text.toUpper()};
    const TTemplateValues values{station, sensor, time, interval};
    int passes = 0;
    for (bool found = true; found;) {
        CountPass(passes);
        found = false;
        // The operator |= does not short-circuit, so every name gets its turn in a round even
        // after an earlier one was found.
        for (const char* name : {"PERIODIC", "STATION", "SENSOR", "DATETIME", "INTERVAL"})
            found |= ExpandFirst(texts, QLatin1String(name),
                                 [&](const QStringList& args) { return Replacement(QLatin1String(name), args, values); });
    }
    if (!lookup)
        return texts.Result;
    // A value may itself hold a LOOKUP, which the next round expands; an entry that leads back to
    // its own key runs until CountPass raises.
    for (bool found = true; found;) {
        CountPass(passes);
        found = ExpandFirst(texts, QLatin1String("LOOKUP"), [&](const QStringList& args) {
            // A list still empty after the read is read again at the next LOOKUP.
            if (lookup->isEmpty())
                *lookup = ReadSystemTextFile(StoredFilePath(ProgramDir(), lookupFileName));
            return LookupValue(*lookup, args.value(0));
        });
    }
    return texts.Result;
}

bool ExportPathInsideFolder(const QString& folder, const QString& name, QString& path)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString joined = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : base + "/" + name);
    // The added "/" keeps a sibling such as "/data/export2" from passing for "/data/export". An
    // absolute name is put to the same test, and ".." parts were already resolved by cleanPath.
    if (!joined.startsWith(base + "/") || joined.size() == base.size() + 1)
        return false;
    path = joined;
    return true;
}
