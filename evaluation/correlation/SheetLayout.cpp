/*
 * Gives each window a copy of the options with its own scale and offset as shares of the sheet; a
 * count other than 2, 3 or 4 leaves the list empty.
 */
#include "evaluation/correlation/SheetLayout.h"

TSheetLayout MultiPrintLayout(int windowCount, const TGraphDrawOptions& options)
{
    TSheetLayout layout;
    if (windowCount == 2 || windowCount == 3) {
        const float share = windowCount == 2 ? 0.5f : 0.333f;
        for (int k = 0; k < windowCount; ++k) {
            TGraphDrawOptions o = options;
            o.FullSize = true;
            o.PrintOffsetX = 0;
            o.XScale = 1;
            o.YScale = share;
            o.PrintOffsetY = k * share;
            layout.Windows.push_back(o);
        }
    } else if (windowCount == 4) {
        layout.Landscape = true;
        for (int k = 0; k < 4; ++k) {
            TGraphDrawOptions o = options;
            o.XScale = o.YScale = 0.5f;
            // k = 1 gets the offsets 0 and 0, k = 2 gets 0.5 and 0.5.
            o.PrintOffsetX = k % 2 == 0 ? 0.5f : 0.0f;
            o.PrintOffsetY = k < 2 ? 0.0f : 0.5f;
            layout.Windows.push_back(o);
        }
    }
    return layout;
}
