#pragma once

#include <QObject>
#include <functional>

class QWidget;
class TTreeNode;

// Makes a control (a dialog's entry list, a station field) take station tree nodes dragged from
// the main window (tree or map); with remove, its Delete key removes the selected entry.
class TTreeNodeDrop : public QObject {
public:
    using TAccepts = std::function<bool(const TTreeNode* node)>;
    using TDrop = std::function<bool(const TTreeNode* node)>;
    TTreeNodeDrop(QWidget* target, TAccepts accepts, TDrop drop, std::function<void()> remove = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target;
    QWidget* dropArea;  // the viewport of a scrolled list
    TAccepts accepts;
    TDrop drop;
    std::function<void()> remove;
};
