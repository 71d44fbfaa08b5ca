#pragma once

// The gap search window of a graph window: lists the gaps of the shown series (long steps between
// values, or whole days without values); a double click shows a gap in the graph window with the
// rulers on its ends; the list can be printed. Several may be open, each bound to its window.

#include "core/ui/FormTranslation.h"
#include "graph/window/GapSearch.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTimeEdit;
class TGraphDateField;
class TGraphForm;

class TSearchGapForm : public QWidget, public TTranslatableForm {
public:
    explicit TSearchGapForm(TGraphForm* graph);

    void ApplyLanguage() override;

    void Search();
    // Shows the gap of a list row in the graph window.
    void OpenGap(int row);
    const std::vector<TGapEntry>& Gaps() const { return gaps; }

    // Sounds when a search cannot run or finds nothing (replaced by tests).
    std::function<void()> Beep;

private:
    void BuildControls();
    void SetMissingDaysMode(bool missingDays);
    void ShowListMenu(QPoint position);
    void PrintList();

    TGraphForm* graph;
    std::vector<TGapEntry> gaps;
    QListWidget* resultListBox = nullptr;
    TGraphDateField* startDatePicker = nullptr;
    TGraphDateField* endDatePicker = nullptr;
    QTimeEdit* gapTimePicker = nullptr;
    QSpinBox* daysEdit = nullptr;
    QLabel* label3 = nullptr;
    QCheckBox* missingDaysCheckBox = nullptr;
};
