#pragma once

// The depth diagram window: the chosen parameters against the depth read at the same moments,
// either live over the last minutes of a monitoring run or over a station's stored series in a
// time range. The curves are drawn into a picture of the paint box's size; paints and the depth
// labels (which change with every sample) only copy it.

#include "graph/window/LiveSeries.h"
#include "sonde/window/DepthDiagram.h"
#include "sonde/ui/MonitoringViewWindow.h"

#include <QImage>
#include <QRegion>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class TGraphForm;

class TDepthGraphForm : public TMonitoringViewWindow {
    Q_OBJECT
public:
    // Over the run's sensors names (up to six) against depthSensor; the time window is 600 s.
    TDepthGraphForm(QWidget* owner, TOnlineMonitoringManager& manager, const QStringList& names, const QString& depthSensor);
    // Over stored series of the station; empty until SetDepthSensor and AddParameterSensor.
    TDepthGraphForm(QWidget* owner, int workspace, const QString& station);
    ~TDepthGraphForm() override;

    // Stored series: the depth sensor (its range the record's y axis) and one more parameter (up
    // to six). False, changing nothing, when the sensor is not in the workspace.
    bool SetDepthSensor(const QString& station, const QString& sensor);
    void SetDepthRange(double min, double max);
    bool AddParameterSensor(const QString& station, const QString& sensor, const QColor& color, double min, double max);
    // The time range of stored series (0: unset, everything is drawn).
    void SetTimeRange(double start, double end);
    double StartTime() const { return startTime; }
    double EndTime() const { return endTime; }
    // The graph window the diagram was opened from: a saved configuration takes its period.
    void SetGraphWindow(TGraphForm* graph);
    // Keeps the diagram under name among the workspace's multigraph configurations.
    bool SaveConfig(const QString& name);

    const TDepthDiagramData& Data() const { return data; }
    int TimeWindow() const { return timeWindow; }
    void SetTimeWindow(int seconds);
    // Swaps the depth range's ends (the deepest reading at the top or at the bottom).
    void FlipDepth();
    void RedrawDiagram() { PaintDiagram(false); }
    void RefreshDiagram() { PaintDiagram(true); }
    // The diagram on the printer's page.
    void PrintDiagram(QPrinter& printer);
    // A click on the paint box (device pixels): an end of the depth or a parameter range under it
    // is asked for and set.
    void ClickAt(QPoint device);
    // A text question (a range end, a configuration name): caption, prompt, the answer preset, the
    // most characters the answer's column holds; false on Cancel. An input box that stops typing at
    // that width unless replaced (tests).
    std::function<bool(const QString& caption, const QString& prompt, QString& answer, int maxLength)> AskText;
    // A date and time question (caption, the time preset); false on Cancel. The shared date and
    // time dialog unless replaced (tests).
    std::function<bool(const QString& caption, double& t)> AskTime;
    // The PDF file a print goes into on a machine without printers; empty on Cancel. A save
    // dialog unless replaced (tests).
    std::function<QString()> AskPdfFile;
    // "Set": asks the start, then the end of the stored time range.
    void AskTimeRange();
    // The paint box's picture; null before the first paint.
    const QImage& Picture() const { return buffer; }

    void NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t flags) override;
    void Redraw() override { RedrawDiagram(); }
    void RepaintDepth() override { RefreshDiagram(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // useBuffer: the picture as it is (made when there is none); else drawn anew. Then what
    // changed on it, and the owner's depth labels when they changed, are shown.
    void PaintDiagram(bool useBuffer);
    // Draws the picture; the part (device pixels) that may have changed.
    QRegion DrawBuffer();
    void PaintBox(QPainter& painter, const QRegion& region);
    // The owner's depth labels as the paint box shows them under the diagram; none without one.
    QStringList DepthLabels() const;
    // The band of the paint box the depth labels are drawn in.
    QRect LabelBand() const;
    void Build();
    void BuildMenu();
    void PrintCommand();
    void SaveCommand();
    // The span drawn: the run's last minutes, or the stored time range.
    TDepthSpan Span() const;
    void UpdateCaption();
    // Whether the series drawn are there (a run's go with the run).
    bool HasSeries() const { return manager || !storedSeries.empty(); }
    // The logical rectangle the curves may have drawn on.
    QRect DrawCurvesOn(TGraphCanvas& canvas);
    void Invalidate();

    TDepthDiagramData data;
    TDepthReadCache readCache; // a run's rows, read on as they come
    TLiveRunCopies runCopies;   // a run's readings in memory, drawn without reading its table
    bool live = false;
    int workspace = 0;
    QString station;
    std::vector<std::unique_ptr<TSensorData>> storedSeries;
    double startTime = 0;
    double endTime = 0;
    QPointer<TGraphForm> graphWindow;
    int timeWindow = 600;
    QImage buffer;
    QImage axes; // the buffer's background: white with the axes
    QRect curvesDrawn; // the buffer shows the axes outside these pixels
    // The depth labels the whole label band shows; none when unknown.
    std::optional<QStringList> shownLabels;
    int axesFontHeight = 0;
    int screenFontHeight = 300;
    QWidget* paintBox;
};
