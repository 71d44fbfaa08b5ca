/*
 * Draws a time extent as a bar between its first and last date and turns clicks on it back into
 * times. Painting and mouse handling both take their geometry from BarRect, so a click meets what
 * is drawn. SetExtent drops the day marks, so SetDayOverview must be called after it. The widget
 * does not move its range itself: it reports the wish through its callbacks, and the owner answers
 * with a new SetExtent.
 */
#include "graph/ui/GraphNavBar.h"

#include "graph/draw/DateTexts.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TGraphNavBar::TGraphNavBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NavBar"));
    // The 6 extra pixels are the margins of 3 above and below the bar in BarRect.
    setFixedHeight(fontMetrics().height() + 6);
}

void TGraphNavBar::SetExtent(double f, double l, double s, double e)
{
    first = f;
    last = l;
    start = s;
    end = e;
    dayOverview.clear();
    update();
}

void TGraphNavBar::SetDayOverview(std::vector<TDayMark> marks)
{
    dayOverview = std::move(marks);
    update();
}

// Position is the share of the bar's width and Level the share of its height, counted from the
// bottom. With the bar at 100 and 400 wide, Position 0.25 lands at x 200.
void TGraphNavBar::PaintDayOverview(QPainter& painter, const QRect& bar) const
{
    const int top = bar.top() + 1;
    const int bottom = bar.bottom() - 1;
    painter.setPen(QPen(Qt::red, 1));
    QPoint pen(bar.left(), (top + bottom) / 2);
    for (const TDayMark& mark : dayOverview) {
        const int x = bar.left() + int(mark.Position * bar.width());
        // A mark with NoBlock draws a line of full height, and the curve goes on from its foot.
        if (mark.NoBlock) {
            painter.drawLine(x, top, x, bottom);
            pen = QPoint(x, bottom);
        } else {
            const QPoint to(x, bottom - int(mark.Level * (bottom - top)));
            painter.drawLine(pen, to);
            pen = to;
        }
    }
}

int TGraphNavBar::TextWidth() const
{
    return fontMetrics().horizontalAdvance(DisplayDateText(first)) + 8;
}

// Leaves equal room for a date on both sides. With a width of 500 and a text width of 80 the bar
// starts at 84 and is 332 wide, which leaves 84 on the right; a narrow window gives width 0, not a
// negative one.
QRect TGraphNavBar::BarRect() const
{
    const int text = TextWidth();
    return QRect(text + 4, 3, std::max(0, width() - 2 * text - 8), height() - 6);
}

void TGraphNavBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect bar = BarRect();
    // This also guards the division in xOf, as last must be greater than first.
    if (!HasExtent() || bar.width() <= 40)
        return;
    painter.fillRect(bar, Qt::white);
    painter.setPen(Qt::gray);
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    // Times outside the extent are held at the bar's ends.
    auto xOf = [&](double t) {
        return std::clamp(bar.left() + int((t - first) / (last - first) * bar.width()), bar.left(),
                          bar.right());
    };
    const int x0 = xOf(start);
    // A very short range still shows as one pixel.
    const int x1 = std::max(xOf(end), x0 + 1);
    painter.fillRect(QRect(x0, bar.top() + 1, x1 - x0, bar.height() - 2), Qt::black);
    // Drawn after the black range so that the red line stays visible on it.
    PaintDayOverview(painter, bar);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, bar.left() - 4, height()), Qt::AlignRight | Qt::AlignVCenter,
                     DisplayDateText(first));
    painter.drawText(QRect(bar.right() + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     DisplayDateText(last));
}

void TGraphNavBar::mousePressEvent(QMouseEvent* event)
{
    const QRect bar = BarRect();
    const int x = event->position().toPoint().x();
    if (event->button() != Qt::LeftButton || !HasExtent() || x < bar.left() || x > bar.right() || !OnMoveTo)
        return;
    // The reverse of xOf: a click in the middle of an extent from 10 to 20 reports 15 as the new
    // start.
    OnMoveTo(first + double(x - bar.left()) / bar.width() * (last - first));
}

void TGraphNavBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->position().x() < BarRect().left() && HasExtent() && OnShowAll)
        OnShowAll();
}
