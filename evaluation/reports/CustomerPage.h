#pragma once

// The customer page for a city's environment office, for groundwater-level and water-temperature
// gauges, on a logical page of 15300 x 22500 units in three framed boxes: the gauge head with its
// device symbol, the daily means with their monthly rows and the daily graph; the long-term
// monthly table; the graph of the last 12 years. The page note follows below the boxes.

#include "evaluation/reports/DornelSettings.h"
#include "evaluation/reports/ReportGraphs.h"

#include <QImage>

class TYearStatistic;
class TLongTermStatistic;
struct TMsParameter;
struct TSsParameter;

// The page head's office lines and supplier line (settings; neutral defaults).
struct TCustomerHeadTexts {
    QString Office1;
    QString Office2;
    QString Supplier;
};
TCustomerHeadTexts ReadCustomerHeadTexts();

struct TCustomerPage {
    const TYearStatistic& YearStat;
    const TLongTermStatistic& LongTerm;
    const TMsParameter& Station;
    const TSsParameter& Sensor;
    int Year = 0;
    int FirstYear = 0;
    TDornelSettings Settings;
    QImage SymbolPicture; // null when the symbol has no picture
    TCustomerHeadTexts Head;
};

// The decimals of the page: 2 for the sensor "0010", 1 for any other.
int CustomerPageDecimals(const QString& sensorNr);
int CustomerMonthX(int k);
int CustomerValueX(int k);
int CustomerDayRowY(int day);

void DrawCustomerPageFrame(TPageWriter& page, const TCustomerPage& customer);
void DrawCustomerPageData(TPageWriter& page, const TCustomerPage& customer);
