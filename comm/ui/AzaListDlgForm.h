#pragma once

#include "comm/alarms/ConfigList.h"
#include "core/ui/FormTranslation.h"

#include <QWidget>

class QListWidget;
class QPushButton;

// The list of the polling configurations ("Automatic/cyclic reading") or of the alarm
// configurations ("Alarm management"): new, edit, delete, the protocol, activating the job and,
// for polling, a one-off run over a date range. Every change asks for the configuration right.
// Frees itself when closed.
class TAZAListDlgForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TAZAListDlgForm(TConfigKind kind, QWidget* owner = nullptr);

    TConfigKind Kind() const { return kind; }
    void FillList();
    // The configuration dialog's name after a save: selected at the next fill.
    void RememberName(const QString& name) { rememberedName = name; }

    void NewClick();
    void EditClick();
    void RemoveClick();
    void StartClick();
    void StartOnceClick();
    void ProtocolClick();
    void ApplyLanguage() override;

    // Asks for the date range of a one-off run ((0, 0): none); replaceable by tests.
    std::function<std::pair<TDateTime, TDateTime>()> AskDateRange;

private:
    QPushButton* AddButton(const char* name, int textId);
    // The selected item's object; false when nothing is selected.
    bool Selected(int& object) const;
    void OpenConfigDialog(int number);

    TConfigKind kind;
    QString rememberedName;
    QListWidget* list;
    QPushButton* startOnceButton = nullptr;
};

// Registers the two lists as the main window's "Automatic/cyclic reading" and "Alarm management".
void RegisterConfigListWindows();
