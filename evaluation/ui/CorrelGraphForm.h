#pragma once

// The correlation window of a graph window: a scatter plot of the graph's first sensor against its
// second, or their cross-correlogram, or the autocorrelogram of the first sensor, over the graph's
// period, value type and source type. It opens its own read-only cursors, computes when it opens,
// after an interval change and when the largest differences are switched on, and caches the
// drawn picture so that painting only copies it. It never changes the graph window or a series.

#include "core/ui/FormTranslation.h"
#include "evaluation/correlation/CorrelationDiagram.h"
#include "evaluation/correlation/CorrelogramWorker.h"
#include "evaluation/ui/EvaluationWindowParts.h"
#include "graph/window/GraphEvaluationService.h"

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTimeEdit;
class TPagePaintBox;
class TGraphCanvas;
struct TGraphSensor;

// The window's dialogs, replaced by tests.
struct TCorrelDialogs {
    TAskTextDialog AskText;
    TPrinterDialog SetUpPrinter;
};

class TCorrelGraphForm : public QMainWindow, public TTranslatableForm {
    Q_OBJECT
public:
    // type -1: the autocorrelogram for a graph of one sensor, else the scatter plot. The cursors
    // are the graph's first and second sensor (the first twice for a single sensor).
    TCorrelGraphForm(const TGraphEvaluationContext& graph, std::unique_ptr<TGraphSensor> first,
                     std::unique_ptr<TGraphSensor> second, int type);
    ~TCorrelGraphForm() override;

    void ApplyLanguage() override;
    // Recomputes (when the value type or interval allows) and redraws.
    void UpdateFromGraph();
    // The graph window was evaluated anew: its period, value and source type, the span and the
    // curves' ranges and time shifts are taken over, then UpdateFromGraph.
    void TakeOver(const TGraphEvaluationContext& now);
    // One complete diagram on the canvas in its current mapping; the printer's text height is
    // used on a printer canvas.
    // printerDotsPerInch: the printer's resolution, which keeps printed texts readable.
    void DrawDiagram(TGraphCanvas& canvas, int printerTextHeight, int printerDotsPerInch = 0);
    void Print(QPrinter& printer);
    // A press on the paint box at a device point: edits the scale end there.
    void PressAt(QPoint device);
    void EditHeader();

    TCorrelDialogs Dialogs;
    int DiagramType() const { return type; }
    const TCorrelValues& Values() const { return values; }
    const TPairStatistics& Statistics() const { return stats; }
    const TCorrelDiagram& Diagram() const { return diagram; }
    bool HasPicture() const { return !picture.isNull(); }
    // The correlogram shown is still being computed (off this window's thread).
    bool CalculatingCorrelogram() const { return correlogramWorker.Running(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // F5 and F6 reach the main window, from whichever control has the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void TakeOverSpan();
    void EnableControls();
    void CalcCorrelation();
    void SetType(int index);
    void Redraw();
    void DropPicture();
    // Reads the span; a failure is reported only when asked (an edit or a redraw), never while painting.
    bool ReadSpan(bool report);
    void PaintBox(QPainter& painter, QSize size);
    void PrepareDiagram();
    void SwitchDifferences(bool on);
    // What the correlogram shown depends on.
    struct TCorrelogramKey {
        bool AutoCorrelation = true;
        int ValueType = cvSingle;
        double Start = 0;
        double Span = 0;
        int Values = 0; // the computation of the value pairs
        bool operator==(const TCorrelogramKey&) const = default;
    };
    TCorrelogramKey CorrelogramKey() const;
    const TCorrelogram* ReadyCorrelogram() const;
    // Starts computing the correlogram shown unless it is ready or on its way.
    void RequestCorrelogram();
    void CancelCorrelogram();
    void CorrelogramDone(const TCorrelogram& result);

    TGraphEvaluationContext graph;
    std::unique_ptr<TGraphSensor> first;
    std::unique_ptr<TGraphSensor> second;
    int sensorCount = 1;
    int type = ctScatter;
    double interval = 1.0 / 24;
    bool spanValid = true;
    bool withDifferences = false;
    bool intervalChanged = false;
    TCorrelValues values;
    TPairStatistics stats;
    TCorrelDiagram diagram;
    QImage picture;
    int valuesComputed = 0;
    TCorrelogram correlogram;
    std::optional<TCorrelogramKey> correlogramFor; // what correlogram was computed for
    std::optional<TCorrelogramKey> requested;      // what the worker computes
    TCorrelogramWorker correlogramWorker{this, [this](const TCorrelogram& result) { CorrelogramDone(result); }};

    TPagePaintBox* paintBox = nullptr;
    QPushButton* redrawButton = nullptr;
    QLabel* spanLabel = nullptr;
    QLineEdit* spanDaysEdit = nullptr;
    QTimeEdit* spanTimeEdit = nullptr;
    QLabel* intervalLabel = nullptr;
    QTimeEdit* intervalEdit = nullptr;
    QComboBox* typeBox = nullptr;
    QAction* differencesItem = nullptr;
};

// Opens the correlation window of the context's graph window, or brings its open one to the
// front; null, after a message, when a sensor cannot be opened.
TCorrelGraphForm* OpenCorrelationWindow(const TGraphEvaluationContext& context);
