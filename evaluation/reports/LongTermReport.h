#pragma once

// The year and long-term report of one sensor on a logical page of 16400 x 26500 units: three
// header rows of editable texts, the daily means of the year with their monthly rows, the graph
// of the daily means with the duration line, the long-term monthly table, the period line, the
// graph of the monthly means of the last 12 years and the editable notes.

#include "evaluation/reports/ReportGraphs.h"
#include "evaluation/reports/YearbookPageLayout.h"

class TYearStatistic;
class TLongTermStatistic;

struct TLongTermReport {
    const TYearStatistic& YearStat;
    const TLongTermStatistic& LongTerm;
    int Year = 0;
    int FirstYear = 0;
    int Decimals = 0;
    QChar Separator = QLatin1Char('.');
    float YMin = 0;
    float YMax = 0;
};

// The left edge of month column k (1..13).
int LongTermMonthX(int k);
// The y of day d (1..31) in the daily table.
int LongTermDayRowY(int day);

// The frame with the editable texts; their boxes are recorded.
void DrawLongTermReportFrame(TPageWriter& page, const TPageTexts& texts, TPageTextBoxes& boxes);
void DrawLongTermReportData(TPageWriter& page, const TLongTermReport& report);
