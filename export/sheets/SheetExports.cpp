/*
 * Turns sensor series and sonde log records into .xlsx workbooks. Each exported function hands
 * WriteWorkbook a lambda that fills the sheet; WriteWorkbook opens the book, runs the lambda and
 * commits only when nothing was thrown. The row writers return no error, so a failing series has
 * to report itself by exception. They walk a series by moving its own cursor and do not put it
 * back. Rows count from 0 here, so row 0 is the sheet's first.
 */
#include "export/sheets/SheetExports.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/sheets/SideBySideCursors.h"
#include "export/text/ExportPeriods.h"
#include "platform/sheet/Workbook.h"
#include "platform/table/Table.h"
#include "sonde/link/SondeFrame.h"
#include "sonde/protocol/SondeEncodings.h"

namespace {

constexpr double OneSecond = 1.0 / 86400;
constexpr double NoEnd = 500000.0;
constexpr int TextDateTime = 956;
constexpr int TextWorkbookNotWritten = 9980;

TSheetCell ValueCell(double value, std::uint16_t flags, const TSsParameter& p)
{
    if (flags & vfNoValue)
        return TSheetCell::TextOf(QStringLiteral("---"));
    return TSheetCell::NumberOf(value, ExportDecimals(p));
}

void WriteSingleValues(TWorkbookWriter& book, TSensorData& data, const TSsParameter& p, double start, double end)
{
    // One second past start: a value stamped exactly at start is left out, so adjoining ranges do
    // not both write it.
    data.Locate(start + OneSecond);
    for (int row = 0; ValueNotAfter(data, end); ++row) {
        book.WriteRow(row, {TSheetCell::DateTimeOf(data.CurTime), ValueCell(data.CurValue, data.CurFlags, p)});
        data.MoveBy(1);
    }
}

void WritePeriods(TWorkbookWriter& book, TSensorData& data, const TExportPeriods& periods, const TSsParameter& p,
                  double start, double end)
{
    // The period holding end is not written itself. Daily figures from 10.3 to 13.5 give limit 13
    // and the rows 10, 11 and 12; with both times in one day the loop writes nothing.
    const double limit = periods.PeriodOf(end);
    int row = 0;
    for (double period = periods.PeriodOf(start); period < limit; period = periods.Next(period), ++row) {
        const TPeriodStatistic stat = periods.Statistic(data, period, p.Tolerance);
        // A period without any value has no figure; zero would read as a measured one.
        const std::uint16_t flags = stat.Flags == sfNoData ? vfNoValue : 0;
        // Row and period advance together, so a period without data still takes a row, with its
        // date and "---".
        book.WriteRow(row, {TSheetCell::DateOf(period), ValueCell(periods.Aggregate(stat), flags, p)});
    }
}

void WriteSideBySide(TWorkbookWriter& book, const std::vector<TSheetSensor>& sensors, double start, double end)
{
    TSheetRow heading{TSheetCell::TextOf(LangText(TextDateTime))};
    for (const TSheetSensor& s : sensors)
        heading.push_back(TSheetCell::TextOf(s.Parameter->Name.trimmed()));
    book.WriteRow(0, heading);

    TSideBySideCursors cursors(sensors);
    cursors.Position(start);
    const double last = end == 0 ? NoEnd : end;
    for (int row = 1; cursors.RowNotAfter(last); ++row, cursors.Step()) {
        // Cells follow the heading's order, one per sensor even when empty, or later values would
        // slide under the wrong name.
        TSheetRow cells{TSheetCell::DateTimeOf(cursors.RowTime())};
        for (size_t i = 0; i < sensors.size(); ++i) {
            // A sensor without a value at the row's time keeps its cell empty rather than showing
            // a value of another time.
            const TSensorData& data = *sensors[i].Data;
            cells.push_back(cursors.HasValue(i) ? ValueCell(data.CurValue, data.CurFlags, *sensors[i].Parameter)
                                                : TSheetCell{});
        }
        book.WriteRow(row, cells);
    }
}

constexpr int RemarkRecordLength = 96;
constexpr int RemarkFlagByte = 8;
constexpr int RemarkFlag = 0x40;
constexpr int RemarkTextOffset = 13;
constexpr int RemarkTextLength = 80;
constexpr int RecordTimeOffset = 10;
constexpr int FirstParameterOffset = 14;
constexpr int ParameterBytes = 5;  // a quality byte and a 4-byte value

// A sonde value as the number its format shows, in the format's decimals; a text the format
// makes of it that is no number stays text.
TSheetCell SondeValueCell(const QString& format, float value)
{
    const QString text = FormatSondeValue(format, SondeFloatValue(value)).trimmed();
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!ok)
        return text.isEmpty() ? TSheetCell{} : TSheetCell::TextOf(text);
    // The digits after the point give the cell's decimals: "12.50" has 5 characters and its point
    // at index 2, so 5 - 2 - 1 = 2; "7" gives 0.
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return TSheetCell::NumberOf(parsed, point < 0 ? 0 : int(number.size() - point - 1));
}

