/*
 * Shows names and values in a two-column grid, on a tab for properties and one for events, and
 * passes edits on through callbacks. ShowRows fills the grid, a user's edit sends all rows to
 * Apply, and a change of tab calls Refill; the filling flag keeps the first from setting off the
 * second. Texts of several lines are edited in a box that takes the place of tabs and grid until
 * CloseTextBox brings them back. Each callback is tested before use, so one that is not set simply
 * leaves its action out.
 */
#include "script/ui/InspectorForm.h"

#include "core/base/LangTexts.h"
#include "shell/ui/NamedControl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int PropertiesText = 896;
constexpr int EventsText = 897;

// Edits a value cell with choices in an editable drop-down list.
class TChoiceDelegate : public QStyledItemDelegate {
public:
    explicit TChoiceDelegate(TInspectorForm& form) : QStyledItemDelegate(&form), form(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Choices are looked up by the name in the row. The name column and rows without choices
        // get the standard editor.
        const QStringList choices = form.ChoicesOf(index.row());
        if (index.column() != 1 || choices.isEmpty()) {
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ChoiceBox"));
        // Editable, so a value outside the list can be typed as well.
        box->setEditable(true);
        box->addItems(choices);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The cast tells which editor createEditor made. In an editable box setCurrentText also
        // shows a value that is not among the choices.
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(index.data().toString());
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Changing the model raises itemChanged, which is how the chosen value reaches Apply.
            model->setData(index, box->currentText());
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

private:
    TInspectorForm& form;
};

} // namespace

TInspectorForm::TInspectorForm(QWidget* designer)
    : QWidget(designer, Qt::Tool | Qt::WindowStaysOnTopHint), tabs(Named(new QTabBar(this), "InspectorTabs")),
      grid(Named(new QTableWidget(0, 2, this), "InspectorGrid")), textBox(Named(new QPlainTextEdit(this), "TextBox")),
      textOk(Named(new QPushButton(QStringLiteral("OK"), this), "TextOkButton")),
      textCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "TextCancelButton"))
{
    setObjectName(QStringLiteral("InspectorForm"));
    setWindowTitle(QStringLiteral("Inspector"));
    tabs->addTab(LangText(PropertiesText));
    tabs->addTab(LangText(EventsText));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    // The grid does not take ownership of a delegate; the form is its parent and deletes it.
    grid->setItemDelegate(new TChoiceDelegate(*this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tabs);
    layout->addWidget(grid);
    layout->addWidget(textBox);
    // OK centred in the left half of the strip below the text box, Cancel in the right half.
    auto* textButtons = new QHBoxLayout;
    textButtons->addStretch();
    textButtons->addWidget(textOk);
    textButtons->addStretch(2);
    textButtons->addWidget(textCancel);
    textButtons->addStretch();
    layout->addLayout(textButtons);
    for (QWidget* part : {static_cast<QWidget*>(textBox), static_cast<QWidget*>(textOk), static_cast<QWidget*>(textCancel)}) {
        part->hide();
    }
    connect(textOk, &QPushButton::clicked, this, [this] { CloseTextBox(true); });
    connect(textCancel, &QPushButton::clicked, this, [this] { CloseTextBox(false); });
    connect(tabs, &QTabBar::currentChanged, this, [this] {
        if (Refill) {
            Refill();
        }
    });
    connect(grid, &QTableWidget::itemChanged, this, [this] {
        // itemChanged also comes from the program's own writes, which must not be applied as
        // edits. Apply gets every row, not just the changed one.
        if (!filling && Apply) {
            Apply(Rows());
        }
    });
    // Either column will do: the handler gets the event's name and the trimmed value of that row.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (EventsShown() && OpenHandler) {
            OpenHandler(grid->item(row, 0)->text(), grid->item(row, 1)->text().trimmed());
        }
    });
    resize(240, 320);
}

