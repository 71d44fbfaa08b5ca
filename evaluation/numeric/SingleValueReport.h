#pragma once

// The printed list of single values of the numeric table: a title block with the sensor, the range
// and its statistics, then one line per stored value of the range.

#include "evaluation/numeric/NumericTable.h"
#include "platform/report/ReportLayout.h"

class TSensorData;

struct TSingleValueSummary {
    QString Station;
    QString Sensor;
    QString Unit;
    int ValueCount = 0;
    float Max = 0;
    double MaxTime = 0;
    float Min = 0;
    double MinTime = 0;
    double Mean = 0;
    double Total = 0;
};

// The statistics of the valid values in (start, end] and their count.
void CalcSingleValueSummary(TSensorData& data, double start, double end, TSingleValueSummary& summary);

class TSingleValueReport : public TReportDefinition {
public:
    TSingleValueReport(TSensorData& data, const TSingleValueView& view, const TNumericFormat& format,
                       const TSingleValueSummary& summary, double today);

    TReportPageSetup PageSetup() const override;
    QString DocumentName() const override;
    void BeforePrint() override;
    void PaintTitle(TReportTarget& target) override;
    void PaintColumnHeader(TReportTarget&) override {}
    bool NextDetail() override;
    void PaintDetail(TReportTarget& target) override;
    void PaintSummary(TReportTarget&) override {}

private:
    TSensorData& data;
    TSingleValueView view;
    TNumericFormat format;
    TSingleValueSummary summary;
    double today;
    QString lastPrintedDate;
    bool firstRecord = true;
};
