// The contour window's level list: levels added singly or as a range, their format and colours.

#include "evaluation/ui/KonturForm.h"
#include "evaluation/ui/KonturFormParts.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

using namespace kontur;

namespace {

// Keeps the contour levels in the levels member and shows them in levelList, which ShowLevels
// rebuilds from it after a change. A row of the list therefore has the same index as its level.
// AddLevels takes a single value first and then a range, and both get their text from the format
// set by the two spin boxes. A new format rewrites the texts of the levels already there.
constexpr int ColourRole = Qt::UserRole;

} // namespace

// One call can add both a single value and a range. A single value that is refused ends the call
// before the range is looked at, and its text stays in the edit.
void TKonturForm::AddLevels()
{
    const QString format = LevelFormatText();
    if (!valueEdit->text().isEmpty()) {
        if (!CheckNumberEdit(valueEdit)) {
            valueEdit->setFocus();
            return;
        }
        // Tested ahead of Add so that a full list gets its own message.
        if (levels.Full()) {
            ShowFullLevelList();
            return;
        }
        // The dereference relies on CheckNumberEdit having accepted this same text.
        const bool added = levels.Add(*ParseLevelNumber(valueEdit->text()), format);
        ShowLevels();
        UpdateCommands();
        if (!added)
            return;
        valueEdit->clear();
    }
    // A range counts only when all three edits are filled; a partly filled one is passed over
    // without a message.
    if (!startEdit->text().isEmpty() && !endEdit->text().isEmpty() && !stepEdit->text().isEmpty())
        AddRangeLevels();
}

void TKonturForm::AddRangeLevels()
{
    // All three are checked before the first is parsed, and the focus goes to the first one
    // refused.
    for (QLineEdit* edit : {startEdit, endEdit, stepEdit}) {
        if (!CheckNumberEdit(edit)) {
            edit->setFocus();
            return;
        }
    }
    const float start = float(*ParseLevelNumber(startEdit->text()));
    const float end = float(*ParseLevelNumber(endEdit->text()));
    const float step = float(*ParseLevelNumber(stepEdit->text()));
    switch (levels.AddRange(start, end, step, LevelFormatText())) {
    case TContourLevels::TRangeResult::Added:
        break;
    case TContourLevels::TRangeResult::StepNotPositive:
        ShowMessage(LangText(StepNotPositiveText));
        stepEdit->setFocus();
        return;
    case TContourLevels::TRangeResult::StepTooSmall:
        ShowMessage(LangText(StepTooSmallText));
        stepEdit->setFocus();
        return;
    case TContourLevels::TRangeResult::TooMany:
        // This limit applies to one range, MaxLevels to the whole list. A larger step gives fewer
        // levels, hence the focus on the step edit.
        ShowMessage(LangText1(TooManyLevelsText, QString::number(TContourLevels::MaxRangeLevels)));
        stepEdit->setFocus();
        return;
    case TContourLevels::TRangeResult::Full:
        ShowFullLevelList();
        return;
    }
    // Only Added gets this far; after any other result the three texts stay for correction.
    startEdit->clear();
    endEdit->clear();
    stepEdit->clear();
    ShowLevels();
    UpdateCommands();
}

void TKonturForm::ShowFullLevelList()
{
    ShowMessage(LangText1(LevelListFullText, QString::number(TContourLevels::MaxLevels)));
}

QString TKonturForm::LevelFormatText() const
{
    return LevelFormat(beforeUpDown->value(), afterUpDown->value());
}

void TKonturForm::LevelFormatChanged()
{
    formatLabel->setText(LevelFormatText());
    // Must come before ShowLevels, which shows the text stored in each level.
    levels.Reformat(LevelFormatText());
    ShowLevels();
    SetModified();
}

void TKonturForm::ShowLevels()
{
    // Rebuilding the items would otherwise send change signals as if the user had ticked or
    // selected something.
    const QSignalBlocker blocker(levelList);
    // Read before clear(), which loses the selection.
    const int current = levelList->currentRow();
    levelList->clear();
    for (const TContourLevel& level : levels.Items()) {
        auto* item = new QListWidgetItem(level.Text, levelList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(level.Label ? Qt::Checked : Qt::Unchecked);
        item->setData(ColourRole, level.Color);
        if (colourBox->isChecked()) {
            const QColor colour = LevelColour(level.Color);
            item->setBackground(colour);
            // The complement keeps the text readable on strong colours: on yellow (255, 255, 0) it
            // is blue (0, 0, 255).
            item->setForeground(QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()));
        }
    }
    // If the list got shorter, the last row is taken: row 4 of a list now holding three becomes
    // row 2. No selection, -1, stays none.
    levelList->setCurrentRow(std::min(current, levelList->count() - 1));
}

void TKonturForm::ChooseLevelColour()
{
    const int row = levelList->currentRow();
    if (row < 0 || row >= int(levels.Items().size()))
        return;
    const QColor previous = LevelColour(levels.Items()[std::size_t(row)].Color);
    const QColor chosen = QColorDialog::getColor(previous, this);
    // A cancelled dialog returns an invalid colour, and the previous one is then written back.
    levels.SetColor(row, LevelColourValue(chosen.isValid() ? chosen : previous));
    ShowLevels();
    SetModified();
}
