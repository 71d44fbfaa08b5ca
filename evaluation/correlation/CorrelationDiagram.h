#pragma once

// The correlation diagram on a graph canvas (screen picture or printer page): a scatter plot of
// two series, or a cross- or autocorrelogram, with axes, the period, the title, the header line,
// the pair statistics and the largest differences. The page is 8000 x 10400 logical units with y
// upward and the plot at x 0..6000 (the scatter plot's x extent made as long as its height),
// y 0..6000. Also: the span check and the zones at the axis ends that edit the scales.

#include "evaluation/correlation/CorrelationValues.h"
#include "graph/draw/LogicalMapping.h"

#include <QPoint>
#include <QString>
#include <functional>

class TGraphCanvas;


enum TCorrelDiagramType : int { ctScatter = 0, ctCrossCorrelogram = 1, ctAutoCorrelogram = 2 };

constexpr int CorrelPageWidth = 8000;
constexpr int CorrelPageHeight = 10400;
constexpr int CorrelLeftMargin = 1000;
constexpr int CorrelBottomMargin = 2400;
constexpr int CorrelPlotSize = 6000;

// Puts the diagram's page onto the canvas: over w x h pixels on a screen or picture, on the
// printer's page (with the print options' offsets and scales) in printer mode.
void SetCorrelationMapping(int w, int h, TGraphCanvas& canvas, bool printerMode);
// The page over w x h screen pixels, for turning a click into logical units.
TLogicalMapping CorrelationScreenMapping(int w, int h);

// The factor that makes f x 6000 logical x units as long on the device as 6000 logical y units.
double SquareFactor(const TLogicalMapping& mapping);

// Text height on a page of width x height (pixels of a paint box, or millimetres of paper) for
// the option's size: (size x q + size) / 2 with q = 0.4 x width / height.
int CorrelationTextHeight(int optionSize, double width, double height);
// The printer's: the page in millimetres, two thirds of it for a full-size portrait page.
int CorrelationPrinterTextHeight(int printFontHeight, double widthMm, double heightMm, bool fullSizePortrait);

// No printed text of the diagram is smaller than this.
constexpr double MinPrintedTextPoints = 6;
// The logical height of a text points high on a printer of dotsPerInch drawn through mapping.
int PrinterTextHeightOfPoints(const TLogicalMapping& mapping, int dotsPerInch, double points);

struct TCorrelAxisSeries {
    QString Name;
    QString Unit;
    double Min = 0;
    double Max = 1;
};

struct TCorrelDiagram {
    int Type = ctScatter;
    TCorrelAxisSeries First;  // x of the scatter plot
    TCorrelAxisSeries Second; // y of the scatter plot
    double CorrelMin = -2;    // y range of the correlograms
    double CorrelMax = 2;
    double SquareFactor = 1; // scatter plot only
    double Span = 1;         // correlograms, days
    int ValueType = cvSingle;
    double Start = 0;
    double End = 0;
    bool HasValues = true; // the first series has a value in the graph's shown period
    const TCorrelValues* Values = nullptr;
    const TPairStatistics* Stats = nullptr;
    // The correlogram when computed already; while it is pending no bars are drawn, without it
    // the bars are computed while drawing.
    const TCorrelogram* Correlogram = nullptr;
    bool CorrelogramPending = false;
    bool ShowDifferences = false; // option on and the values computed with it
    QString Header;
    int ScreenTextHeight = 300;
    int PrinterTextHeight = 300;
    int MinPrinterTextHeight = 0; // logical height of the smallest printed text (MinPrintedTextPoints)
    std::function<QString(double)> FormatValue;
};

// Logical x of a scatter value and of a correlogram lag, logical y of a value (y range of the
// type); limited to -32768..32767, 0 for an empty range.
int ScatterX(const TCorrelDiagram& d, double value);
int LagX(const TCorrelDiagram& d, double lagTime);
int ValueY(const TCorrelDiagram& d, double value);

// Draws the whole diagram in the canvas's current mapping.
void DrawCorrelationDiagram(TGraphCanvas& canvas, const TCorrelDiagram& d);
// Only the header line, over a white band (after the header was edited).
void DrawCorrelationHeader(TGraphCanvas& canvas, const TCorrelDiagram& d);

// The span of the correlograms from the days box and the time picker's time of day.
enum class TSpanCheck { Valid, NotANumber, Zero };
TSpanCheck ReadCorrelationSpan(const QString& daysText, double timeOfDay, double& span);

// Which scale end a click at a logical point edits (textHeight: the screen's).
enum class TScaleZone { None, YMax, YMin, XMin, XMax };
TScaleZone ScaleZoneAt(const TCorrelDiagram& d, QPoint logical, int textHeight);
