#pragma once

// The numeric table beside a graph window: seven rows of the sensor's single values or of its
// daily, monthly or yearly values around the ruler, the range's statistics, and printing of the
// whole range. The graph keeps it in step through NewGrid, UpdateGrid and TimeExtentChanged and
// learns of ruler moves the table makes through OnRulerMoved. Opened beside a graph window it
// follows the window's events, types values into its editor and lists its information entries.

#include "core/ui/FormTranslation.h"
#include "evaluation/numeric/NumericTable.h"
#include "evaluation/numeric/SingleValueReport.h"
#include "evaluation/ui/EvaluationWindows.h"
#include "graph/window/GraphInfoService.h"
#include "platform/report/TextLinesPrint.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPrinter;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class TGraphForm;
class TSensorData;
class QTabWidget;
class QTreeWidget;
struct TGraphSensor;
struct TNumericPageRange;

class TNumForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    TNumForm(const TEvaluationContext& context, std::unique_ptr<TGraphSensor> sensor);
    ~TNumForm() override;

    void NewGrid(int kind);
    void UpdateGrid(bool rebuild, double time);
    void TimeExtentChanged(double start, double end);
    // After an edit in the graph editor: the single-value rows read the edited values again.
    void UpdateChangedVals();
    // The graph's information entries within the range; the page shows only when it has some.
    void UpdateInfoList();

    // The graph window's events.
    void GraphRulerMoved(double time);
    void GraphRangeChanged(double start, double end);
    void GraphValueTypeChanged(int valueType);
    void GraphCurveChanged();
    void GraphClosed();
    void ApplyLanguage() override;

    double RulerTime() const { return rulerTime; }
    int Kind() const { return kind; }
    std::function<void(double time)> OnRulerMoved;

    // The text page of daily, monthly or yearly values over the whole range.
    QStringList TextPage() const;
    TTextBlocks TextPageBlocks() const;
    void Print(QPrinter& printer);
    void Preview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;


private:
    void BuildControls();
    void ShowSensorLabels();
    void UpdateRecords();
    // The graph's editor runs on the table's curve: typed values go into its edit table.
    bool EditMode() const;
    // The series the graph shows for the table's curve: the edit table while editing.
    TSensorData& Series() const;
    void ApplyEditMode();
    void ValueTyped(QTableWidgetItem* item);
    void ScrollTick();
    void EditInfoEntry(int index);
    void FillRows(const TNumericRows& rows);
    void WidenColumnsToContents();
    void SelectRow(int row);
    void RowSelected();
    void StepRuler(int steps);
    void MoveRulerTo(double time);
    void UpdateStatisticLabels();
    void ApplyStatisticChecks();
    void ShowPopup(const QPoint& at);
    TNumericFormat Format() const;
    TSingleValueSummary RangeSummary() const;
    TNumericPageRange PageRange() const;
    TSingleValueView View() const;
    int SourceType() const;

    TEvaluationContext context;
    QPointer<TGraphForm> graph;
    std::optional<TGraphInfoSource> infoSource;
    std::vector<TGraphInfoEntry> infoEntries;
    QPoint mousePosition; // over the grid's rows, while a button is held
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
    QTimer* timer = nullptr;
};
