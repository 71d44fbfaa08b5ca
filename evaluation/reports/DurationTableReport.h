#pragma once

// The printed page of the undershoot durations: A4 portrait, 47 rows (an opening rule, the 45
// durations from 365 days down to 0 days, a closing rule). Its texts are fixed German texts.

#include "core/stations/StationRecords.h"
#include "evaluation/reports/DurationTable.h"
#include "platform/report/ReportLayout.h"

class TDurationTableReport : public TReportDefinition {
public:
    TDurationTableReport(const TMsParameter& station, const TSsParameter& sensor, const QString& areaNumber, int year,
                         const TDurationResult& result);

    TReportPageSetup PageSetup() const override;
    QString DocumentName() const override;
    void BeforePrint() override;
    void PaintTitle(TReportTarget& target) override;
    void PaintColumnHeader(TReportTarget& target) override;
    bool NextDetail() override;
    void PaintDetail(TReportTarget& target) override;
    void PaintSummary(TReportTarget& target) override;

private:
    TMsParameter station;
    TSsParameter sensor;
    QString areaNumber;
    int year = 0;
    TDurationResult result;
    int decimals = 0;
    int nextRow = 0;
    int row = 0;
};
