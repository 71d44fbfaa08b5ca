#include "evaluation/contour/ContourWindowRules.h"

#include <cmath>

namespace {

constexpr int MeasuredValuesText = 7;
constexpr int FirstAggregateText = 14; // + value type x 3 + source type

} // namespace

void StepValueKind(int& valueType, int& sourceType)
{
    if (valueType == 0) {
        valueType = 1;
        sourceType = 0;
    } else if (sourceType < 2) {
        ++sourceType;
    } else {
        valueType = valueType < 3 ? valueType + 1 : 0;
        sourceType = 0;
    }
}

int ValueKindText(int valueType, int sourceType)
{
    return valueType == 0 ? MeasuredValuesText : valueType * 3 + sourceType + FirstAggregateText;
}

std::optional<QPoint> PictureNodeAt(const QPoint& at, int pictureSize, int n)
{
    if (n <= 0)
        return std::nullopt;
    const double cell = double(pictureSize) / n;
    const int c = int(std::trunc(at.x() / cell));
    const int r = int(std::trunc((pictureSize - at.y()) / cell));
    if (c >= 1 && c <= n - 1 && r >= 1 && r <= n - 1)
        return QPoint(c, r);
    return std::nullopt;
}

int PrintedTextHeight(const QSizeF& pageMillimetres, int printFontHeight, bool fullSizePortrait)
{
    const double f = 0.4 * (pageMillimetres.width() / pageMillimetres.height());
    const int h = printFontHeight;
    int height = int(std::trunc((h * f + h) / 2));
    if (fullSizePortrait)
        height = int(std::trunc(height * 0.75));
    return height;
}
