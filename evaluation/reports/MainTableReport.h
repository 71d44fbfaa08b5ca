#pragma once

// The printed page of the main values: A4 landscape, the year rows of lows, means and highs, the
// ten-year and the all-years summary and the range's extremes. Its texts are fixed German texts.

#include "evaluation/reports/MainTable.h"
#include "evaluation/reports/SensorReport.h"

class TMainTableReport : public TSensorReport {
public:
    TMainTableReport(const TMsParameter& station, const TSsParameter& sensor, const QString& areaNumber,
                     const TMainTableRange& range, const TMainTableResult& result);

    TReportPageSetup PageSetup() const override;
    QString DocumentName() const override;
    void PaintTitle(TReportTarget& target) override;
    void PaintColumnHeader(TReportTarget& target) override;
    bool NextDetail() override;
    void PaintDetail(TReportTarget& target) override;
    void PaintSummary(TReportTarget& target) override;

private:
    void PaintYearRow(TReportTarget& target, const TMainTableYearRow& row) const;
    void PaintSummaryRow(TReportTarget& target, const TAllYearsValueRecord& record, const QString& label) const;
    QString SummaryRowLabel(int record, double firstDate) const;
    QString RangeYearText(double date) const;

    TMainTableRange range;
    TMainTableResult result;
};
