/*
 * Two sheets that edit parts of the sensor record in place. The status sheet shows one row per
 * channel and writes a cell into model.Record as soon as it is edited. The gauge sheet shows one
 * reference point at a time: ShowPoint fills the fields from the record, and KeepShownPoint must
 * put them back before another point is shown. Both use the filling flag to tell their own filling
 * from the user's input, and Load has to run before the fields mean anything.
 */
#include "shell/ui/SensorChannelSheets.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/ui/DayDates.h"
#include "core/ui/FormTranslation.h"
#include "shell/dialogs/SensorSheetRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These widths apply twice: as the limit while typing and as the cut when a value goes into the
// record.
constexpr int ChannelNameWidth = 20;
constexpr int ChannelTextWidth = 5;
constexpr int RefNoteWidth = 70;

// The channel grid's cell editors stop at the width their column is stored in.
class TChannelCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The cast gives null for an editor that is not a line edit, which then stays without a
        // limit. Column 0 is the name, the other two are the state texts.
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setMaxLength(index.column() == 0 ? ChannelNameWidth : ChannelTextWidth);
        return editor;
    }
};

QLabel* Caption(QWidget* parent, const char* name, int textId)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    SetTag(label, textId);
    return label;
}

}  // namespace

TSensorStatusSheet::TSensorStatusSheet(TSensorDialogModel& dialogModel, QWidget* parent)
    : QWidget(parent), model(dialogModel)
{
    setObjectName(QStringLiteral("StatusSs_Sheet"));
    setProperty("textId", 319);
    auto* form = new QFormLayout(this);
    countSpin = new QSpinBox(this);
    countSpin->setObjectName(QStringLiteral("StatusSsKanalzahl_UpDown"));
    countSpin->setRange(1, MaxStatusChannels);
    form->addRow(Caption(this, "StatusSsKanalzahlLabel", 381), countSpin);
    grid = new QTableWidget(0, 3, this);
    grid->setObjectName(QStringLiteral("StatusKanaele_Grid"));
    grid->horizontalHeader()->setStretchLastSection(true);
    // The grid does not own its delegate, so it is made the parent and frees it.
    grid->setItemDelegate(new TChannelCellDelegate(grid));
    form->addRow(grid);
    connect(countSpin, &QSpinBox::valueChanged, this, [this](int count) {
        if (filling)
            return;
        // A lower count hides rows but leaves their channels in the record: going from 5 to 3 and
        // back to 5 shows channels 4 and 5 again.
        model.Record.StatusChannelCount = count;
        model.Modified = true;
        ShowRows();
    });
    connect(grid, &QTableWidget::cellChanged, this, &TSensorStatusSheet::CellEdited);
}

void TSensorStatusSheet::ApplyLanguage()
{
    TranslateComponents(this);
    // The endings 1 and 0 belong to the columns ChannelText1 and ChannelText0 in ShowRows, so the
    // order must match there and in CellEdited.
    grid->setHorizontalHeaderLabels(
        {LangText(401), LangText(402) + QStringLiteral(" 1"), LangText(402) + QStringLiteral(" 0")});
}

void TSensorStatusSheet::Load()
{
    filling = true;
    // A stored count outside the range is shown at its nearest end, 0 as 1. With filling set,
    // neither the record nor Modified changes, and the rows have to be shown by the call below.
    countSpin->setValue(qBound(1, model.Record.StatusChannelCount, MaxStatusChannels));
    filling = false;
    ShowRows();
}

// Rows count from 0 and channels from 1, so channel k stands in row k - 1. It leaves filling off
// at the end whatever it was before.
void TSensorStatusSheet::ShowRows()
{
    filling = true;
    const int count = countSpin->value();
    grid->setRowCount(count);
    for (int k = 1; k <= count; ++k) {
        const TStatusChannel& channel = model.Record.StatusChannels[k];
        const QString texts[] = {channel.ChannelName, channel.ChannelText1, channel.ChannelText0};
        for (int column = 0; column < 3; ++column)
            grid->setItem(k - 1, column, new QTableWidgetItem(texts[column].trimmed()));
    }
    filling = false;
}

// The text is trimmed, then cut: "closed" in a state column is stored as "close". The row test
// keeps row + 1 within the channels.
void TSensorStatusSheet::CellEdited(int row, int column)
{
    if (filling || row < 0 || row >= MaxStatusChannels)
        return;
    TStatusChannel& channel = model.Record.StatusChannels[row + 1];
    const QString text = grid->item(row, column)->text().trimmed();
    (column == 0 ? channel.ChannelName : column == 1 ? channel.ChannelText1 : channel.ChannelText0) =
        text.left(column == 0 ? ChannelNameWidth : ChannelTextWidth);
    model.Modified = true;
}

// Needed even without an edit, as Load may have shown a corrected count without writing it.
void TSensorStatusSheet::Store()
{
    // The cells went into the record as they were edited.
    model.Record.StatusChannelCount = countSpin->value();
}

