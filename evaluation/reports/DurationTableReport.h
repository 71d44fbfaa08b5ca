#pragma once

// The printed page of the undershoot durations: A4 portrait, 47 rows (an opening rule, the 45
// durations from 365 days down to 0 days, a closing rule). Its texts are fixed German texts.

#include "evaluation/reports/DurationTable.h"
#include "evaluation/reports/SensorReport.h"

class TDurationTableReport : public TSensorReport {
public:
    TDurationTableReport(const TMsParameter& station, const TSsParameter& sensor, const QString& areaNumber, int year,
                         const TDurationResult& result);

    TReportPageSetup PageSetup() const override;
    QString DocumentName() const override;
    void PaintTitle(TReportTarget& target) override;
    void PaintColumnHeader(TReportTarget& target) override;
    bool NextDetail() override;
    void PaintDetail(TReportTarget& target) override;
    void PaintSummary(TReportTarget& target) override;

private:
    int year = 0;
    TDurationResult result;
};