TSheetRow LogRecordRow(const QByteArray& record, const std::vector<TLogTableColumn>& columns)
{
    // Tested first because a 96-byte remark would also pass the length check below for up to 16
    // columns (14 + 5 * 16 = 94) and be read as measurements.
    if (record.size() == RemarkRecordLength && (ReplyByte(record, RemarkFlagByte) & RemarkFlag))
        return {TSheetCell::TextOf(ReplyText(record, RemarkTextOffset, RemarkTextLength))};
    // Keeps the reads within the record: three columns need 14 + 15 = 29 bytes, their values
    // starting at bytes 15, 20 and 25, each after its quality byte.
    if (record.size() < FirstParameterOffset + ParameterBytes * int(columns.size()))
        return {};
    const auto sondeTime = std::int32_t(ReplyUInt32(record, RecordTimeOffset));
    TSheetRow row{TSheetCell::DateTimeOf(SondeTimeToDateTime(sondeTime))};
    for (size_t k = 0; k < columns.size(); ++k)
        row.push_back(SondeValueCell(columns[k].Format,
                                     ReplyFloat(record, FirstParameterOffset + ParameterBytes * int(k) + 1)));
    return row;
}

// Runs write on a new workbook at path and finishes it; errors of the series and of the file end
// the export with their text.
template <class F>
QString WriteWorkbook(const QString& path, F write)
{
    TWorkbookWriter book;
    QString error = book.Open(path);
    if (error.isEmpty()) {
        // An exception from write skips Commit, so a half-filled book is not finished. Types other
        // than the two caught here pass on to the caller.
        try {
            write(book);
            error = book.Commit();
        } catch (const EDatabaseError& e) {
            error = e.Message();
        } catch (const ESensorStoreError& e) {
            error = e.Message();
        }
    }
    return error.isEmpty() ? QString() : LangText2(TextWorkbookNotWritten, path, error);
}

} // namespace

QString ExportSensorToExcel(TSensorData& data, int valueType, int subType, const TSsParameter& p, double start,
                            double end, const QString& path)
{
    return WriteWorkbook(path, [&](TWorkbookWriter& book) {
        // Single values must branch off here, since TExportPeriods treats a type that is neither
        // daily nor monthly as yearly.
        if (valueType == evSingleValues)
            WriteSingleValues(book, data, p, start, end);
        else
            WritePeriods(book, data, TExportPeriods{valueType, subType}, p, start, end);
    });
}

QString ExportSensorsToExcel(const std::vector<TSheetSensor>& sensors, double start, double end, const QString& path)
{
    // Checked before the book is opened, so a wrong count touches no file and its message comes
    // back without the path around it.
    if (QString error = SideBySideCountError(sensors.size()); !error.isEmpty())
        return error;
    return WriteWorkbook(path, [&](TWorkbookWriter& book) { WriteSideBySide(book, sensors, start, end); });
}

QString ExportLogTableToExcel(const QList<QByteArray>& records, const std::vector<TLogTableColumn>& columns,
                              const QString& path)
{
    return WriteWorkbook(path, [&](TWorkbookWriter& book) {
        TSheetRow heading{TSheetCell::TextOf(LangText(TextDateTime))};
        for (const TLogTableColumn& c : columns)
            heading.push_back(TSheetCell::TextOf(c.Name + QStringLiteral(" [") + c.Unit + QStringLiteral("]")));
        book.WriteRow(0, heading);
        for (int i = 0; i < records.size(); ++i)
            if (const TSheetRow row = LogRecordRow(records[i], columns); !row.empty())
                book.WriteRow(i + 1, row);
    });
}
