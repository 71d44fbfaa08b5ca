#pragma once

// A worksheet held in memory, cell by cell, for scripts that fill and read a spreadsheet: it
// starts empty or with the values of an existing workbook's first worksheet, and is saved as a
// new workbook (written beside its target and renamed over it, as every workbook here).

#include "platform/sheet/Workbook.h"

#include <QString>
#include <QStringView>
#include <map>
#include <vector>

// "B3" (or "$B$3") as row 2, column 1, counted from 0; false for anything else or beyond the
// last row and column a workbook can hold.
bool ParseCellReference(QStringView reference, int& row, int& column);

class TSheetDocument {
public:
    // The document holds at most maxCells cells; a workbook it loads may hold as many texts in its
    // shared string table besides.
    explicit TSheetDocument(qsizetype maxCells = DefaultMaxCells) : maxCells(maxCells) {}
    static constexpr qsizetype DefaultMaxCells = 2000000;

    // Reads the values of the first worksheet of an .xlsx file: numbers, texts, booleans, a
    // formula's last result; a date reads as its day number. Returns the error text; on an error
    // the document stays as it was. A part of the workbook that unpacks to more than
    // maxEntryBytes is an error, found before more than that is held; so is a worksheet of more
    // cells, or a string table of more texts, than the document holds.
    QString Load(const QString& path, qint64 maxEntryBytes = DefaultMaxEntryBytes);
    static constexpr qint64 DefaultMaxEntryBytes = qint64(256) << 20;
    // Returns the error text, empty on success.
    QString Save(const QString& path) const;

    // The cell, created empty when missing; null when it is missing and the document is full.
    // Valid until the next cell is created.
    TSheetCell* Cell(int row, int column);
    // The cell, or an empty one.
    TSheetCell CellAt(int row, int column) const;
    void SetColumnWidth(int column, double width);
    void SetRowHeight(int row, double height);
    qsizetype MaxCells() const { return maxCells; }

private:
    struct TPlacedCell {
        int Column;
        TSheetCell Cell;
    };
    // The cells of one row, by column.
    using TRowCells = std::vector<TPlacedCell>;
    using TRows = std::map<int, TRowCells>;
    // Where the cell of column is, or would be put, in its row's cells.
    template <class TCells> static auto Place(TCells& cells, int column);

    qsizetype maxCells;
    TRows rows;
    qsizetype cellCount = 0;
    std::map<int, double> columnWidths;
    std::map<int, double> rowHeights;
};
