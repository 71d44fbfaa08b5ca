#pragma once

// Several graph and correlation windows printed on one sheet: two or three stacked on a portrait
// page at full size, four in the quarters of a landscape page. Each window draws with its own
// copy of the print options, so the program's options are never changed by a print job.

#include "graph/draw/GraphDrawOptions.h"

#include <vector>

struct TSheetLayout {
    bool Landscape = false;
    std::vector<TGraphDrawOptions> Windows; // empty: the count is not printed
};

TSheetLayout MultiPrintLayout(int windowCount, const TGraphDrawOptions& options);
