#pragma once

// The address book window: entries and groups of alarm recipients, edited one at a time, with a
// test message to the selected one. Members join a group by dragging entries onto its list.

#include "automation/messaging/AddressBook.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TAlarmAddressForm : public QWidget {
    Q_OBJECT
public:
    enum class TState { Idle, NewAddress, EditAddress, NewGroup, EditGroup };

    // folder: the shared message folder.
    explicit TAlarmAddressForm(const QString& folder, QWidget* parent = nullptr);
    TState State() const { return state; }

    // Adds an entry to the member list being edited (what a drop does); false when it is a
    // member already or no group is being edited.
    bool AddMember(int index);
    void DeleteSelectedAddress();
    void DeleteSelectedGroup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillAddresses();
    void fillGroups();
    void showAddress();
    void showGroup();
    void startEdit(TState next);
    void saveAddress();
    void saveGroup();
    void cancel();
    void sendTest(QListWidget* list);
    void typeChanged();
    void updateControls();
    TAddressType selectedType() const;
    QList<int> memberNumbers() const;
    int selectedNumber(QListWidget* list) const;

    TAddressBook book;
    TState state = TState::Idle;
    int editedNumber = 0;

    QListWidget* addressList;
    QListWidget* groupList;
    QWidget* addressPanel;
    QLineEdit* addressNameEdit;
    QComboBox* addressTypeCombo;
    QLabel* addressLabel;
    QLineEdit* addressEdit;
    QWidget* groupPanel;
    QLineEdit* groupNameEdit;
    QListWidget* membersList;
    QPushButton* addressNew;
    QPushButton* addressEditButton;
    QPushButton* addressOk;
    QPushButton* addressCancel;
    QPushButton* addressTest;
    QPushButton* groupNew;
    QPushButton* groupEditButton;
    QPushButton* groupOk;
    QPushButton* groupCancel;
    QPushButton* groupTest;
};

// Registers the windows of jobs and messaging with the main window's window openers.
void RegisterAutomationWindows();
