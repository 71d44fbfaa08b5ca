#include "script/env/functions/YearTable.h"

#include "core/base/DateHelpers.h"
#include "evaluation/statistics/YearStatistic.h"
#include "script/env/ScriptDrawing.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

int Round(double v)
{
    return int(std::lround(v));
}

// The value as the table writes it: the value format, and the context's decimal separator when
// asked.
QString ValueText(const TScriptFormats& formats, double value, bool contextSeparator)
{
    TScriptFormats written = formats;
    if (!contextSeparator) {
        written.DecimalSeparator = QLocale::system().decimalPoint();
    }
    return FormatScriptFloat(QString(), written, value);
}

// The header's font height: shrunk until the longest month name fits a twelfth of the width.
int HeaderFontHeight(TScriptDrawing& drawing, int headerHeight, int width)
{
    int f = headerHeight;
    while (headerHeight > 0) {
        f = int(f * 0.9);
        int widest = 0;
        for (int month = 1; month <= 12; ++month) {
            widest = std::max(widest, drawing.MeasureText(QLocale::system().monthName(month), f));
        }
        if (f == 0 || widest <= Round(width * 0.9 / 12)) {
            break;
        }
    }
    return f == 0 ? headerHeight / 10 : f;
}

} // namespace

int YearTableRowY(int y, int dy, int headerHeight, int bodyHeight, int day, bool yUp)
{
    const int group = std::min((day - 1) / 5, 5);
    const double offset = bodyHeight * (group / 2.0 + day - 0.5) / 34.5;
    return yUp ? Round(y + dy - headerHeight - offset) : Round(y + headerHeight + offset);
}

void DrawYearTable(TScriptDrawing& drawing, const TYearStatistic& year, const QRect& area, TYearTableLabels labels,
                   const TScriptFormats& formats)
{
    if (!drawing.HasCanvas()) {
        return;
    }
    const int x = area.x(), y = area.y(), dx = area.width(), dy = area.height();
    const bool up = drawing.YUp;
    QPainter& painter = drawing.Painter();
    const QBrush brush = painter.brush();
    painter.setBrush(Qt::NoBrush);
    drawing.Rectangle(x, y, dx, dy);
    painter.setBrush(brush);

    const int h = int(dy * 0.05);
    const int headerLine = up ? y + dy - h : y + h;
    drawing.Line(x, headerLine, x + dx, headerLine);
    const int f = HeaderFontHeight(drawing, h, dx);
    for (int i = 1; i <= 12; ++i) {
        const double left = x + dx * (i - 1) / 12.0;
        if (h > 0) {
            drawing.Text(Round(left + dx / 24.0), up ? y + dy - h / 2 : y, 1, QLocale::system().monthName(i), f, 0);
        }
        if (i > 1) {
            drawing.Line(Round(left), y + dy, Round(left), y);
        }
    }

    // Each month's extremes over all its days, and the widest value text at a height that fits.
    const int column = Round(dx / 12.0);
    const int body = dy - h;
    std::array<double, 13> highest{}, lowest{};
    highest.fill(-9999999999.0);
    lowest.fill(9999999999.0);
    int g = int(body / 34.5);
    int widest = 0;
    do {
        g = int(g * 0.8);
        widest = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(year.Year, month); ++day) {
                std::uint16_t flags = 0;
                const double value = year.GetMeanOfDay(month, day, flags);
                highest[size_t(month)] = std::max(highest[size_t(month)], value);
                lowest[size_t(month)] = std::min(lowest[size_t(month)], value);
                widest = std::max(widest, drawing.MeasureText(ValueText(formats, value, false), g));
            }
        }
    } while (g != 0 && widest + Round(2.0 * column / 5) >= column);
    const int padding = (column - widest) / 2;

    for (int month = 1; month <= 12; ++month) {
        const int left = Round(x + dx * (month - 1) / 12.0);
        const int right = Round(x + dx * month / 12.0);
        const int width = right - left;
        const QString maxText = ValueText(formats, highest[size_t(month)], true);
        const QString minText = ValueText(formats, lowest[size_t(month)], true);
        for (int day = 1; day <= DaysInMonth(year.Year, month); ++day) {
            const int row = YearTableRowY(y, dy, h, body, day, up);
            if (month == 1 && labels.Left) {
                drawing.Text(x - width / 6, row, 2, QString::number(day), g, 0);
            }
            if (month == 12 && labels.Right) {
                drawing.Text(right + width / 4, row, 2, QString::number(day), g, 0);
            }
            std::uint16_t flags = 0;
            const QString text = ValueText(formats, year.GetMeanOfDay(month, day, flags), true);
            if (flags != 0) {
                continue;
            }
            drawing.Text(right - padding, row, 2, text, g, 0);
            if (text == maxText) {
                drawing.Text(right - padding / 2, row - g / 2, 1, QStringLiteral("+"), g, 0);
            }
            if (text == minText) {
                drawing.Text(right - padding / 2, row - g / 2, 1, QStringLiteral("-"), g, 0);
            }
        }
    }
}
