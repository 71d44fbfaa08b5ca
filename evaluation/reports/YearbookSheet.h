#pragma once

// The water-level yearbook page of one gauge and one year on a logical page of 17500 x 28000
// units: the head with the station's data, the daily values of 14 months with their monthly and
// period rows, the main values beside the duration table, and the extreme lists.

#include "evaluation/reports/PageWriter.h"
#include "evaluation/reports/YearbookData.h"

struct TMsParameter;
struct TSsParameter;

struct TYearbookSheet {
    const TYearbookPage& Page;
    const TMsParameter& Station;
    const TSsParameter& Sensor;
    QString AreaName; // the area the station belongs to in the station tree
    int Decimals = 0;
    QChar Separator = QLatin1Char('.');
};

constexpr int YearbookSheetWidth = 17500;
constexpr int YearbookSheetHeight = 28000;

// The unit the page writes: the unit of transformed values when the sensor transforms them.
QString YearbookDisplayUnit(const TSsParameter& sensor);
// The y of day d (1..31) in the daily table.
int YearbookDayRowY(int day);

void DrawYearbookSheetFrame(TPageWriter& page);
void DrawYearbookSheetData(TPageWriter& page, const TYearbookSheet& sheet);
