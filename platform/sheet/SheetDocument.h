#pragma once

// A worksheet held in memory, cell by cell, for scripts that fill and read a spreadsheet: it
// starts empty or with the values of an existing workbook's first worksheet, and is saved as a
// new workbook (written beside its target and renamed over it, as every workbook here).

#include "platform/sheet/Workbook.h"

#include <QString>
#include <QStringView>
#include <map>

// "B3" (or "$B$3") as row 2, column 1, counted from 0; false for anything else or beyond the
// last row and column a workbook can hold.
bool ParseCellReference(QStringView reference, int& row, int& column);

class TSheetDocument {
public:
    // The document holds at most maxCells cells; a workbook it loads may hold as many texts in its
    // shared string table besides, and texts of at most maxTextBytes (in memory, two bytes a
    // character) in its string table and its cells together.
    explicit TSheetDocument(qsizetype maxCells = DefaultMaxCells, qint64 maxTextBytes = DefaultMaxTextBytes)
        : maxCells(maxCells), maxTextBytes(maxTextBytes)
    {
    }
    static constexpr qsizetype DefaultMaxCells = 2000000;
    static constexpr qint64 DefaultMaxTextBytes = qint64(256) << 20;

    // Reads the values of the first worksheet of an .xlsx file: numbers, texts, booleans, a
    // formula's last result; a date reads as its day number. Returns the error text; on an error
    // the document stays as it was. A part of the workbook that unpacks to more than
    // maxEntryBytes is an error, found before more than that is held; so is a worksheet of more
    // cells, or a string table of more texts, than the document holds, or texts beyond its bytes.
    QString Load(const QString& path, qint64 maxEntryBytes = DefaultMaxEntryBytes);
    static constexpr qint64 DefaultMaxEntryBytes = qint64(256) << 20;
    // Returns the error text, empty on success.
    QString Save(const QString& path) const;

    // The cell, created empty when missing; null when it is missing and the document is full.
    // Valid until the next Load.
    TSheetCell* Cell(int row, int column);
    // The cell, or an empty one.
    TSheetCell CellAt(int row, int column) const;
    void SetColumnWidth(int column, double width);
    void SetRowHeight(int row, double height);
    qsizetype MaxCells() const { return maxCells; }
    qint64 MaxTextBytes() const { return maxTextBytes; }

private:
    // The cells by row, then column: a cell given in any order goes in at its place in
    // logarithmic time, right to left as fast as left to right.
    using TCells = std::map<qint64, TSheetCell>;
    static qint64 CellKey(int row, int column);
    static int RowOfKey(qint64 key);
    static int ColumnOfKey(qint64 key);

    qsizetype maxCells;
    qint64 maxTextBytes;
    TCells cells;
    std::map<int, double> columnWidths;
    std::map<int, double> rowHeights;
};
