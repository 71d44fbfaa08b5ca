/*
 * Checks how several diagrams share one printed sheet. Two or three are stacked on a portrait
 * page, four take the quarters of a landscape page, and other counts tried here give no windows.
 */
#include "evaluation/correlation/SheetLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(SheetLayout, StackedOnPortraitOrQuartersOfLandscape)
{
    TGraphDrawOptions base;
    // A scale unlike any expected one, so the cases show that the layout replaces it.
    base.XScale = 0.8f;
    for (int count : {0, 1, 5})
        EXPECT_TRUE(MultiPrintLayout(count, base).Windows.empty()) << count;

    // Offsets and scales are fractions of the page. With four windows the order is right before
    // left in each row: the first starts at x 0.5, the second at 0.
    struct TCase {
        int Count;
        bool Landscape;
        std::vector<float> OffsetX, OffsetY;
        float XScale, YScale;
        bool FullSize;
    } cases[] = {
        {2, false, {0, 0}, {0, 0.5f}, 1, 0.5f, true},
        {3, false, {0, 0, 0}, {0, 0.333f, 0.666f}, 1, 0.333f, true},
        {4, true, {0.5f, 0, 0.5f, 0}, {0, 0, 0.5f, 0.5f}, 0.5f, 0.5f, false},
    };
    for (const TCase& c : cases) {
        const TSheetLayout layout = MultiPrintLayout(c.Count, base);
        EXPECT_EQ(layout.Landscape, c.Landscape);
        ASSERT_EQ(int(layout.Windows.size()), c.Count);
        for (int k = 0; k < c.Count; ++k) {
            const TGraphDrawOptions& o = layout.Windows[size_t(k)];
            EXPECT_FLOAT_EQ(o.PrintOffsetX, c.OffsetX[size_t(k)]) << c.Count << " " << k;
            EXPECT_NEAR(o.PrintOffsetY, c.OffsetY[size_t(k)], 1e-6) << c.Count << " " << k;
            EXPECT_FLOAT_EQ(o.XScale, c.XScale);
            EXPECT_FLOAT_EQ(o.YScale, c.YScale);
            EXPECT_EQ(o.FullSize, c.FullSize);
        }
    }
}

} // namespace
