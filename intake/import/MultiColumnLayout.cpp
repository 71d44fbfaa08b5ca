/*
 * Works out how a multi-column text file is laid out and which of its columns belong to known
 * sonde parameters. DetectMultiColumnLayout recognises the kind of log by marker texts and its
 * heading row, and fills in separator, flags, date settings and header length. AutoMapColumns then
 * uses that separator to match heading names and units against the keys built by
 * SondeParameterKeys. The grid functions split the data lines into cells, and the timestamp
 * functions translate between the two date and time switches and one layout value. All results are
 * kept in the TImportInfo that is passed along.
 */
#include "intake/import/MultiColumnLayout.h"

#include "core/base/DateHelpers.h"
#include "intake/import/ImportInfo.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>

namespace {

const QString Quote = QStringLiteral("\"");

std::optional<int> FirstEmptyLine(const QStringList& lines)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().isEmpty())
            return i;
    return std::nullopt;
}

// The first non-empty line after the first empty line.
std::optional<int> HeadingRow(const QStringList& lines)
{
    const std::optional<int> empty = FirstEmptyLine(lines);
    if (!empty)
        return std::nullopt;
    for (int i = *empty + 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            return i;
    return std::nullopt;
}

int FirstDigitLine(const QStringList& lines, int from = 0)
{
    for (int i = from; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (!trimmed.isEmpty() && trimmed.at(0).isDigit())
            return i;
    }
    return 0;
}

// A heading row as written, trimmed and without quotes.
QString HeadingTextAsRead(const QStringList& lines, int row)
{
    // A row past the end reads as empty, so callers may ask for the units row after a heading on
    // the last line.
    return row < lines.size() ? lines[row].trimmed().remove(Quote) : QString();
}

QString HeadingText(const QStringList& lines, int row)
{
    return HeadingTextAsRead(lines, row).toUpper();
}

// The row below the names holds the units, and under a date heading the date format. Without a
// heading the definition stays as it is.
void ReadHeadingRows(const QStringList& lines, std::optional<int> heading, TImportInfo& d)
{
    if (!heading)
        return;
    const QString names = HeadingText(lines, *heading);
    const QString units = HeadingText(lines, *heading + 1);
    d.WithDate = names.contains(QStringLiteral("DATE"));
    d.WithTime = names.contains(QStringLiteral("TIME"));
    const QStringList nameFields = SplitHeadingFields(names, d.Separator);
    const QStringList unitFields = SplitHeadingFields(units, d.Separator);
    for (int i = 0; i < nameFields.size(); ++i)
        if ((nameFields[i] == QLatin1String("DATE") || nameFields[i] == QLatin1String("DATUM")) &&
            i < unitFields.size())
            d.DateOrder = DateOrderOfFormat(unitFields[i]);
}

// Finds the one date of a log from a line such as "Date (DMY): 15.03.24": the brackets give the
// order "DMY", the text after the colon the date. The search ends at the first data line, and also
// at the first date line, even if that lacks the brackets or colon and UseDate stays unchanged.
void ReadLogDate(const QStringList& lines, int heading, TImportInfo& d)
{
    for (int i = heading + 1; i < lines.size(); ++i) {
        const QString line = lines[i];
        if (!line.trimmed().isEmpty() && line.trimmed().at(0).isDigit())
            return;
        if (line.left(4).compare(QLatin1String("DATE"), Qt::CaseInsensitive) != 0)
            continue;
        const int open = line.indexOf(QLatin1Char('('));
        const int close = line.indexOf(QLatin1Char(')'));
        const int colon = line.indexOf(QLatin1Char(':'));
        if (open >= 0 && close > open && colon >= 0)
            d.UseDate = ParseDateText(line.mid(colon + 1).trimmed(),
                                      DateOrderOfFormat(line.mid(open + 1, close - open - 1)));
        return;
    }
}

// Units some sonde programs write in UTF-8, as the files are read (Windows-1252).
QString RepairedUnit(const QString& unit)
{
    static const QStringList units = {QStringLiteral("°C"),     QStringLiteral("°F"),  QStringLiteral("°K"),
                                      QStringLiteral("µS/CM"),  QStringLiteral("µG"),  QStringLiteral("KÛ-CM"),
                                      QStringLiteral("µG/L"),   QStringLiteral("µMOLS-1M-2")};
    for (const QString& proper : units) {
        const QByteArray utf8 = proper.toUtf8();
        // In UTF-8 "°C" is the bytes C2 B0 43, which read one per character give "Â°C". The
        // upper-case form is compared too because heading texts arrive upper-cased.
        if (unit == QString::fromLatin1(utf8).toUpper() || unit == QString::fromLatin1(utf8))
            return proper;
    }
    return unit;
}

// A unit from a file written in the OEM code page (850) but read as Windows-1252: its bytes read
// again as the OEM meant them ("\u00F8C" becomes "\u00B0C"); the unit itself when nothing changes.
QString OemUnitAsAnsi(const QString& unit)
{
    QStringEncoder ansi("windows-1252");
    QStringDecoder oem("IBM850");
    // A codec the Qt build does not offer leaves the unit as read.
    if (!ansi.isValid() || !oem.isValid())
        return unit;
    const QByteArray bytes = ansi.encode(unit);
    // A character outside Windows-1252 has no byte to read again, so the unit is returned as it
    // is. A converted unit is upper-cased to match the keys.
    return ansi.hasError() ? unit : QString(oem.decode(bytes)).toUpper();
}

// Keys have the form "NAME:UNIT". The exact unit is tried first, then the unit with an added "S",
// then without its final "S", so "VOLT" finds a key with "VOLTS" and the other way round.
std::optional<int> FindParameter(const QMap<QString, int>& keys, const QString& name, const QString& unit)
{
    for (const QString& candidate : {unit, unit + QLatin1Char('S')}) {
        const auto found = keys.constFind(name + QLatin1Char(':') + candidate);
        if (found != keys.constEnd())
            return *found;
    }
    if (unit.endsWith(QLatin1Char('S'))) {
        const auto found = keys.constFind(name + QLatin1Char(':') + unit.chopped(1));
        if (found != keys.constEnd())
            return *found;
    }
    return std::nullopt;
}

} // namespace

