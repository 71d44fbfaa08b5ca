#include "evaluation/contour/ContourWindowRules.h"

#include <gtest/gtest.h>

namespace {

TEST(ContourWindowRules, ValueKindsStepThroughEveryKindAndBack)
{
    // From the instant: day mean, weighted mean, total, month ..., year total, the instant again.
    int valueType = 0, sourceType = 0;
    std::vector<int> texts{ValueKindText(valueType, sourceType)};
    for (int i = 0; i < 10; ++i) {
        StepValueKind(valueType, sourceType);
        texts.push_back(ValueKindText(valueType, sourceType));
    }
    EXPECT_EQ(texts, (std::vector<int>{7, 17, 18, 19, 20, 21, 22, 23, 24, 25, 7}));
    EXPECT_EQ(sourceType, 0);
}

TEST(ContourWindowRules, PictureNodeIsAnInnerNodeUnderThePoint)
{
    // A 300-pixel picture of a 50 x 50 grid: 6 pixels a cell, row 1 at the bottom.
    struct TCase {
        QPoint At;
        std::optional<QPoint> Node;
    };
    for (const TCase& c :
         {TCase{{6, 293}, QPoint(1, 1)}, TCase{{155, 150}, QPoint(25, 25)}, TCase{{294, 5}, QPoint(49, 49)},
          TCase{{5, 150}, std::nullopt}, TCase{{150, 296}, std::nullopt}, TCase{{299, 150}, QPoint(49, 25)},
          TCase{{300, 150}, std::nullopt}})
        EXPECT_EQ(PictureNodeAt(c.At, 300, 50), c.Node) << c.At.x() << "," << c.At.y();
    EXPECT_EQ(PictureNodeAt({10, 10}, 300, 0), std::nullopt);
}

TEST(ContourWindowRules, PrintedTextHeightFollowsThePageShape)
{
    // A4 portrait: f = 0.4 * 210 / 297; (100 f + 100) / 2 = 64; a full-size portrait page 3/4 of it.
    EXPECT_EQ(PrintedTextHeight({210, 297}, 100, false), 64);
    EXPECT_EQ(PrintedTextHeight({210, 297}, 100, true), 48);
    EXPECT_EQ(PrintedTextHeight({297, 210}, 100, false), 78);
}

} // namespace
