/*
 * Prepares the drawing options for a print job. PrintLayout works on a copy of the options,
 * whereas TMonochromeColours changes the program-wide ones, so its object has to live until the
 * drawing is finished.
 */
#include "graph/window/GraphPrinting.h"

#include "core/base/ProgramOptionsLock.h"

#include <cmath>

TPrintLayout PrintLayout(const TGraphDrawOptions& options, double pageWidthMm, double pageHeightMm,
                         int printFontHeight)
{
    TPrintLayout layout;
    layout.Options = options;
    // A scaled-down graph stands in the middle of the page.
    layout.Options.PrintOffsetX = options.XScale < 1 ? (1 - options.XScale) / 2 : 0;
    layout.Options.PrintOffsetY = options.YScale < 1 ? (1 - options.YScale) / 2 : 0;
    const double aspect = pageHeightMm > 0 ? pageWidthMm / pageHeightMm * 0.4 : 0.4;
    const double f = printFontHeight;
    // The mean of the font height and its share by page shape: 290 on a 210 x 297 page gives 186,
    // and 139 after the full-size portrait reduction below.
    layout.FontHeight = int(std::trunc((f * aspect + f) / 2));
    if (options.FullSize && pageWidthMm < pageHeightMm)
        layout.FontHeight = int(std::trunc(layout.FontHeight * 0.75));
    return layout;
}

int PrinterPenWidth(int penWidthOption)
{
    switch (penWidthOption) {
    case 2:
        return 8;
    case 3:
        return 16;
    default:
        return 1;
    }
}

// The members take the old colours before the body sets them to 0; the destructor depends on that
// order.
TMonochromeColours::TMonochromeColours()
    : modified(ProgramOptions.Modified_Color), minMax(ProgramOptions.MinMax_Color),
      trend(ProgramOptions.Trend_Color), filter(ProgramOptions.Filter_Color)
{
    ChangeProgramOptions([](TProgramOptions& options) {
        options.Modified_Color = options.MinMax_Color = options.Trend_Color = options.Filter_Color = 0;
    });
}

TMonochromeColours::~TMonochromeColours()
{
    // A change made to these four colours during the object's life is overwritten here.
    ChangeProgramOptions([this](TProgramOptions& options) {
        options.Modified_Color = modified;
        options.MinMax_Color = minMax;
        options.Trend_Color = trend;
        options.Filter_Color = filter;
    });
}
