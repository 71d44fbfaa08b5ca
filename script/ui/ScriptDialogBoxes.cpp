/*
 * Shows the modal boxes a running script asks for and turns the user's answer into a plain value.
 * A lookup gives the caption, icon and buttons for each dialog kind, and one function builds the
 * message box from them; the input box has its own path and returns text instead of a yes or no.
 */
#include "script/ui/ScriptDialogBoxes.h"

#include "core/base/MessageService.h"
#include "core/ui/BoxCaption.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/TextInputBox.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

struct TBoxLook {
    QString Caption;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
};

TBoxLook LookOf(TScriptDialogKind kind)
{
    switch (kind) {
    case TScriptDialogKind::Message:
        return {QString::fromLatin1(ProgramTitle), QMessageBox::NoIcon, QMessageBox::Ok};
    case TScriptDialogKind::Error:
        return {QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok};
    case TScriptDialogKind::Information:
        return {QStringLiteral("Information"), QMessageBox::Information, QMessageBox::Ok};
    case TScriptDialogKind::Question:
        return {QStringLiteral("Question"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No};
    case TScriptDialogKind::OkCancel:
        return {QStringLiteral("Confirmation"), QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel};
    }
    // A kind outside the cases gets an empty caption, no icon and no buttons.
    return {};
}

} // namespace

// Gives true for OK or Yes and false for every other answer, so a caller can test Question and
// OkCancel alike.
bool TScriptDialogBoxes::ShowDialog(TScriptDialogKind kind, const QString& text)
{
    const TBoxLook look = LookOf(kind);
    QMessageBox box(look.Icon, look.Caption, text, look.Buttons, MessageBoxOwner());
    box.setObjectName(QStringLiteral("ScriptMessageBox"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    KeepCaptionWhole(box);
    const std::pair<QMessageBox::StandardButton, const char*> names[] = {{QMessageBox::Ok, "OkButton"},
                                                                         {QMessageBox::Cancel, "CancelButton"},
                                                                         {QMessageBox::Yes, "YesButton"},
                                                                         {QMessageBox::No, "NoButton"}};
    for (const auto& [button, name] : names) {
        // button() gives null for a standard button this kind does not have, so only the buttons
        // present get a name.
        if (QAbstractButton* control = box.button(button)) {
            control->setObjectName(QLatin1String(name));
        }
    }
    // Closing the box or Escape is No or Cancel.
    box.setEscapeButton(box.button(kind == TScriptDialogKind::Question ? QMessageBox::No : QMessageBox::Cancel));
    const int answer = box.exec();
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

QString TScriptDialogBoxes::InputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    QInputDialog dialog(MessageBoxOwner());
    dialog.setObjectName(QStringLiteral("ScriptInputBox"));
    PrepareInputBox(dialog, caption, prompt, defaultText);
    // Cancel gives the default text back, so the caller cannot tell it from an accepted, unchanged
    // default.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : defaultText;
}
