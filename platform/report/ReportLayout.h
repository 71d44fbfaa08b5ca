#pragma once

// A banded report: a title band, a column header band on every page, detail rows asked for one by
// one, and a summary band after the last row, laid out top down in millimetres on A4 paper.

#include "platform/report/ReportTarget.h"

#include <QString>

struct TReportPageSetup {
    bool Landscape = false;
    double Margin = 10; // all four sides, mm
    double TitleHeight = 0;
    double ColumnHeaderHeight = 0;
    double DetailHeight = 0;
    double SummaryHeight = 0;
};

class TReportDefinition {
public:
    virtual ~TReportDefinition() = default;
    virtual TReportPageSetup PageSetup() const = 0;
    // The document name of a print job and the caption of its preview.
    virtual QString DocumentName() const = 0;
    // Called once before the bands are laid out.
    virtual void BeforePrint() = 0;
    virtual void PaintTitle(TReportTarget& target) = 0;
    virtual void PaintColumnHeader(TReportTarget& target) = 0;
    // Moves to the next detail row; false when no more rows follow.
    virtual bool NextDetail() = 0;
    virtual void PaintDetail(TReportTarget& target) = 0;
    virtual void PaintSummary(TReportTarget& target) = 0;
};

// Width and height of the printable area of a report's page in mm.
double ReportPageWidth(const TReportPageSetup& setup);
double ReportPageHeight(const TReportPageSetup& setup);

// Lays the report out on the target; startPage is called for every page after the first.
template <class StartPage>
void LayoutReport(TReportDefinition& report, TReportTarget& target, StartPage startPage);

// ---- implementation

template <class StartPage>
void LayoutReport(TReportDefinition& report, TReportTarget& target, StartPage startPage)
{
    const TReportPageSetup setup = report.PageSetup();
    const double pageHeight = ReportPageHeight(setup);
    target.SetBandWidth(ReportPageWidth(setup));
    double top = 0;
    auto place = [&](double height) {
        if (top > 0 && top + height > pageHeight + 1e-6) {
            startPage();
            top = 0;
            target.SetOrigin(0, top);
            report.PaintColumnHeader(target);
            top += setup.ColumnHeaderHeight;
        }
        target.SetOrigin(0, top);
        top += height;
    };
    report.BeforePrint();
    place(setup.TitleHeight);
    report.PaintTitle(target);
    place(setup.ColumnHeaderHeight);
    report.PaintColumnHeader(target);
    while (report.NextDetail()) {
        place(setup.DetailHeight);
        report.PaintDetail(target);
    }
    place(setup.SummaryHeight);
    report.PaintSummary(target);
}
