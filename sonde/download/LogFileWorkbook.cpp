/*
 * Writes log records to a spreadsheet as typed cells, so that times and readings arrive as dates
 * and numbers. The export opens the workbook, writes the heading, converts the records one by one
 * into rows and commits at the end. An error text from opening or committing goes into the
 * returned message.
 */
#include "sonde/download/LogFileWorkbook.h"

#include "core/base/LangTexts.h"
#include "platform/sheet/Workbook.h"
#include "sonde/download/LogRecords.h"

namespace {

constexpr int TextDateTime = 956;
constexpr int TextWorkbookNotWritten = 9980;

// A sonde value as the number its format shows, in the format's decimals; a text the format
// makes of it that is no number stays text.
TSheetCell SondeValueCell(const QString& format, const QByteArray& value)
{
    const QString text = FormatSondeValue(format, value).trimmed();
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return text.isEmpty() ? TSheetCell{} : TSheetCell::TextOf(text);
    // The text "7.50" gives 7.5 with two decimals, "12" gives 12 with none.
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return TSheetCell::NumberOf(parsed, point < 0 ? 0 : int(number.size() - point - 1));
}

TSheetRow LogRecordRow(const QByteArray& record, const std::vector<TLogTableColumn>& columns)
{
    // This test comes first because 96 bytes would also pass the length check below for up to 16
    // parameters (14 + 5 * 16 = 94).
    if (IsAnnotationRecord(record))
        return {TSheetCell::TextOf(AnnotationText(record))};
    if (record.size() < LogRecordMinimum(int(columns.size())))
        return {};
    TSheetRow row{TSheetCell::DateTimeOf(LogRecordTime(record))};
    for (size_t k = 0; k < columns.size(); ++k)
        row.push_back(SondeValueCell(columns[k].Format, LogRecordValue(record, int(k))));
    return row;
}

} // namespace

QString ExportLogTableToExcel(const QList<QByteArray>& records, const std::vector<TLogTableColumn>& columns,
                              const QString& path)
{
    TWorkbookWriter book;
    QString error = book.Open(path);
    if (error.isEmpty()) {
        TSheetRow heading{TSheetCell::TextOf(LangText(TextDateTime))};
        for (const TLogTableColumn& c : columns)
            heading.push_back(
                TSheetCell::TextOf(c.Name + QStringLiteral(" [") + c.Unit + QStringLiteral("]")));
        book.WriteRow(0, heading);
        // A skipped record still uses up its row, so the row number keeps telling which record it
        // came from.
        for (int i = 0; i < records.size(); ++i)
            if (const TSheetRow row = LogRecordRow(records[i], columns); !row.empty())
                book.WriteRow(i + 1, row);
        error = book.Commit();
    }
    return error.isEmpty() ? QString() : LangText2(TextWorkbookNotWritten, path, error);
}
