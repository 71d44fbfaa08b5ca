/*
 * Lets the user put together the list of codes in the sonde's SDI-12 answer. The constructor
 * builds the dialog and starts reading the current order; ShowOrder fills the right list when it
 * arrives and only then allows OK. Adding, moving and removing change just the list widget, whose
 * items carry their code with them. WriteOrder collects the codes in row order and sends them in
 * one job, after which the dialog closes.
 */
#include "sonde/ui/QuorvaneSondeParameterOrderForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/FormTranslation.h"
#include "sonde/ui/SondePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each row keeps its code as item data, so the order can be written without looking up the
// displayed text again.
constexpr int CodeRole = Qt::UserRole;

QListWidgetItem* EntryItem(const TSdi12OrderEntry& entry)
{
    auto* item = new QListWidgetItem(entry.Text);
    item->setData(CodeRole, entry.Code);
    return item;
}

// Arrows start disabled, because nothing is selected yet; UpdateOrderButtons takes over from
// there.
QToolButton* ArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    button->setEnabled(false);
    return button;
}

}  // namespace

TQuorvaneSondeParameterOrderForm::TQuorvaneSondeParameterOrderForm(TSondeWindowState& windowState,
                                                                   const QList<TSdi12OrderEntry>& source, QWidget* parent)
    : QDialog(parent), state(windowState)
{
    setObjectName("QuorvaneSondeParameterOrderForm");
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 1252);
    auto* grid = new QGridLayout(this);
    grid->addWidget(SondeLabel(this, "ParametersInSondeLabel", 1078), 0, 0);
    grid->addWidget(SondeLabel(this, "ParameterOrderLabel", 1201), 0, 2);
    sourceList = new QListWidget(this);
    sourceList->setObjectName("SourceListBox");
    for (const TSdi12OrderEntry& entry : source)
        sourceList->addItem(EntryItem(entry));
    grid->addWidget(sourceList, 1, 0);
    addButton = SondeButton(this, "AddButton", 0);
    addButton->setEnabled(false);
    removeButton = SondeButton(this, "RemoveButton", 304);
    removeButton->setEnabled(false);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(addButton);
    middle->addWidget(removeButton);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    orderList = new QListWidget(this);
    orderList->setObjectName("OrderListBox");
    // Several rows can be removed at once, while moving needs exactly one selected row.
    orderList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(orderList, 1, 2);
    upButton = ArrowButton(this, "UpButton", Qt::UpArrow);
    downButton = ArrowButton(this, "DownButton", Qt::DownArrow);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(upButton);
    arrows->addWidget(downButton);
    arrows->addStretch();
    grid->addLayout(arrows, 1, 3);
    okButton = SondeButton(this, "OKButton", 0, QStringLiteral("OK"));
    auto* cancel = SondeButton(this, "CancelButton", 0, QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 4);

    // Adding needs a current source row and room in the order list. The test runs again at each
    // click, since the length of the order may have changed meanwhile.
    const auto sourceClicked = [this] { addButton->setEnabled(sourceList->currentItem() && orderList->count() < SondeMaxSdi12Codes); };
    // Both signals are needed: a click on the row that is already selected raises no selection
    // change, yet it must enable Add again after AddSelected switched it off. The selection signal
    // covers the keyboard.
    connect(sourceList, &QListWidget::itemClicked, this, sourceClicked);
    connect(sourceList, &QListWidget::itemSelectionChanged, this, sourceClicked);
    connect(addButton, &QPushButton::clicked, this, &TQuorvaneSondeParameterOrderForm::AddSelected);
    connect(orderList, &QListWidget::itemSelectionChanged, this, &TQuorvaneSondeParameterOrderForm::UpdateOrderButtons);
    connect(upButton, &QToolButton::clicked, this, [this] { Move(-1); });
    connect(downButton, &QToolButton::clicked, this, [this] { Move(1); });
    connect(removeButton, &QPushButton::clicked, this, &TQuorvaneSondeParameterOrderForm::RemoveSelected);
    // The widget context limits the Delete key to the order list, so pressing it in the source
    // list removes nothing.
    new QShortcut(QKeySequence::Delete, orderList, this, &TQuorvaneSondeParameterOrderForm::RemoveSelected, Qt::WidgetShortcut);
    connect(okButton, &QPushButton::clicked, this, &TQuorvaneSondeParameterOrderForm::WriteOrder);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateComponents(this);
    // The caption joins a language text with arrows, so it cannot come from a tag and is set after
    // the tagged texts.
    addButton->setText(QStringLiteral(">> ") + LangText(303) + QStringLiteral(" >>"));

    // OK stays off until the sonde's order has been shown. Written earlier, the still empty list
    // would replace the order in the sonde.
    okButton->setEnabled(false);
    // Filled by the job and read by the callback after it; both hold a share, so the list outlives
    // the constructor.
    auto entries = std::make_shared<QList<TSdi12OrderEntry>>();
    RunWhileOpen(state, this, [entries](TQuorvaneSonde& sonde) { *entries = ReadSdi12OrderEntries(sonde); },
                 [this, entries] { ShowOrder(*entries); });
}

