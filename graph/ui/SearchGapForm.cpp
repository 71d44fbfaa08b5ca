/*
 * Searches the active sensor's series for gaps and lists them. The constructor builds the
 * controls, translates them and presets the period from the data; Search reads the controls, fills
 * gaps and adds one list row per entry in the same order. Opening a row relies on that shared
 * order to find the gap whose ends go to the graph window, and printing takes its texts from the
 * same entries.
 */
#include "graph/ui/SearchGapForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/PrintDialog.h"
#include "graph/ui/GraphDateField.h"
#include "graph/ui/GraphForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

// The graph window is the Qt parent, so this window is destroyed with it and the graph pointer
// stays usable until then. Closing deletes the form. The controls must exist before ApplyLanguage,
// which sets the suffix of daysEdit.
TSearchGapForm::TSearchGapForm(TGraphForm* graph)
    : QWidget(graph, Qt::Window | Qt::WindowStaysOnTopHint), graph(graph)
{
    setObjectName(QStringLiteral("SearchGapForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 833);
    Beep = [] { QApplication::beep(); };
    BuildControls();
    ApplyLanguage();
    const TBinSensorData& data = *graph->Sensor(graph->ActiveSensor()).Data;
    const double today = std::floor(NowDateTime());
    // The preset covers all values in whole days, with the end on the day after the last one:
    // values from 45000.3 to 45010.6 give 45000 and 45011. A time of 0 means that there is no
    // data; the period then runs from seven days ago to tomorrow.
    startDatePicker->SetDate(data.FirstTime != 0 ? std::floor(data.FirstTime) : today - 7);
    endDatePicker->SetDate(data.LastTime != 0 ? std::floor(data.LastTime) + 1 : today + 1);
    resize(420, 360);
    CentreOnScreen(*this);
}

void TSearchGapForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    resultListBox = new QListWidget(this);
    resultListBox->setObjectName(QStringLiteral("ResultListBox"));
    resultListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(resultListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenGap(resultListBox->row(item)); });
    connect(resultListBox, &QListWidget::customContextMenuRequested, this, &TSearchGapForm::ShowListMenu);
    layout->addWidget(resultListBox, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    // The tag holds the number of the label's text; the text itself is filled in later by
    // TranslateComponents.
    auto label = [&](const char* name, int text, int row) {
        auto* l = new QLabel(panel);
        l->setObjectName(QString::fromLatin1(name));
        SetTag(l, text);
        grid->addWidget(l, row, 0);
        return l;
    };
    label("Label1", 51, 0);
    label("Label2", 52, 1);
    label3 = label("Label3", 834, 2);
    startDatePicker = new TGraphDateField(panel);
    startDatePicker->setObjectName(QStringLiteral("StartDatePicker"));
    endDatePicker = new TGraphDateField(panel);
    endDatePicker->setObjectName(QStringLiteral("EndDatePicker"));
    grid->addWidget(startDatePicker, 0, 1, 1, 2);
    grid->addWidget(endDatePicker, 1, 1, 1, 2);
    daysEdit = new QSpinBox(panel);
    daysEdit->setObjectName(QStringLiteral("DaysEdit"));
    daysEdit->setRange(0, 365);
    gapTimePicker = new QTimeEdit(panel);
    gapTimePicker->setObjectName(QStringLiteral("GapTimePicker"));
    gapTimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(daysEdit, 2, 1);
    grid->addWidget(gapTimePicker, 2, 2);
    missingDaysCheckBox = new QCheckBox(panel);
    missingDaysCheckBox->setObjectName(QStringLiteral("SearchMissingDaysCheckBox"));
    SetTag(missingDaysCheckBox, 835);
    connect(missingDaysCheckBox, &QCheckBox::toggled, this, &TSearchGapForm::SetMissingDaysMode);
    grid->addWidget(missingDaysCheckBox, 3, 0, 1, 3);
    layout->addWidget(panel);

    auto* search = new QPushButton(this);
    search->setObjectName(QStringLiteral("SearchButton"));
    SetTag(search, 832);
    connect(search, &QPushButton::clicked, this, &TSearchGapForm::Search);
    layout->addWidget(search, 0, Qt::AlignHCenter);
}

// Can run again after a language change, since it only sets texts and leaves dates and results
// alone.
void TSearchGapForm::ApplyLanguage()
{
    TranslateComponents(this);
    // A suffix has no tag.
    daysEdit->setSuffix(QLatin1Char(' ') + LangText(91));
}

// Whole missing days need no minimum width, so the width fields are switched off. Their values are
// kept for when the box is cleared.
void TSearchGapForm::SetMissingDaysMode(bool missingDays)
{
    for (QWidget* w : {static_cast<QWidget*>(label3), static_cast<QWidget*>(daysEdit),
                       static_cast<QWidget*>(gapTimePicker)})
        w->setEnabled(!missingDays);
}

void TSearchGapForm::Search()
{
    // Reversed dates are swapped in the fields too, so the user sees the period that is really
    // searched.
    if (endDatePicker->Date() < startDatePicker->Date()) {
        const double start = startDatePicker->Date();
        startDatePicker->SetDate(endDatePicker->Date());
        endDatePicker->SetDate(start);
    }
    resultListBox->clear();
    gaps.clear();
    const bool missingDays = missingDaysCheckBox->isChecked();
    // The width is in days: 1 day and 06:00 give 1 + 21600000 / 86400000 = 1.25.
    const double width = daysEdit->value() + gapTimePicker->time().msecsSinceStartOfDay() / 86400000.0;
    // A zero width is refused except in missing days mode, where it has no meaning. The old
    // results are gone by then, so the list stays empty.
    if (width == 0 && !missingDays) {
        daysEdit->setFocus();
        Beep();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The active sensor is looked up at each search, so it may differ from the one that set the
    // dates when the form opened.
    TBinSensorData& data = *graph->Sensor(graph->ActiveSensor()).Data;
    gaps = SearchGaps(data, startDatePicker->Date(), endDatePicker->Date(), width, missingDays);
    QApplication::restoreOverrideCursor();
    for (const TGapEntry& gap : gaps)
        resultListBox->addItem(gap.Text);
    if (gaps.empty())
        Beep();
}

// The row is used as an index into gaps; -1 or a row past the end is ignored.
void TSearchGapForm::OpenGap(int row)
{
    if (row < 0 || row >= int(gaps.size()))
        return;
    graph->ShowGap(gaps[size_t(row)].Start, gaps[size_t(row)].End);
}

void TSearchGapForm::ShowListMenu(QPoint position)
{
    if (resultListBox->count() == 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu"));
    QAction* print = menu.addAction(LangText(286), this, &TSearchGapForm::PrintList);
    print->setObjectName(QStringLiteral("PrintMenuItem"));
    // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the list box with its frame.
    menu.exec(resultListBox->viewport()->mapToGlobal(position));
}

void TSearchGapForm::PrintList()
{
    // The texts are collected before the dialog opens, so the printout matches the list as it
    // stood when printing was asked for.
    QStringList lines;
    for (const TGapEntry& gap : gaps)
        lines << gap.Text;
    QPrinter printer;
    if (!RunPrintDialog(printer, this))
        return;
    QTextDocument document;
    document.setPlainText(lines.join(QLatin1Char('\n')));
    PrintShowingFailure(printer, [&] { document.print(&printer); });
}
