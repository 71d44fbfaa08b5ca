#pragma once

// The numeric table beside a graph: its columns by evaluation kind (0 single values, 1 daily,
// 2 monthly, 3 yearly values) and its seven rows at a time, read from the graph's series cursor
// or its interval records.

#include "graph/draw/PeriodStatistics.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TSensorData;
class TIntervalRecords;

constexpr int NumericRowCount = 7;

struct TNumericGridLayout {
    QString EvaluationLabel;
    std::vector<int> ColumnWidths;
    QStringList Headings;
    QString MinMaxCaption; // empty for single values: no min-max print option
};

// Columns, headings and labels of kind; valueType is the graph's source type of aggregate rows
// (0 mean, 1 time-weighted mean, 2 total); yearMonthOffset the option Year_MonthOffset.
TNumericGridLayout NumericGridLayout(int kind, int valueType, int yearMonthOffset);

struct TNumericRow {
    double Time = 0; // 0: an empty row, which cannot be selected
    QStringList Cells;
};

using TNumericRows = std::array<TNumericRow, NumericRowCount>;

// How the graph shows its numbers.
struct TNumericFormat {
    int Width = 10;
    int Decimals = 3;
    int DisplayMode = 0;  // 0 numbers, 1 and 2 precipitation-type codes
    int FlagTextMode = 0; // the mode of ValueFlagsText
};

// The graph's range and its single-value settings.
struct TSingleValueView {
    double RangeStart = 0;
    double RangeEnd = 0;
    bool FillGaps = false;
    double StorageInterval = 0; // days
};

// The precipitation-type code text of a value in display mode 1 or 2; empty outside 1..22.
QString PrecipitationCodeText(double value, int mode);
// A value as the table shows it.
QString NumericValueText(double value, const TNumericFormat& format);

// The cells of a value row for the cursor's value: date, time, the value ("---" when missing) and
// its flag text.
QStringList SingleValueCells(const TSensorData& data, const TNumericFormat& format);

// Seven single-value rows from time on (gap rows "Missing" where the graph fills gaps).
TNumericRows SingleValueRows(TSensorData& data, const TSingleValueView& view, const TNumericFormat& format,
                             double time);

// Extreme pair 1 or 2 of a row of kind (1..3) as the table and its printed page show it; without
// Valid its cells stay empty.
TExtremePair RowExtremePair(const TIntervalExtremes& extremes, int kind, int which);

// Seven aggregate rows of kind (1..3) from the first record whose period end is not before time.
TNumericRows AggregateRows(const TIntervalRecords& records, int kind, int valueType, double rangeEnd,
                           const TNumericFormat& format, int yearMonthOffset, double time);
