/*
 * Builds a small dialog around a plain text editor, which is the only place the text is held:
 * SetText fills it and Text reads it, whichever button closed the dialog. The button texts are
 * translated once, during construction.
 */
#include "core/ui/InputMemoForm.h"

#include "core/ui/FormTranslation.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInputMemoForm::TInputMemoForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("InputMemoForm");
    resize(353, 253);

    memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo");

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel");
    auto* okButton = new QPushButton("OK", panel);
    okButton->setObjectName("OKButton");
    SetTag(okButton, 46);
    auto* cancelButton = new QPushButton("Cancel", panel);
    cancelButton->setObjectName("CancelButton");
    SetTag(cancelButton, 47);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo, 1);
    layout->addWidget(panel);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Only the two buttons carry text ids; the caller's caption stays as set.
    TranslateComponents(panel);
}

QString TInputMemoForm::Text() const
{
    // Lines come back separated by "\n", whatever line ends the text had when set.
    return memo->toPlainText();
}

void TInputMemoForm::SetText(const QString& text)
{
    // Replacing the whole text also clears the editor's undo history, so the user cannot undo back
    // past it.
    memo->setPlainText(text);
}
