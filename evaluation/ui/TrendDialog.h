#pragma once

// The trend polynomial of a graph window: the small dialog that sets the polynomial's degree and
// whether the smoothed values feed it, and the graph's trend object built on it.

#include "core/ui/FormTranslation.h"
#include "evaluation/statistics/TrendPoly.h"
#include "graph/window/GraphEvaluationService.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The degree a typed text sets: 0..9; none for any other number or text.
std::optional<int> TypedTrendDegree(const QString& text);

class TTrendDlg : public QDialog, public TTranslatableForm {
public:
    explicit TTrendDlg(TTrendPoly& trend, QWidget* owner = nullptr);

    // Its texts follow a language switch while it is open or hidden for the next showing.
    void ApplyLanguage() override;

    bool UseSmoothedValues() const;
    // Runs when the degree or the value choice changed, and when the dialog is closed. A hide
    // that is no close (the graph window minimised) closes nothing.
    std::function<void()> Changed;
    std::function<void()> Closed;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTrendPoly& trend;
    QLineEdit* orderEdit;
    QSpinBox* orderUpDown;
    QCheckBox* useSmoothedBox;

    void SetDegree(int degree);
    void ApplyTypedDegree();
    void Notify(const std::function<void()>& handler) const;
};

// The graph window's trend: the polynomial, solved and drawn on every paint while active. Its
// dialog belongs to the graph window (owner) and opens centred on the screen.
class TGraphTrend : public IGraphTrend {
public:
    explicit TGraphTrend(std::function<void()> changed, QWidget* owner = nullptr);
    ~TGraphTrend() override;

    bool Active() const override { return active; }
    void SetActive(bool on) override;
    bool FromSmoothedValues() const override;
    void Clear() override { poly.Clear(); }
    void AddPoint(double value, double time) override { poly.AddPoint(value, time); }
    void Draw(const TGraphView& view, TGraphCanvas& canvas, double from, double to) override;

    TTrendDlg& Dialog() { return *dialog; }
    const TTrendPoly& Poly() const { return poly; }

private:
    TTrendPoly poly;
    QPointer<TTrendDlg> dialog; // freed with its owner when that goes first
    std::function<void()> changed;
    bool active = false;
    bool placed = false;
};
