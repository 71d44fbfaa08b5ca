#pragma once

// The live depth diagram of a monitoring run: the chosen parameters against the depth read at the
// same moments over the last minutes of the run. The curves are drawn into a picture of the paint
// box's size; paints and the depth labels (which change with every sample) only copy it.

#include "sonde/window/DepthDiagram.h"
#include "sonde/ui/MonitoringViewWindow.h"

#include <QImage>
#include <functional>

class QPrinter;

class TDepthGraphForm : public TMonitoringViewWindow {
    Q_OBJECT
public:
    // Over the run's sensors names (up to six) against depthSensor; the time window is 600 s.
    TDepthGraphForm(QWidget* owner, TOnlineMonitoringManager& manager, const QStringList& names, const QString& depthSensor);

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
    // The question for a range end (caption, prompt, the answer preset); false on Cancel. A
    // standard input box unless replaced (tests).
    std::function<bool(const QString& caption, const QString& prompt, QString& answer)> AskRangeEnd;
    // The paint box's picture; null before the first paint.
    const QImage& Picture() const { return buffer; }

    void NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t flags) override;
    void Redraw() override { RedrawDiagram(); }
    void RepaintDepth() override { RefreshDiagram(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // useBuffer: the picture as it is (made when there is none); else drawn anew. Then shown.
    void PaintDiagram(bool useBuffer);
    void DrawBuffer();
    void PaintBox(QPainter& painter);
    void BuildMenu();
    void PrintCommand();
    double RangeEnd() const;
    double RangeStart() const;
    void UpdateCaption();

    TDepthDiagramData data;
    int timeWindow = 600;
    QImage buffer;
    int screenFontHeight = 300;
    QWidget* paintBox;
};
