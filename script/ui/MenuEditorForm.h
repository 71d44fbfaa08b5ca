#pragma once

// The designer's menu editor: the design's menu as a tree of items with their name, text and
// handler. "OK" rebuilds the design's whole menu from the tree, parents before their children.

#include "script/env/VisualDesign.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TMenuEditorForm : public QWidget {
    Q_OBJECT
public:
    // procedures: the script's procedures a menu item may call (one string parameter).
    TMenuEditorForm(const TVisualDesign& design, const QStringList& procedures, QWidget* designer);

    void AddItem();
    void DeleteItem();
    // The menu items of the tree in order, each parent before its children.
    std::vector<TDesignMenuItem> MenuItems() const;

    std::function<void(const std::vector<TDesignMenuItem>& items)> Accepted;
    // A double click on the handler field: its handler for the item named name.
    std::function<QString(const QString& name)> OpenHandler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSelected();
    void StoreFields();
    QStringList Names() const;

    QTreeWidget* tree;
    QLineEdit* nameEdit;
    QLineEdit* textEdit;
    QComboBox* handlerBox;
    QPushButton* deleteButton;
};
