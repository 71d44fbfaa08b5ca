#pragma once

// What the printed reports of one sensor share: its station and sensor records, the number of its
// area, and a detail row counter that BeforePrint sets back, with the sensor's decimals.

#include "core/stations/StationRecords.h"
#include "platform/report/ReportLayout.h"

class TSensorReport : public TReportDefinition {
public:
    void BeforePrint() override
    {
        nextRow = 0;
        decimals = sensor.Decimals;
    }

protected:
    TSensorReport(const TMsParameter& station, const TSsParameter& sensor, const QString& areaNumber)
        : station(station), sensor(sensor), areaNumber(areaNumber)
    {
    }

    TMsParameter station;
    TSsParameter sensor;
    QString areaNumber;
    int decimals = 0;
    int nextRow = 0; // the detail row the next NextDetail moves to
    int row = 0;     // the detail row being painted
};
