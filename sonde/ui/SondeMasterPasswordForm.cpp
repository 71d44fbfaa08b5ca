/*
 * Lets the user type a new master password twice and hands it on for storage only when the pair
 * passes a check. The constructor builds the masked fields and wires the buttons: OK runs Store,
 * Cancel rejects at once. When the check or the storing fails, the dialog stays open with its
 * entries in place, so the user can try again.
 */
#include "sonde/ui/SondeMasterPasswordForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/FormTranslation.h"
#include "sonde/ui/SondePage.h"
#include "sonde/ui/SondeSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int TextMasterPassword = 9135;
constexpr int TextNewPassword = 9136;
constexpr int TextRepeatPassword = 9137;
constexpr int TextPasswordNotStored = 9138;

// Both fields come from here so that mask and length limit stay equal; with differing limits a
// long password could be cut in one field but not in the other.
QLineEdit* PasswordEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(SondeMasterPasswordLength);
    return edit;
}

}  // namespace

TSondeMasterPasswordForm::TSondeMasterPasswordForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SondeMasterPasswordForm");
    // Closing deletes the dialog, so it has to be created with new, and its pointer is invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, TextMasterPassword);
    auto* form = new QFormLayout(this);
    passwordEdit = PasswordEdit(this, "NewPasswordEdit");
    repeatEdit = PasswordEdit(this, "RepeatPasswordEdit");
    form->addRow(SondeLabel(this, "NewPasswordLabel", TextNewPassword), passwordEdit);
    form->addRow(SondeLabel(this, "RepeatPasswordLabel", TextRepeatPassword), repeatEdit);
    auto* ok = SondeButton(this, "OKButton", 0, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = SondeButton(this, "CancelButton", 0, QStringLiteral("Cancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("ButtonBox");
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &TSondeMasterPasswordForm::Store);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateComponents(this);
}

void TSondeMasterPasswordForm::Store()
{
    // An empty text means that the entries passed.
    if (const QString error = MasterPasswordEntryError(passwordEdit->text(), repeatEdit->text()); !error.isEmpty()) {
        ShowMessage(error);
        passwordEdit->setFocus();
        return;
    }
    if (!StoreSondeMasterPassword(passwordEdit->text())) {
        ShowMessage(LangText(TextPasswordNotStored));
        return;
    }
    accept();
}
