#pragma once

// The alive check's peers: address, state and time of the last query of each, with a check box
// that switches the peer's check on and off. One window at most; the heartbeat and the alive
// answers refresh it while it is open.

#include "core/ui/FormTranslation.h"

#include <QPointer>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class THeartbeat;

class TAliveForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TAliveForm(THeartbeat& heartbeat, QWidget* parent = nullptr);
    ~TAliveForm() override;

    void ApplyLanguage() override;
    void UpdateList();

private:
    void ListViewChange(QTreeWidgetItem* item);

    QPointer<THeartbeat> heartbeat;  // the main window's; it may go before this window
    QTreeWidget* listView;
    bool updating = false;
};

// Opens the alive window, or shows the open one again (restored when minimised) in front.
TAliveForm* ShowAliveForm(THeartbeat& heartbeat, QWidget* owner);

// Makes the Communication menu's alive check open the window, or bring the open one to the front.
void RegisterAliveForm();