void TInspectorForm::EditLines()
{
    if (!ReadLines) {
        return;
    }
    textBox->setPlainText(ReadLines().join(QLatin1Char('\n')));
    tabs->hide();
    grid->hide();
    for (QWidget* part : {static_cast<QWidget*>(textBox), static_cast<QWidget*>(textOk), static_cast<QWidget*>(textCancel)}) {
        part->show();
    }
    textBox->setFocus(Qt::OtherFocusReason);
}

void TInspectorForm::ChoosePicture()
{
    if (!ChoosePictureFile) {
        return;
    }
    // An empty file name means that nothing was chosen, and the stored picture stays.
    if (const QString file = ChoosePictureFile(); !file.isEmpty() && StorePictureFile) {
        StorePictureFile(file);
    }
}

// Lays a label and a "..." button over the value cell and connects the button to the given method.
// Both texts come from the row's items, so these must be set first. The value item stays
// underneath, and Rows() goes on reading it.
void TInspectorForm::AddCellButton(int row, void (TInspectorForm::*open)())
{
    const QString name = grid->item(row, 0)->text();
    auto* cell = new QWidget(grid);
    cell->setObjectName(name + QStringLiteral("Cell"));
    auto* value = new QLabel(grid->item(row, 1)->text(), cell);
    value->setObjectName(name + QStringLiteral("Value"));
    auto* button = new QToolButton(cell);
    button->setObjectName(name + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(value, 1);
    layout->addWidget(button);
    // Queued: the button's own cell goes when the grid is refilled after the edit.
    connect(button, &QToolButton::clicked, this, open, Qt::QueuedConnection);
    grid->setCellWidget(row, 1, cell);
}

void TInspectorForm::CloseTextBox(bool store)
{
    if (store && StoreLines) {
        const QString text = textBox->toPlainText();
        // Splitting an empty text would give one empty line, so it is stored as an empty list
        // instead. A line break at the end does count: "a" followed by one gives "a" and an empty
        // line.
        StoreLines(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
    }
    textBox->clear();
    for (QWidget* part : {static_cast<QWidget*>(textBox), static_cast<QWidget*>(textOk), static_cast<QWidget*>(textCancel)}) {
        part->hide();
    }
    tabs->show();
    grid->show();
}

QStringList TInspectorForm::ChoicesOf(int row) const
{
    const QTableWidgetItem* name = grid->item(row, 0);
    return name != nullptr && Choices ? Choices(name->text()) : QStringList();
}

bool TInspectorForm::EventsShown() const
{
    // The constructor adds the events tab second, so its index is 1.
    return tabs->currentIndex() == 1;
}

void TInspectorForm::ShowRows(const TInspectorRows& rows)
{
    // Setting items raises itemChanged too. The flag stays on until the last row is placed, or
    // Apply would be called with a half-filled grid.
    filling = true;
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        auto* name = new QTableWidgetItem(rows[size_t(row)].Name);
        // The name is the key for choices, buttons and handlers, so the user may not edit it.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, 0, name);
        // The row may have held another property with a button; left in place, that widget would
        // cover the new value.
        grid->removeCellWidget(row, 1);
        grid->setItem(row, 1, new QTableWidgetItem(rows[size_t(row)].Value));
        // A picture file, a combo box's items and a memo's text are edited through a button in the cell.
        const QString& rowName = rows[size_t(row)].Name;
        // Event rows get no button, even if an event bears one of the names below.
        if (EventsShown()) {
            continue;
        }
        if (rowName == QLatin1String("ImageFile")) {
            // Has to follow the setItem calls above, whose texts it copies into the cell.
            AddCellButton(row, &TInspectorForm::ChoosePicture);
        } else if ((rowName == QLatin1String("Items") || rowName == QLatin1String("Text")) && SelectionHasLines &&
                   SelectionHasLines()) {
            AddCellButton(row, &TInspectorForm::EditLines);
        }
    }
    filling = false;
}

TInspectorRows TInspectorForm::Rows() const
{
    TInspectorRows rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        // A row without a value item is returned with an empty value.
        rows.push_back({grid->item(row, 0)->text(), grid->item(row, 1) != nullptr ? grid->item(row, 1)->text() : QString()});
    }
    return rows;
}
