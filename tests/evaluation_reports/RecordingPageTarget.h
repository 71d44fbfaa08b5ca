#pragma once

// A page target that lists what is drawn; every character is 100 logical units wide.

#include "evaluation/reports/PageTarget.h"

#include <QStringList>
#include <vector>

struct TRecordedText {
    int X, Y;
    double Angle;
    int Height;
    bool Bold;
    QString Text;
};

class TRecordingPageTarget : public TPageTarget {
public:
    static constexpr int CharWidth = 100;
    bool ScreenTarget = false;
    std::vector<TRecordedText> Texts;
    std::vector<QRect> Boxes;
    QStringList Lines; // "width x1,y1-x2,y2", "rect ...", "clip ..."

    bool Screen() const override { return ScreenTarget; }
    void SetPen(int width, TPageLine style) override
    {
        penWidth = width;
        penStyle = style;
    }
    void Line(int x1, int y1, int x2, int y2) override { Lines << Segment(x1, y1, x2, y2); }
    void Polyline(const QPolygon& points) override
    {
        for (int i = 1; i < points.size(); ++i)
            Line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
    }
    void Rectangle(int x1, int y1, int x2, int y2) override { Lines << QStringLiteral("rect ") + Segment(x1, y1, x2, y2); }
    void FillBox(const QRect& box, const QColor&) override { Boxes.push_back(box); }
    void Picture(const QRect& box, const QImage&) override
    {
        Lines << QStringLiteral("picture %1,%2-%3,%4").arg(box.left()).arg(box.top()).arg(box.right()).arg(box.bottom());
    }
    void SetClip(const std::optional<QRect>& box) override
    {
        Lines << (box ? QStringLiteral("clip %1,%2").arg(box->left()).arg(box->top()) : QStringLiteral("noclip"));
    }
    int TextWidth(const QString& text, int, bool) override { return CharWidth * int(text.size()); }
    void Text(int x, int y, double angle, int height, bool bold, const QString& text) override
    {
        Texts.push_back({x, y, angle, height, bold, text});
    }

    // The texts written with their top at y, in drawing order.
    QStringList TextsAt(int y) const
    {
        QStringList result;
        for (const TRecordedText& t : Texts)
            if (t.Y == y)
                result << t.Text;
        return result;
    }
    // The text written with its top at y (and its left edge at x when given).
    const TRecordedText* Find(const QString& text, int y, std::optional<int> x = std::nullopt) const
    {
        for (const TRecordedText& t : Texts)
            if (t.Text == text && t.Y == y && (!x || t.X == *x))
                return &t;
        return nullptr;
    }

private:
    QString Segment(int x1, int y1, int x2, int y2) const
    {
        return QStringLiteral("%1%2 %3,%4-%5,%6")
            .arg(penStyle == TPageLine::Solid ? QString() : QStringLiteral("dotted "))
            .arg(penWidth)
            .arg(x1)
            .arg(y1)
            .arg(x2)
            .arg(y2);
    }
    int penWidth = 1;
    TPageLine penStyle = TPageLine::Solid;
};

// The left edge a text of n characters gets when aligned to x.
inline int AlignedLeft(int x, int chars, TPageAlign align)
{
    const int width = TRecordingPageTarget::CharWidth * chars;
    return align == TPageAlign::Centre ? x - width / 2 : align == TPageAlign::Right ? x - width : x;
}
