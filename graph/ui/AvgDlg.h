#pragma once

// The smoothing filter dialog of a graph window: width and kind (mean or median) of the
// moving-average line of aggregated values, and whether only the smoothed line is drawn. It stays
// on top while the moving average is shown; hiding it switches the moving average off.

#include "core/ui/FormTranslation.h"
#include "graph/window/AggregatedCurve.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class TAvgDlg : public QWidget, public TTranslatableForm {
public:
    // lines belongs to the graph window; changed() redraws it; closed() runs when the dialog is
    // closed (a hide that is no close, the graph window minimised, closes nothing).
    TAvgDlg(QWidget* owner, TAggregateLines& lines, std::function<void()> changed, std::function<void()> closed);

    // The owner is going away: the dialog calls it no more.
    void Detach();
    void ApplyLanguage() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* TaggedLabel(const char* name, int textId);

    TAggregateLines& lines;
    std::function<void()> changed;
    std::function<void()> closed;
};
