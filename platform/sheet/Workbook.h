#pragma once

// Spreadsheet workbooks (.xlsx) with one worksheet, written row by row in order. The file is
// built beside its target and renamed over it when complete, so a failed export leaves no
// half-written workbook and keeps an older file of that name.

#include <QString>
#include <memory>
#include <vector>

// One cell of a row. Times are days since 1899-12-30, which spreadsheet programs read as their
// own date numbers.
struct TSheetCell {
    enum TKind { Empty, Date, DateTime, Number, Text, Boolean };
    TKind Kind = Empty;
    double Value = 0;  // a boolean cell: 0 or 1
    int Decimals = 0;  // a number's shown decimals ("0.00" for 2); -1 shows it as it is
    QString Content;   // a text cell's text
    // Its look: font colour 0xRRGGBB (-1 the default), border weight 0-4 around it (-1 none set:
    // 1 hair, 2 thin, 3 medium, 4 thick), centred horizontally.
    int FontColor = -1;
    int Border = -1;
    bool Centred = false;

    static TSheetCell DateOf(double t) { return {Date, t, 0, {}}; }
    static TSheetCell DateTimeOf(double t) { return {DateTime, t, 0, {}}; }
    // The number as written with the given decimals, shown in that format.
    static TSheetCell NumberOf(double value, int decimals);
    // The number as it is, in the general format.
    static TSheetCell PlainNumberOf(double value) { return {Number, value, -1, {}}; }
    static TSheetCell TextOf(const QString& text) { return {Text, 0, 0, text}; }
    static TSheetCell BooleanOf(bool value) { return {Boolean, value ? 1.0 : 0.0, 0, {}}; }
};

using TSheetRow = std::vector<TSheetCell>;

class TWorkbookWriter {
public:
    TWorkbookWriter();
    // An unfinished workbook is discarded; the target stays as it was.
    ~TWorkbookWriter();
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    // Starts a workbook for path. Returns the error text, empty on success.
    QString Open(const QString& path);
    // Writes the cells of row (from 0) in columns A onwards. Rows come in ascending order. The
    // first error is kept and returned by Commit.
    void WriteRow(int row, const TSheetRow& cells);
    // A column's width in characters; set before the first row.
    void SetColumnWidth(int column, double width);
    // A row's height in points; set before that row is written.
    void SetRowHeight(int row, double height);
    // Finishes the file and puts it in place of the target. Returns the error text, empty on
    // success; on an error no file is left at the target's temporary name.
    QString Commit();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};