QStringList SplitHeadingFields(const QString& line, const QString& separator)
{
    QStringList fields;
    // Splitting an empty text would give one empty field; a missing heading row must give none.
    if (line.isEmpty())
        return fields;
    for (const QString& field : line.split(separator.isEmpty() ? QStringLiteral(";") : separator))
        fields << field.trimmed();
    return fields;
}

QStringList GridCells(const QString& line, const QString& separator)
{
    QString text = line;
    // Blank-aligned columns are padded with runs of spaces, and each run has to count as one
    // separator.
    if (separator == QLatin1String(" "))
        text = text.trimmed().replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
    QStringList cells = text.split(separator.isEmpty() ? QStringLiteral(";") : separator);
    // A closing separator does not open another column: "1;2;" gives two cells. Only one empty
    // cell is dropped, so "1;2;;" gives three, and a blank line keeps its single cell.
    if (cells.size() > 1 && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

// Takes at most 51 lines after the header, so a column count made from these rows does not see
// wider lines further down.
QList<QStringList> GridRows(const QStringList& lines, const TImportInfo& definition)
{
    constexpr int MaxGridLines = 51;
    QList<QStringList> rows;
    for (int i = definition.HeaderLines; i < lines.size() && rows.size() < MaxGridLines; ++i)
        rows << GridCells(lines[i], definition.Separator);
    return rows;
}

int GridColumnCount(const QList<QStringList>& rows)
{
    int columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    return columns;
}

TImportInfo NewMultiColumnDefinition()
{
    TImportInfo d;
    d.SondeFlags = true;
    d.DateColumn = d.TimeColumn = d.HeaderLines = 0;
    d.WithTime = true;
    d.Separator = QStringLiteral(";");
    return d;
}

// The tests run from the most specific to the most general: the quoted "Log File Name" also
// contains the unquoted one, so it has to be tested first. A file that fits none keeps its
// separator, date settings and header length, and only SondeFlags is cleared.
void DetectMultiColumnLayout(const QStringList& lines, TImportInfo& d)
{
    d.SondeFlags = false;
    const QString text = lines.join(QLatin1Char('\n'));
    const std::optional<int> heading = HeadingRow(lines);
    if (text.contains(QStringLiteral("Device :"))) {
        d.SeparateFlags = false;
        d.Separator = QStringLiteral(";");
        d.SondeFlags = true;
        d.WithDate = d.WithTime = true;
        d.DateOrder = 1;
    } else if (text.contains(Quote + QStringLiteral("Log File Name")) ||
               (heading && (lines[*heading].contains(QLatin1Char(',')) || lines[*heading].contains(QLatin1Char(';'))))) {
        d.SeparateFlags = true;
        // A heading row split by semicolons alone is not read as a comma log: it would show one column.
        const bool semicolons = heading && lines[*heading].contains(QLatin1Char(';')) &&
                                !lines[*heading].contains(QLatin1Char(','));
        d.Separator = semicolons ? QStringLiteral(";") : QStringLiteral(",");
        d.SondeFlags = true;
        ReadHeadingRows(lines, heading, d);
    } else if (text.contains(QStringLiteral("Log File Name"))) {
        d.SeparateFlags = false;
        d.Separator = QStringLiteral(" ");
        d.SondeFlags = true;
        ReadHeadingRows(lines, heading, d);
        // Rows with a time may lack a date of their own, so the date is looked for in the lines
        // below the heading.
        if (d.WithTime && heading)
            ReadLogDate(lines, *heading, d);
    } else {
        return;
    }
    // The index of the first data line equals the number of lines before it: data starting at
    // index 6 means 6 header lines.
    d.HeaderLines = FirstDigitLine(lines);
}

void AutoMapColumns(const QStringList& lines, TImportInfo& d, int maxColumns, const QMap<QString, int>& keys)
{
    const int heading = HeadingRow(lines).value_or(0);
    const QString rawNames = heading < lines.size() ? lines[heading].toUpper().trimmed() : QString();
    bool attributeColumns = false;
    if (!rawNames.contains(Quote + Quote)) {
        const int data = FirstDigitLine(lines, heading);
        // Quotes in the first data line while the heading has no empty quoted names mean that flag
        // columns stand between the values without headings of their own. A result of 0 means that
        // no data line was found.
        attributeColumns = data != 0 && lines[data].contains(Quote);
    }
    const QStringList names = SplitHeadingFields(HeadingText(lines, heading), d.Separator);
    const QStringList units = SplitHeadingFields(HeadingText(lines, heading + 1), d.Separator);
    // Upper-casing first would change the bytes an OEM unit is read back from.
    const QStringList unitsAsRead = SplitHeadingFields(HeadingTextAsRead(lines, heading + 1), d.Separator);
    for (int number = 1; number <= names.size() && number <= maxColumns; ++number) {
        const QString& name = names[number - 1];
        const QString unit = RepairedUnit(number <= units.size() ? units[number - 1] : QString());
        if (name == QLatin1String("DATE") || name == QLatin1String("DATUM"))
            d.DateColumn = number;
        else if (name == QLatin1String("TIME") || name.contains(QLatin1String("ZEIT")))
            d.TimeColumn = number;
        std::optional<int> parameter = FindParameter(keys, name, unit);
        // The OEM reading is only a second attempt, made when the unit as repaired matches
        // nothing.
        if (!parameter && !unit.isEmpty() && number <= unitsAsRead.size())
            parameter = FindParameter(keys, name, OemUnitAsAnsi(unitsAsRead[number - 1]));
        // With unnamed flag columns, heading positions fall behind the data columns. The formula
        // counts on date and time in columns 1 and 2: headings 3, 4 and 5 become columns 3, 5 and
        // 7, with the flags in 4, 6 and 8. Sensor numbers are padded to four digits, 12 to "0012".
        if (parameter)
            d.Mapping[attributeColumns ? 2 * number - 3 : number] =
                QString::number(*parameter).rightJustified(4, QLatin1Char('0'));
    }
}

QMap<QString, int> SondeParameterKeys(const QStringList& keyLines)
{
    QMap<QString, int> keys;
    for (const QString& line : keyLines) {
        // The last '=' separates the number, so the name or unit may contain one itself.
        // "Temp:°C=12" is stored as "TEMP:°C" with 12, in the upper case that the headings have.
        const int equals = line.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        const int number = line.mid(equals + 1).toInt(&ok);
        if (equals > 0 && ok)
            keys.insert(line.left(equals).toUpper(), number);
    }
    return keys;
}

TTimestampLayout TimestampLayoutOf(const TImportInfo& d)
{
    if (d.WithDate && d.WithTime)
        return TTimestampLayout::DateAndTime;
    if (d.WithDate)
        return TTimestampLayout::DateOnly;
    return d.WithTime ? TTimestampLayout::TimeOnly : TTimestampLayout::ValuesOnly;
}

// Reverses TimestampLayoutOf. The fixed time is stored only for date-only files and the fixed date
// only for time-only files; in the other layouts both keep their earlier values.
void SetTimestampLayout(TImportInfo& d, TTimestampLayout layout, double usedDate, double usedTime)
{
    d.WithDate = layout == TTimestampLayout::DateAndTime || layout == TTimestampLayout::DateOnly;
    d.WithTime = layout == TTimestampLayout::DateAndTime || layout == TTimestampLayout::TimeOnly;
    if (layout == TTimestampLayout::DateOnly)
        d.UseTime = usedTime;
    if (layout == TTimestampLayout::TimeOnly)
        d.UseDate = usedDate;
}
