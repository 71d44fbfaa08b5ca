#include "script/ui/WatchListForm.h"

#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int WatchListText = 9673;
constexpr int VariableText = 915;
constexpr int ValueText = 54;
const QString UnknownVariable = QStringLiteral(">> Unknown Variable <<");

QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item != nullptr ? item->text() : QString();
}

} // namespace

TWatchListForm::TWatchListForm(QWidget* editor) : QWidget(editor, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("WatchListForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, WatchListText);
    grid = new QTableWidget(0, 2, this);
    grid->setObjectName(QStringLiteral("WatchGrid"));
    grid->setHorizontalHeaderLabels({LangText(VariableText), LangText(ValueText)});
    SetColumnTags(grid, {VariableText, ValueText});
    grid->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    TranslateComponents(this);
    // Enter in a cell's editor commits the text and then does what Enter does: a value typed is
    // written at once; a name typed gets its variable's value read.
    connect(grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    WriteCurrentRow(grid->currentColumn() == 1);
            });
    AddRow();
    resize(320, 240);
}

void TWatchListForm::AddRow()
{
    const int row = grid->currentRow() < 0 ? grid->rowCount() : grid->currentRow() + 1;
    grid->insertRow(row);
    kinds.insert(kinds.begin() + row, TVarKind::Unassigned);
    grid->setCurrentCell(row, 0);
}

void TWatchListForm::DeleteRow()
{
    const int row = grid->currentRow();
    if (row >= 0) {
        grid->removeRow(row);
        kinds.erase(kinds.begin() + row);
    }
}

void TWatchListForm::UpdateValues(const TScopeVariables& variables)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString name = CellText(grid, row, 0).trimmed();
        if (name.isEmpty()) {
            continue;
        }
        QString shown = UnknownVariable;
        if (variables.Exists(name)) {
            const TVariant value = variables.Read(name);
            kinds[size_t(row)] = value.Kind();
            try {
                shown = value.ToString();
            } catch (const EVariantError&) {
                shown = UnknownVariable;
            }
        }
        grid->setItem(row, 1, new QTableWidgetItem(shown));
    }
}

void TWatchListForm::WriteCurrentRow(bool writeValue)
{
    std::optional<TScopeVariables> variables = PausedVariables ? PausedVariables() : std::nullopt;
    const int row = grid->currentRow();
    if (!variables || row < 0) {
        return;
    }
    const QString text = CellText(grid, row, 1).trimmed();
    if (writeValue && !text.isEmpty()) {
        TVariant value;
        if (ConvertWatchValue(text, kinds[size_t(row)], value)) {
            variables->Write(CellText(grid, row, 0).trimmed(), value);
        }
    }
    UpdateValues(*variables);
}

void TWatchListForm::keyPressEvent(QKeyEvent* event)
{
    const bool keypadCtrl = event->modifiers().testFlag(Qt::ControlModifier) &&
                            event->modifiers().testFlag(Qt::KeypadModifier);
    if (keypadCtrl && event->key() == Qt::Key_Plus) {
        AddRow();
    } else if (keypadCtrl && event->key() == Qt::Key_Minus) {
        DeleteRow();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        WriteCurrentRow(true);
    } else {
        QWidget::keyPressEvent(event);
    }
}
