/*
 * Gives the printable millimetres of an A4 page, the margin taken off twice: landscape at margin
 * 10 is 277 wide.
 */
#include "platform/report/ReportLayout.h"

namespace {
constexpr double A4Short = 210;
constexpr double A4Long = 297;
} // namespace

double ReportPageWidth(const TReportPageSetup& setup)
{
    return (setup.Landscape ? A4Long : A4Short) - 2 * setup.Margin;
}

double ReportPageHeight(const TReportPageSetup& setup)
{
    return (setup.Landscape ? A4Short : A4Long) - 2 * setup.Margin;
}
