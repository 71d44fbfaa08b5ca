/*
 * Writes the values of several sensors side by side into a text file, one row per time.
 * ExportSensorsToText checks the number of sensors, opens the file and lets WriteColumns move the
 * shared cursors from the start to the stop time, while TColumnsWriter turns each position into a
 * line. The layout number decides on fixed or separated columns, the header and the quality
 * column. Errors travel as returned texts, an empty one meaning success, and the first one ends
 * the export before Commit.
 */
#include "export/sheets/SensorColumnsText.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFile.h"
#include "export/engine/ExportTextFormats.h"
#include "platform/table/Table.h"

namespace {

constexpr int TimeWidth = 6;
constexpr int SensorWidth = 7;

// Cut to width, then right-aligned with blanks.
QString PadToWidth(const QString& text, int width)
{
    return text.left(width).rightJustified(width);
}

struct TLayout {
    bool Fixed;
    QString Separator;
    QString Delimiter;
    bool Header;
    bool QualityColumn; // the quality as a quoted column of its own
};

// Layout 1 has no case of its own: it and any number not listed get fixed columns with the header.
// The date line and the Radix separator are tested by number elsewhere, so they belong to layout 1
// alone.
TLayout LayoutOf(int layout)
{
    switch (layout) {
    case 2:
        return {false, QStringLiteral(","), QStringLiteral("\""), true, true};
    case 3:
        return {false, QStringLiteral(";"), {}, false, false};
    case 4:
        return {true, {}, {}, false, false};
    default:
        return {true, {}, {}, true, false};
    }
}

QString ColumnName(const TSheetSensor& sensor, const QString& sondeName)
{
    const QString name = sondeName.isEmpty() ? sensor.Parameter->Name : sondeName;
    // Cuts off a unit in brackets, as the units have their own line: "Level [m]" becomes "Level".
    return name.left(name.indexOf(u'[') >= 0 ? name.indexOf(u'[') : name.size()).trimmed();
}

class TColumnsWriter {
public:
    TColumnsWriter(int layout, TTextLineWriter& out)
        : layoutNumber(layout), layout(LayoutOf(layout)), out(out), dateFormat(GetUserDateFormat()),
          timeFormat(GetUserTimeFormat())
    {
    }

    // The column names or units line: date and time headings, then one text per sensor.
    QString WriteHeadingLine(const QString& date, const QString& time, const QStringList& texts)
    {
        // Fixed layouts have no date column, so the date heading is left out for them just as
        // WriteRow leaves out the date.
        QString line;
        if (!layout.Fixed)
            line += Quoted(date) + layout.Separator;
        line += layout.Fixed ? PadToWidth(time, TimeWidth) + QStringLiteral("   ") : Quoted(time) + layout.Separator;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i > 0)
                line += layout.Separator;
            line += Quoted(layout.Fixed ? PadToWidth(texts[i], SensorWidth) : texts[i]);
            // Each value is followed by a quality field in the rows, so an empty heading keeps the
            // columns in step: "Level","" for one sensor.
            if (layout.QualityColumn)
                line += layout.Separator + Quoted({});
        }
        return Write(line);
    }

    QString WriteHeader(double first, double stop)
    {
        const QString dates = QStringLiteral(" (") + dateFormat + QStringLiteral(") : ");
        const QString times = QStringLiteral(" (") + timeFormat + QStringLiteral(") : ");
        // The interval is divided by the 86400 seconds of a day because times are fractions of a
        // day here: 900 becomes about 0.0104, which is 15 minutes.
        const QString lines[] = {
            QStringLiteral("Shoalette 4a "),
            QStringLiteral("Log File Name : Online Monitoring"),
            QStringLiteral("Setup Date") + dates + FormatDateUser(first),
            QStringLiteral("Setup Time") + times + FormatTimeUser(first),
            QStringLiteral("Starting Date") + dates + FormatDateUser(first),
            QStringLiteral("Starting Time") + times + FormatTimeUser(first),
            QStringLiteral("Stopping Date") + dates + FormatDateUser(stop),
            QStringLiteral("Stopping Time") + times + FormatTimeUser(stop),
            QStringLiteral("Interval") + times + FormatTimeUser(CurrentProgramOptions().MonitoringInterval / 86400.0),
        };
        for (const QString& line : lines)
            if (QString error = Write(Quoted(line)); !error.isEmpty())
                return error;
        return Write({});
    }

    QString WriteBlankLine() { return Write({}); }

    QString WriteDateLine(double first)
    {
        return Write(QStringLiteral("Date (") + dateFormat + QStringLiteral(") : ") + FormatDateUser(first));
    }

    // Writes the row at the cursors' present time; the caller moves them on. A sensor without a
    // value at that time still gets its field, so later columns do not shift. At 14:30:15 a fixed
    // row begins with 143015 and four blanks.
    QString WriteRow(const std::vector<TSheetSensor>& sensors, const TSideBySideCursors& cursors)
    {
        const double t = cursors.RowTime();
        QString line;
        if (!layout.Fixed)
            line += FormatDateUser(t) + layout.Separator;
        // Fixed columns take the time without separators, which fits their six characters.
        const QString time = layout.Fixed ? FormatYYYYMMDDHHNNSS(t).right(TimeWidth) : FormatTimeUser(t);
        line += layout.Fixed ? PadToWidth(time, TimeWidth) + QStringLiteral("    ") : time + layout.Separator;
        for (size_t i = 0; i < sensors.size(); ++i) {
            if (i > 0)
                line += layout.Separator;
            const TSensorData& data = *sensors[i].Data;
            const QString value = cursors.HasValue(i) ? Value(data.CurValue, *sensors[i].Parameter) : QString();
            QString quality = cursors.HasValue(i) ? QualityCodeText(data.CurFlags) : QString();
            // Without a quality column the code is attached to the number, and a blank stands in
            // for a missing one. So in a fixed column 12.5 without a code becomes two blanks, 12.5
            // and one blank, and its digits line up with those of values that have a one-character
            // code.
            if (quality.isEmpty())
                quality = layout.QualityColumn ? QString() : QStringLiteral(" ");
            const QString field = layout.QualityColumn ? value + layout.Separator + Quoted(quality) : value + quality;
            line += layout.Fixed ? PadToWidth(field, SensorWidth) : field;
        }
        return Write(line);
    }

