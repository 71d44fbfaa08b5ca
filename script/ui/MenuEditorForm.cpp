/*
 * Shows a design's menu as an editable tree and hands the edited items back through Accepted. The
 * tree nodes are the working copy: selecting a node fills the fields, finishing an edit writes
 * them back to the current node, and MenuItems flattens the tree into a list again. The design
 * passed in is only read, so Cancel simply closes the window and drops the changes.
 */
#include "script/ui/MenuEditorForm.h"

#include "script/env/DesignerTools.h"
#include "shell/ui/NamedControl.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// A node's visible text is the caption; its name and handler travel in these two data roles of
// column 0.
constexpr int NameRole = Qt::UserRole;
constexpr int HandlerRole = Qt::UserRole + 1;

void CollectItems(const QTreeWidgetItem* node, const QString& parent, std::vector<TDesignMenuItem>& items)
{
    const QString name = node->data(0, NameRole).toString();
    items.push_back({name, node->text(0), node->data(0, HandlerRole).toString(), parent});
    for (int i = 0; i < node->childCount(); ++i) {
        // The node is added before its children, and its current name is passed down as their
        // parent. Renaming an item therefore carries its children along.
        CollectItems(node->child(i), name, items);
    }
}

} // namespace

TMenuEditorForm::TMenuEditorForm(const TVisualDesign& design, const QStringList& procedures, QWidget* designer)
    : QWidget(designer, Qt::Tool | Qt::WindowStaysOnTopHint), tree(Named(new QTreeWidget(this), "MenuTree")),
      nameEdit(Named(new QLineEdit(this), "NameEdit")), textEdit(Named(new QLineEdit(this), "TextEdit")),
      handlerBox(Named(new QComboBox(this), "OnSelectBox")), deleteButton(Named(new QPushButton("Delete", this), "DeleteButton"))
{
    setObjectName(QStringLiteral("MenuEditorForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Menu Editor"));
    tree->setHeaderHidden(true);
    handlerBox->setEditable(true);
    handlerBox->addItems(procedures);
    // No node is selected yet, so no handler is shown as if it were bound.
    handlerBox->setCurrentIndex(-1);
    // The double click lands on the combo box's inner line edit, not on the box, so the filter has
    // to sit there.
    handlerBox->lineEdit()->installEventFilter(this);
    std::map<QString, QTreeWidgetItem*> nodes;
    for (const TDesignMenuItem& item : design.Menu) {
        // Names are matched without regard to case. A parent must come before its children in the
        // list: an item whose parent is not yet in the map, or is empty, becomes a top-level node.
        const auto parent = nodes.find(item.Parent.toUpper());
        auto* node = parent != nodes.end() ? new QTreeWidgetItem(parent->second) : new QTreeWidgetItem(tree);
        node->setText(0, item.Caption);
        node->setData(0, NameRole, item.Name);
        node->setData(0, HandlerRole, item.Handler);
        nodes[item.Name.toUpper()] = node;
    }
    tree->expandAll();
    deleteButton->setEnabled(false);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Name:"), nameEdit);
    fields->addRow(QStringLiteral("Text:"), textEdit);
    fields->addRow(QStringLiteral("OnSelect:"), handlerBox);
    auto* add = Named(new QPushButton(QStringLiteral("Add"), this), "AddButton");
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {add, deleteButton, ok, cancel}) {
        buttons->addWidget(button);
    }
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(buttons);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree);
    layout->addLayout(right);
    connect(tree, &QTreeWidget::currentItemChanged, this, &TMenuEditorForm::ShowSelected);
    for (QLineEdit* field : {nameEdit, textEdit, handlerBox->lineEdit()}) {
        connect(field, &QLineEdit::editingFinished, this, &TMenuEditorForm::StoreFields);
    }
    connect(add, &QPushButton::clicked, this, &TMenuEditorForm::AddItem);
    connect(deleteButton, &QPushButton::clicked, this, &TMenuEditorForm::DeleteItem);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Picks up text still being typed in a field before the tree is read.
        StoreFields();
        if (Accepted) {
            Accepted(MenuItems());
        }
        // Closing also deletes the form, so the items are handed over first.
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

bool TMenuEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == handlerBox->lineEdit() && event->type() == QEvent::MouseButtonDblClick && OpenHandler) {
        // The handler name is built from the name field as it stands now: an item "File1" asks for
        // "OnFile1Select".
        const QString procedure =
            OpenHandler(QStringLiteral("On") + nameEdit->text().trimmed() + QStringLiteral("Select"));
        if (handlerBox->findText(procedure) < 0) {
            handlerBox->addItem(procedure);
        }
        // This changes the field only; the node gets the handler when StoreFields next runs.
        handlerBox->setEditText(procedure);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// With no node selected, the fields are emptied and Delete is disabled.
void TMenuEditorForm::ShowSelected()
{
    const QTreeWidgetItem* node = tree->currentItem();
    deleteButton->setEnabled(node != nullptr);
    textEdit->setText(node != nullptr ? node->text(0) : QString());
    nameEdit->setText(node != nullptr ? node->data(0, NameRole).toString() : QString());
    handlerBox->setEditText(node != nullptr ? node->data(0, HandlerRole).toString() : QString());
}

// Writes to whichever node is current, so it must run before the selection moves on. Clicking the
// tree takes the focus from the field first, which ends the edit in time.
void TMenuEditorForm::StoreFields()
{
    if (QTreeWidgetItem* node = tree->currentItem()) {
        node->setText(0, textEdit->text().trimmed());
        node->setData(0, NameRole, nameEdit->text().trimmed());
        node->setData(0, HandlerRole, handlerBox->currentText().trimmed());
    }
}

QStringList TMenuEditorForm::Names() const
{
    QStringList names;
    for (const TDesignMenuItem& item : MenuItems()) {
        names << item.Name;
    }
    return names;
}

void TMenuEditorForm::AddItem()
{
    const QString name = NextMenuName(Names());
    // The new item goes under the selected one, or to the top level when nothing is selected.
    auto* node = tree->currentItem() != nullptr ? new QTreeWidgetItem(tree->currentItem()) : new QTreeWidgetItem(tree);
    node->setText(0, name);
    node->setData(0, NameRole, name);
    node->setData(0, HandlerRole, QString());
    tree->expandAll();
    // Selecting the node fills the fields through ShowSelected.
    tree->setCurrentItem(node);
}

void TMenuEditorForm::DeleteItem()
{
    // Deleting a node takes its whole subtree with it; with no current node this does nothing.
    delete tree->currentItem();
    tree->setCurrentItem(tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr);
    // Called directly as well, because the tree may already have moved to that node, and then
    // setCurrentItem sends no signal.
    ShowSelected();
}

std::vector<TDesignMenuItem> TMenuEditorForm::MenuItems() const
{
    std::vector<TDesignMenuItem> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        CollectItems(tree->topLevelItem(i), {}, items);
    }
    return items;
}
