#pragma once

// The navigation bar of a single-sensor graph window: the whole extent of the series with the
// shown range as a black bar. A click moves the range to the time clicked, keeping its span; a
// double click left of the bar shows the whole series. The day overview draws the daily values
// across the bar in red.

#include "graph/window/DayOverview.h"

#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

class TGraphNavBar : public QWidget {
public:
    explicit TGraphNavBar(QWidget* parent);

    // Clears the day overview.
    void SetExtent(double first, double last, double start, double end);
    void SetDayOverview(std::vector<TDayMark> marks);
    const std::vector<TDayMark>& DayOverviewMarks() const { return dayOverview; }
    std::function<void(double)> OnMoveTo; // the new start time
    std::function<void()> OnShowAll;

    QRect BarRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double first = 0, last = 0, start = 0, end = 0;
    std::vector<TDayMark> dayOverview;
    void PaintDayOverview(QPainter& painter, const QRect& bar) const;
    int TextWidth() const;
    bool HasExtent() const { return last > first; }
};