private:
    QString Quoted(const QString& text) const { return layout.Delimiter + text + layout.Delimiter; }

    // Layout 1 writes the decimal separator of the Radix setting, the others always ".".
    QString Value(double value, const TSsParameter& p) const
    {
        // QString::number always writes ".", whatever the locale, so replacing that one character
        // is enough.
        const QChar separator = layoutNumber == 1 ? QChar(ExportDecimalSeparator(CurrentProgramOptions().Radix)) : u'.';
        return QString::number(value, 'f', ExportDecimals(p)).replace(u'.', separator);
    }

    QString Write(const QString& line)
    {
        QString error;
        out.WriteLine(ToExportCodePage(line), error);
        return error;
    }

    int layoutNumber;
    TLayout layout;
    TTextLineWriter& out;
    QString dateFormat;
    QString timeFormat;
};

QString WriteColumns(const std::vector<TSheetSensor>& sensors, const QStringList& sondeNames, double start,
                     double end, int layout, TTextLineWriter& out)
{
    TSideBySideCursors cursors(sensors);
    cursors.Position(start);
    // An end of 0 means no limit: the export then runs to the last time the cursors report.
    const double stop = end != 0 ? end : cursors.LastTime();
    // A range without values starts the header at its start, not at the zero date.
    const double first = cursors.RowNotAfter(stop) ? cursors.RowTime() : start;
    TColumnsWriter writer(layout, out);
    QStringList names, units;
    for (size_t i = 0; i < sensors.size(); ++i) {
        // value() gives an empty text past the end of the list, so a missing name falls back to
        // the parameter's own name in ColumnName.
        names << ColumnName(sensors[i], sondeNames.value(qsizetype(i)));
        units << sensors[i].Parameter->Unit.trimmed();
    }
    const bool header = LayoutOf(layout).Header;
    QString error;
    if (header)
        error = writer.WriteHeader(first, stop);
    if (error.isEmpty())
        error = writer.WriteHeadingLine(QStringLiteral("Date"), QStringLiteral("Time"), names);
    if (error.isEmpty())
        error = writer.WriteHeadingLine(GetUserDateFormat().toUpper(), GetUserTimeFormat().toUpper(), units);
    if (error.isEmpty() && header)
        error = writer.WriteBlankLine();
    if (error.isEmpty() && layout == 1)
        error = writer.WriteDateLine(first);
    // RowNotAfter has to hold before a row is written, so a range without values leaves just the
    // heading lines.
    for (; error.isEmpty() && cursors.RowNotAfter(stop); cursors.Step())
        error = writer.WriteRow(sensors, cursors);
    return error;
}

} // namespace

QString ExportSensorsToText(const std::vector<TSheetSensor>& sensors, const QStringList& sondeNames, double start,
                            double end, int layout, const QString& path)
{
    // Checked before the file is opened, so a selection that is refused does not touch the target
    // path.
    if (QString error = SideBySideCountError(sensors.size()); !error.isEmpty())
        return error;
    TExportTextFile file;
    if (QString error = file.Open(path, false); !error.isEmpty())
        return error;
    try {
        // Reading the sensors can throw in the middle of the file; database and store errors are
        // turned into the returned text, and Commit is then not reached.
        if (QString error = WriteColumns(sensors, sondeNames, start, end, layout, file.Writer()); !error.isEmpty())
            return error;
    } catch (const EDatabaseError& e) {
        return e.Message();
    } catch (const ESensorStoreError& e) {
        return e.Message();
    }
    return file.Commit();
}
