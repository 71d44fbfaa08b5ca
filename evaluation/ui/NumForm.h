#pragma once

// The numeric table beside a graph window: seven rows of the sensor's single values or of its
// daily, monthly or yearly values around the ruler, the range's statistics, and printing of the
// whole range. The graph keeps it in step through NewGrid, UpdateGrid and TimeExtentChanged and
// learns of ruler moves the table makes through OnRulerMoved.

#include "core/ui/FormTranslation.h"
#include "evaluation/numeric/NumericTable.h"
#include "evaluation/numeric/SingleValueReport.h"
#include "evaluation/ui/EvaluationWindows.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPrinter;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
struct TGraphSensor;

class TNumForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    TNumForm(const TEvaluationContext& context, std::unique_ptr<TGraphSensor> sensor);
    ~TNumForm() override;

    void NewGrid(int kind);
    void UpdateGrid(bool rebuild, double time);
    void TimeExtentChanged(double start, double end);
    void ApplyLanguage() override;

    double RulerTime() const { return rulerTime; }
    int Kind() const { return kind; }
    std::function<void(double time)> OnRulerMoved;

    // The text page of daily, monthly or yearly values over the whole range.
    QStringList TextPage() const;
    void Print(QPrinter& printer);
    void Preview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillRows(const TNumericRows& rows);
    void SelectRow(int row);
    void RowSelected();
    void StepRuler(int steps);
    void MoveRulerTo(double time);
    void UpdateStatisticLabels();
    void ShowPopup(const QPoint& at);
    TNumericFormat Format() const;
    TSingleValueSummary RangeSummary() const;
    TSingleValueView View() const;
    int SourceType() const;

    TEvaluationContext context;
    std::unique_ptr<TGraphSensor> sensor;
    int kind = 0;
    double rulerTime = 0;
    TNumericRows shown;
    bool filling = false;
    QFont printFont;

    QLabel* auswLabel = nullptr;
    QLabel* vonLabel = nullptr;
    QLabel* bisLabel = nullptr;
    QLabel* msLabel = nullptr;
    QLabel* ssLabel = nullptr;
    QLabel* dimLabel = nullptr;
    QLabel* maxLabel = nullptr;
    QLabel* minLabel = nullptr;
    QLabel* meanLabel = nullptr;
    QLabel* sumLabel = nullptr;
    QTabWidget* pages = nullptr;
    QTableWidget* grid = nullptr;
    QTreeWidget* infoList = nullptr;
    QCheckBox* printMinMax = nullptr;
};
