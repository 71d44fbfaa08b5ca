/*
 * Sets up Qt's input dialog for one line of text and runs it with a length limit. AskTextWithin
 * relies on PrepareInputBox having laid the box out, because only then can the line edit that
 * takes the limit be found.
 */
#include "core/ui/TextInputBox.h"

#include "core/ui/BoxCaption.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

void PrepareInputBox(QInputDialog& box, const QString& caption, const QString& prompt, const QString& text)
{
    SetBoxCaption(box, caption);
    box.setLabelText(prompt);
    box.setTextValue(text);
    KeepCaptionWhole(box);
    box.adjustSize(); // lays the box out, so its controls exist and can be named
    if (auto* edit = box.findChild<QLineEdit*>())
        edit->setObjectName(QStringLiteral("InputEdit"));
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setObjectName(QStringLiteral("InputButtons"));
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    }
}

bool AskTextWithin(QWidget* parent, const QString& caption, const QString& prompt, QString& answer, int maxLength)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("TextInputBox"));
    PrepareInputBox(box, caption, prompt, answer);
    // The limit is set after the preset text, and QLineEdit then cuts a longer preset: with
    // maxLength 10, a preset of 12 characters shows its first 10.
    if (auto* edit = box.findChild<QLineEdit*>())
        edit->setMaxLength(maxLength);
    if (box.exec() != QDialog::Accepted)
        return false;
    answer = box.textValue();
    return true;
}
