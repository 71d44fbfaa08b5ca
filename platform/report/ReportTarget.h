#pragma once

// Where a report's bands draw: texts and lines placed in millimetres from the top left corner of
// the band being drawn. The painter target draws on a page; the recording target keeps every item
// so tests can check what a page shows and where.

#include <QString>
#include <vector>

struct TReportFont {
    QString Family = QStringLiteral("Arial");
    double PointSize = 10;
    bool Bold = false;
    bool Italic = false;
};

enum class TReportAlign { Left, Center, Right };

class TReportTarget {
public:
    virtual ~TReportTarget() = default;
    // The band origin on the page, in mm from the printable area's top left corner.
    void SetOrigin(double left, double top)
    {
        originLeft = left;
        originTop = top;
    }
    double OriginLeft() const { return originLeft; }
    double OriginTop() const { return originTop; }

    // text in the cell (left, top, width, height) of the current band; the text never leaves its
    // cell. A width of 0 lets the cell grow with its text to the band's right edge.
    virtual void Text(double left, double top, double width, double height, const QString& text,
                      const TReportFont& font, TReportAlign align = TReportAlign::Left) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    // The band width that a growing cell may fill.
    void SetBandWidth(double width) { bandWidth = width; }
    double BandWidth() const { return bandWidth; }

private:
    double originLeft = 0;
    double originTop = 0;
    double bandWidth = 0;
};

// One recorded text, its position on the page (origin applied), in mm.
struct TReportTextItem {
    int Page = 1;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    QString Text;
    TReportFont Font;
    TReportAlign Align = TReportAlign::Left;
};

class TRecordingReportTarget : public TReportTarget {
public:
    void Text(double left, double top, double width, double height, const QString& text, const TReportFont& font,
              TReportAlign align) override;
    void Line(double, double, double, double) override { ++lines; }
    void StartPage() { ++page; }

    std::vector<TReportTextItem> Items;
    int LineCount() const { return lines; }
    int PageCount() const { return page; }
    // The first item whose text equals text; null when none.
    const TReportTextItem* Find(const QString& text) const;

private:
    int page = 1;
    int lines = 0;
};
