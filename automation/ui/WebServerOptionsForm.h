#pragma once

// "Web Server Options": the web users who must log in to the web server. Changes act on the
// running server when the window closes with OK; Cancel keeps file and server as they were.

#include "automation/web/WebUsers.h"

#include <QDialog>

class QLineEdit;
class QTreeWidget;

class TWebServerOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TWebServerOptionsForm(QWidget* parent = nullptr);

    void AddUser();
    void RemoveSelectedUser();
    // Writes WebUsers.txt and hands the list to the server; stays open when writing fails.
    void Store();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();

    TWebUserEditor editor;
    QTreeWidget* listView;
    QLineEdit* userNameEdit;
    QLineEdit* password1Edit;
    QLineEdit* password2Edit;
};

// Registers the window as TShellWindow::WebServerOptions (modal).
void RegisterWebServerOptionsForm();