TSensorGaugeSheet::TSensorGaugeSheet(TSensorDialogModel& dialogModel, QWidget* parent)
    : QWidget(parent), model(dialogModel)
{
    setObjectName(QStringLiteral("Pegel_Sheet"));
    setProperty("textId", 367);
    auto* form = new QFormLayout(this);
    activeCheck = new QCheckBox(this);
    activeCheck->setObjectName(QStringLiteral("PBPaktiv_CheckBox"));
    SetTag(activeCheck, 382);
    form->addRow(activeCheck, Caption(this, "Label37", 384));
    numberSpin = new QSpinBox(this);
    numberSpin->setObjectName(QStringLiteral("PBPNr_UpDown"));
    numberSpin->setRange(1, RefRecordCount);
    form->addRow(QStringLiteral("Nr."), numberSpin);
    datePicker = new QDateEdit(this);
    datePicker->setObjectName(QStringLiteral("PBP_DatePicker"));
    // The lowest date that can be set is also the one for which inactiveLabel appears.
    datePicker->setMinimumDate(DayNumberZero);
    datePicker->setCalendarPopup(true);
    datePicker->setDisplayFormat(DisplayDateFormat());
    inactiveLabel = Caption(this, "PBPDateValidLabel", 386);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(datePicker);
    dateRow->addWidget(inactiveLabel);
    form->addRow(Caption(this, "PBP_DateLabel", 385), dateRow);
    valueEdit = new QLineEdit(this);
    valueEdit->setObjectName(QStringLiteral("PBPWert_Edit"));
    form->addRow(Caption(this, "PBPWertLabel", 54), valueEdit);
    calcCombo = new QComboBox(this);
    calcCombo->setObjectName(QStringLiteral("PBPCalc_ComboBox"));
    form->addRow(QString(), calcCombo);
    noteEdit = new QLineEdit(this);
    noteEdit->setObjectName(QStringLiteral("PBPNotiz_Memo"));
    noteEdit->setMaxLength(RefNoteWidth);
    form->addRow(Caption(this, "PBPNotizLabel", 329), noteEdit);

    // clicked is not fired by setChecked, so Load calls UpdateEnabled itself.
    connect(activeCheck, &QCheckBox::clicked, this, [this] {
        model.Modified = true;
        UpdateEnabled();
    });
    // The shown point is kept before another one is shown.
    connect(numberSpin, &QSpinBox::valueChanged, this, [this](int number) {
        if (filling)
            return;
        // shown still holds the old number here. Going from 2 to 3, the fields are written to
        // point 2 and then filled from point 3; the other way round, point 2's edits would be
        // lost.
        KeepShownPoint();
        ShowPoint(number);
        model.Modified = true;
    });
    // Also fires when ShowPoint sets a date, so the label follows in both cases but Modified is
    // set for the user's change alone.
    connect(datePicker, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        inactiveLabel->setVisible(date == DayNumberZero);
        if (!filling)
            model.Modified = true;
    });
    // textEdited and activated come from user input and not from setText or setCurrentIndex, so
    // these three need no filling test.
    connect(valueEdit, &QLineEdit::textEdited, this, [this] { model.Modified = true; });
    connect(calcCombo, &QComboBox::activated, this, [this] { model.Modified = true; });
    connect(noteEdit, &QLineEdit::textEdited, this, [this] { model.Modified = true; });
}

void TSensorGaugeSheet::ApplyLanguage()
{
    TranslateComponents(this);
    // clear drops the selection, so the index is put back after the texts are renewed; -1, nothing
    // chosen, stays -1.
    const int index = calcCombo->currentIndex();
    calcCombo->clear();
    calcCombo->addItems({LangText(609), LangText(610), LangText(611)});
    calcCombo->setCurrentIndex(index);
}

void TSensorGaugeSheet::Load()
{
    const TSsParameter& r = model.Record;
    activeCheck->setChecked(r.RefActive);
    int first = 1;
    // Counting down leaves the lowest point that has a date: with dates on 2 and 3, first becomes
    // 3 and then 2. Without any date it stays 1.
    for (int k = RefRecordCount; k >= 1; --k)
        if (r.RefRecords[k].RefDate != 0)
            first = k;
    // Otherwise setValue would run KeepShownPoint and write the old fields over a point of the
    // newly loaded record.
    filling = true;
    numberSpin->setValue(first);
    filling = false;
    ShowPoint(first);
    UpdateEnabled();
}

void TSensorGaugeSheet::ShowPoint(int number)
{
    filling = true;
    shown = number;
    const TRefRecord& point = model.Record.RefRecords[number];
    datePicker->setDate(DateOfDayNumber(point.RefDate));
    // Set here as well, because dateChanged does not fire when the new point has the same date as
    // the last.
    inactiveLabel->setVisible(datePicker->date() == DayNumberZero);
    valueEdit->setText(FormatSensorValue(point.RefValue, 4));
    // The box has three entries, so a RefOp outside 0 to 2 is shown as the nearest one, 7 as 2.
    calcCombo->setCurrentIndex(qBound(0, point.RefOp, 2));
    noteEdit->setText(point.RefNote.trimmed());
    filling = false;
}

// Switching the sheet off greys the fields but leaves the points in the record.
void TSensorGaugeSheet::UpdateEnabled()
{
    for (QWidget* control : std::initializer_list<QWidget*>{numberSpin, datePicker, valueEdit, calcCombo, noteEdit})
        control->setEnabled(activeCheck->isChecked());
}

// Writes to the point that ShowPoint last set in shown, so it needs one shown before it. RefActive
// belongs to the whole record and is stored along with it.
void TSensorGaugeSheet::KeepShownPoint()
{
    TSsParameter& r = model.Record;
    r.RefActive = activeCheck->isChecked();
    TRefRecord& point = r.RefRecords[shown];
    point.RefDate = DayNumberOfDate(datePicker->date());
    TryStrToSingleLocal(valueEdit->text(), point.RefValue);
    // A box with nothing chosen has index -1, which is stored as 0.
    point.RefOp = qMax(0, calcCombo->currentIndex());
    point.RefNote = noteEdit->text().left(RefNoteWidth);
}
