// Every edit of the sensor dialog that feeds a text column of fixed width stops at that width:
// typed to the width it keeps everything, one character more is not taken.

#include "core/db/WorkspaceTables.h"
#include "core/stations/VirtualSensorDefs.h"
#include "shell/ui/SensorDialog.h"
#include "tests/shell_ui/DialogFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>

namespace {

class ColumnWidthsTest : public DialogFixture {};

// Types text into a control of the dialog and gives back what the control holds.
using TTyping = std::function<QString(TSensorDialog&, const QString&)>;

TTyping IntoEdit(const char* name)
{
    return [name](TSensorDialog& dialog, const QString& text) {
        auto* edit = dialog.findChild<QLineEdit*>(name);
        edit->clear();
        edit->insert(text);
        return edit->text();
    };
}

TTyping IntoMemo(const char* name)
{
    return [name](TSensorDialog& dialog, const QString& text) {
        auto* memo = dialog.findChild<QPlainTextEdit*>(name);
        memo->clear();
        for (const QChar c : text)
            memo->insertPlainText(QString(c));
        return memo->toPlainText();
    };
}

// The cell editor of the status channel grid, in the given column of the first row.
TTyping IntoChannelCell(int column)
{
    return [column](TSensorDialog& dialog, const QString& text) {
        auto* usage = dialog.findChild<QComboBox*>("EinsatzTyp_Combo");
        usage->setCurrentIndex(1);
        usage->activated(1);
        auto* grid = dialog.findChild<QTableWidget*>("StatusKanaele_Grid");
        const QModelIndex index = grid->model()->index(0, column);
        std::unique_ptr<QWidget> editor(grid->itemDelegate()->createEditor(grid->viewport(), {}, index));
        auto* edit = qobject_cast<QLineEdit*>(editor.get());
        edit->insert(text);
        return edit->text();
    };
}

TEST_F(ColumnWidthsTest, EveryTextEditStopsAtTheWidthOfItsColumn)
{
    const struct {
        const char* name;
        int width;
        TTyping type;
        bool formula = false;
    } edits[] = {
        {"Formel_Edit", FormulaCellWidth, IntoEdit("Formel_Edit"), true},
        {"THEN5_Edit", FormulaCellWidth, IntoEdit("THEN5_Edit"), true},
        {"IF1_Edit", ConditionCellWidth, IntoEdit("IF1_Edit"), true},
        {"Notiz_Memo", PackedCellWidth, IntoMemo("Notiz_Memo")},
        {"channel name", 20, IntoChannelCell(0)},
        {"channel text 1", 5, IntoChannelCell(1)},
        {"Name_Edit", 40, IntoEdit("Name_Edit")},
        {"Einheit_Edit", 10, IntoEdit("Einheit_Edit")},
    };
    for (const auto& e : edits)
        for (const int extra : {0, 1}) {
            TSensorDialog dialog;
            dialog.Prepare(Sensor("0000000001", "0002"), 1, "0000000001", "0002");
            if (e.formula) {
                auto* kind = dialog.findChild<QComboBox*>("VirtuellSsTyp_ComboBox");
                kind->setCurrentIndex(vtFormula);
                kind->activated(vtFormula);
            }
            EXPECT_EQ(e.type(dialog, QString(e.width + extra, 'X')), QString(e.width, 'X')) << e.name << " +" << extra;
        }
}

}  // namespace
