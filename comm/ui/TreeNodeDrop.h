#pragma once

#include <QObject>
#include <functional>

class QListWidget;
class TTreeNode;

// Makes a configuration dialog's entry list take station tree nodes dragged from the main window
// (tree or map) and lets its Delete key remove the selected entry.
class TTreeNodeDrop : public QObject {
public:
    using TAccepts = std::function<bool(const TTreeNode* node)>;
    using TDrop = std::function<bool(const TTreeNode* node)>;
    TTreeNodeDrop(QListWidget* list, TAccepts accepts, TDrop drop, std::function<void()> remove);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list;
    TAccepts accepts;
    TDrop drop;
    std::function<void()> remove;
};
