#pragma once

// The order of the sonde's SDI-12 answer: date, time and parameters picked from the sonde's
// list, at most 14, arranged and written to the sonde.

#include "sonde/window/SondeSdi12Order.h"
#include "sonde/window/SondeWindowState.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QToolButton;

class TQuorvaneSondeParameterOrderForm : public QDialog {
    Q_OBJECT
public:
    // source: what can be added; the order shown is read from the sonde.
    TQuorvaneSondeParameterOrderForm(TSondeWindowState& state, const QList<TSdi12OrderEntry>& source, QWidget* parent);
    void AddSelected();
    void Move(int by);
    void RemoveSelected();
    void WriteOrder();
    QList<int> Codes() const;

private:
    void ShowOrder(const QList<TSdi12OrderEntry>& entries);
    void UpdateOrderButtons();

    TSondeWindowState& state;
    QListWidget* sourceList;
    QListWidget* orderList;
    QPushButton* addButton;
    QPushButton* removeButton;
    QToolButton* upButton;
    QToolButton* downButton;
    QPushButton* okButton;
};
