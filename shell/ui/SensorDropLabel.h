#pragma once

// A label that takes a sensor dragged from the station tree or the map (the dragged node is
// DragTreeNode) and forgets it on a double click: the source labels of the virtual-sensor sheet
// and the redundant partner of the sensor dialog.

#include "core/stations/StationTree.h"

#include <QLabel>
#include <functional>

class QMimeData;

class TSensorDropLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSensorDropLabel(const char* name, QWidget* parent);

    // Whether the dragged node may be dropped here; unset: nothing is accepted.
    std::function<bool(const TTreeNode* node)> Accepts;

signals:
    void Dropped(TTreeNode* node);
    void DoubleClicked();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool Acceptable(const QMimeData* data) const;
};
