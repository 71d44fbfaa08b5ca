/*
 * Edits the web server's users in a dialog that works on its own copy of the list. The constructor
 * loads the users file into the editor, and AddUser and RemoveSelectedUser change only that copy
 * and redraw the list. Store writes the copy to the file and then hands it to the running program;
 * Cancel drops it.
 */
#include "automation/ui/WebServerOptionsForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "shell/ui/NamedControl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 9760;
constexpr int UsersText = 929;
constexpr int PasswordText = 804;
constexpr int UserNameText = 803;
constexpr int AddText = 303;
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int FileNotWrittenText = 9402;

QLineEdit* PasswordEdit(const char* name)
{
    auto* edit = Named(new QLineEdit, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

TWebServerOptionsForm::TWebServerOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WebServerOptionsForm"));
    setWindowTitle(LangText(CaptionText));
    listView = Named(new QTreeWidget, "ListView");
    listView->setRootIsDecorated(false);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setHeaderLabels({LangText(UsersText), LangText(PasswordText)});
    listView->header()->setSectionResizeMode(QHeaderView::Stretch);
    // The Delete key goes to the list while it has the focus, so the dialog has to filter the
    // list's events to see it.
    listView->installEventFilter(this);
    userNameEdit = Named(new QLineEdit, "UserNameEdit");
    password1Edit = PasswordEdit("Password1Edit");
    password2Edit = PasswordEdit("Password2Edit");
    auto* addButton = Named(new QPushButton(LangText(AddText)), "AddButton");
    auto* okButton = Named(new QPushButton(LangText(OkText)), "OKButton");
    auto* cancelButton = Named(new QPushButton(LangText(CancelText)), "CancelButton");
    // Enter in one of the edit fields therefore presses OK, not Add.
    okButton->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(Named(new QLabel(LangText(UserNameText)), "UserNameLabel"), userNameEdit);
    fields->addRow(Named(new QLabel(LangText(PasswordText)), "Password1Label"), password1Edit);
    fields->addRow(Named(new QLabel(LangText(PasswordText)), "Password2Label"), password2Edit);
    auto* usersTab = Named(new QWidget, "UsersTabSheet");
    auto* usersLayout = new QVBoxLayout(usersTab);
    usersLayout->addWidget(listView);
    usersLayout->addLayout(fields);
    usersLayout->addWidget(addButton, 0, Qt::AlignRight);
    auto* pages = Named(new QTabWidget, "PageControl");
    pages->addTab(usersTab, LangText(UsersText));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, &TWebServerOptionsForm::AddUser);
    connect(okButton, &QPushButton::clicked, this, &TWebServerOptionsForm::Store);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    bool plainFound = false;
    // The editor has to be loaded before fillList, which draws from it.
    editor = TWebUserEditor(ReadWebUsersFile(WebUsersFilePath(), plainFound));
    fillList();
}

void TWebServerOptionsForm::fillList()
{
    listView->clear();
    // Users without a password are not listed but stay in the editor, so Store still passes them
    // on. The mask stands in the column where a password would be.
    for (const TWebUser& user : editor.Users())
        if (user.HasPassword)
            listView->addTopLevelItem(new QTreeWidgetItem({user.Name, WebPasswordMask}));
}

void TWebServerOptionsForm::AddUser()
{
    // An ignored entry or differing passwords leave the fields as typed, so the user can correct
    // them. After a successful add only the passwords are cleared and the name stays.
    switch (editor.Add(userNameEdit->text(), password1Edit->text(), password2Edit->text())) {
    case TWebUserEditor::TAddResult::Ignored: return;
    case TWebUserEditor::TAddResult::PasswordsDiffer: ShowMessage(QStringLiteral("Passwords must be equal!")); return;
    case TWebUserEditor::TAddResult::Added: break;
    }
    password1Edit->clear();
    password2Edit->clear();
    fillList();
}

void TWebServerOptionsForm::RemoveSelectedUser()
{
    const QTreeWidgetItem* selected = listView->currentItem();
    // In Qt the current item can be unselected; Delete then does nothing.
    if (!selected || !selected->isSelected())
        return;
    // The user is found by name, not by row position. The list is rebuilt afterwards without a
    // selection, so pressing Delete again removes nobody until a row is chosen.
    editor.RemoveFirstNamed(selected->text(0));
    fillList();
}

void TWebServerOptionsForm::Store()
{
    QString error;
    // The file comes first: if writing fails, the running list stays as it was and the dialog
    // remains open with the edits, so the user can try again.
    if (!WriteWebUsersFile(WebUsersFilePath(), editor.Users(), error)) {
        ShowMessage(LangText1(FileNotWrittenText, WebUsersFilePath()) + QLatin1Char('\n') + error);
        return;
    }
    SetWebUserList(editor.Users());
    accept();
}

bool TWebServerOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelectedUser();
        // Returning true ends the handling of the key here; other events take the dialog's normal
        // way.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RegisterWebServerOptionsForm()
{
    RegisterShellWindow(TShellWindow::WebServerOptions, [](const TShellWindowRequest&) {
        TWebServerOptionsForm form;
        // The dialog is modal, so the local object lives until it is closed. Only Store accepts
        // it, which makes true mean that the users were written and taken over.
        return form.exec() == QDialog::Accepted;
    });
}
