#pragma once

// What a print job of the graph window changes for its duration: the page offsets of a scaled
// print, the printer font height from the page's shape, and, on a printer without colours, the
// drawing colours of changed values and of the min-max, trend and smoothed lines.

#include "graph/draw/GraphDrawOptions.h"

struct TPrintLayout {
    TGraphDrawOptions Options; // with the print offsets of the job
    int FontHeight = 0;        // logical units
};

// printFontHeight is the program's print font height (210 + 40 x the stored size).
TPrintLayout PrintLayout(const TGraphDrawOptions& options, double pageWidthMm, double pageHeightMm,
                         int printFontHeight);

// The curves' pen width on the printer (device pixels) for the print option PenWidth 1, 2 or 3;
// 1 for any other value.
int PrinterPenWidth(int penWidthOption);

// Sets the program's colours to black while it lives and gives the old ones back when it ends.
// User-interface thread.
class TMonochromeColours {
public:
    TMonochromeColours();
    ~TMonochromeColours();
    TMonochromeColours(const TMonochromeColours&) = delete;
    TMonochromeColours& operator=(const TMonochromeColours&) = delete;

private:
    int modified, minMax, trend, filter;
};