void TQuorvaneSondeParameterOrderForm::ShowOrder(const QList<TSdi12OrderEntry>& entries)
{
    orderList->clear();
    for (const TSdi12OrderEntry& entry : entries)
        orderList->addItem(EntryItem(entry));
    okButton->setEnabled(true);
    UpdateOrderButtons();
}

QList<int> TQuorvaneSondeParameterOrderForm::Codes() const
{
    QList<int> codes;
    for (int i = 0; i < orderList->count(); ++i)
        codes << orderList->item(i)->data(CodeRole).toInt();
    return codes;
}

void TQuorvaneSondeParameterOrderForm::AddSelected()
{
    const QListWidgetItem* selected = sourceList->currentItem();
    // Repeats the button's condition, because this method is public and can be called without the
    // button.
    if (!selected || orderList->count() >= SondeMaxSdi12Codes)
        return;
    // The entry is copied and stays in the source list. Nothing checks for duplicates, so the same
    // code can be added twice.
    orderList->addItem(EntryItem({selected->data(CodeRole).toInt(), selected->text()}));
    // Another click in the source list is needed before the next add, so a double press does not
    // insert the entry twice.
    addButton->setEnabled(false);
}

void TQuorvaneSondeParameterOrderForm::UpdateOrderButtons()
{
    const QList<QListWidgetItem*> selected = orderList->selectedItems();
    // The row is -1 unless exactly one is selected, which disables both arrows. With three rows
    // and row 0 selected, only Down is enabled.
    const int row = selected.size() == 1 ? orderList->row(selected.first()) : -1;
    upButton->setEnabled(row > 0);
    downButton->setEnabled(row >= 0 && row < orderList->count() - 1);
    removeButton->setEnabled(!selected.isEmpty());
}

void TQuorvaneSondeParameterOrderForm::Move(int by)
{
    const QList<QListWidgetItem*> selected = orderList->selectedItems();
    if (selected.size() != 1)
        return;
    const int row = orderList->row(selected.first());
    const int target = row + by;
    if (target < 0 || target >= orderList->count())
        return;
    // The item is taken out before it is inserted, so target counts in the shortened list. Moving
    // row 1 down by one takes it out, the old row 2 becomes row 1, and inserting at 2 puts the
    // item behind it.
    orderList->insertItem(target, orderList->takeItem(row));
    orderList->setCurrentRow(target, QItemSelectionModel::ClearAndSelect);
    orderList->setFocus();
    UpdateOrderButtons();
}

void TQuorvaneSondeParameterOrderForm::RemoveSelected()
{
    // Remembered before the deletion, which changes the current row.
    const int current = orderList->currentRow();
    for (QListWidgetItem* item : orderList->selectedItems())
        delete orderList->takeItem(orderList->row(item));
    if (orderList->count() > 0)
        orderList->setCurrentRow(qBound(0, current, orderList->count() - 1), QItemSelectionModel::ClearAndSelect);
    orderList->setFocus();
    UpdateOrderButtons();
}

void TQuorvaneSondeParameterOrderForm::WriteOrder()
{
    // Prevents a second write while the first is running.
    okButton->setEnabled(false);
    setCursor(Qt::WaitCursor);
    auto written = std::make_shared<bool>(false);
    // The codes are collected now, in the window's thread, and the job gets its own copy, so the
    // worker never reads the list widget.
    RunWhileOpen(state, this, [codes = Codes(), written](TQuorvaneSonde& sonde) { *written = WriteSdi12OrderCodes(sonde, codes); },
                 [this, written] {
                     unsetCursor();
                     if (!*written)
                         ShowMessage(QStringLiteral("ERROR"));
                     accept();
                 });
}
