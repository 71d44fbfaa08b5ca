/*
 * Prompts for a name in a modal dialog. ShowDlg fills the edit and runs the dialog, and accept
 * refuses to end it while the edit is empty. The caller's string is written only after a confirmed
 * change.
 */
#include "shell/ui/MapRefForm.h"

#include "core/base/LangTexts.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int CaptionText = 480;
constexpr int NameText = 177;
constexpr int OkText = 46;

} // namespace

TMapRefForm::TMapRefForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MapRefForm"));
    nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("Name_Edit"));
    nameEdit->setMinimumWidth(240);
    nameLabel->setBuddy(nameEdit);
    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &TMapRefForm::accept);
    auto* layout = new QGridLayout(this);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(nameEdit, 1, 0, 1, 2);
    layout->addWidget(okButton, 2, 1);
    layout->setColumnStretch(0, 1);
    nameEdit->setFocus();
    // Comes last because it writes to the label and the button created above.
    ApplyLanguage();
}

void TMapRefForm::ApplyLanguage()
{
    setWindowTitle(LangText(CaptionText));
    nameLabel->setText(LangMenuText(NameText));
    okButton->setText(LangText(OkText));
}

// A click on the button ends here, and so does Enter, since the button is the default one. With an
// empty edit nothing happens and the dialog stays open.
void TMapRefForm::accept()
{
    if (!nameEdit->text().isEmpty())
        QDialog::accept();
}

void TMapRefForm::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no cancel button, so Escape cancels nothing; its close box still closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TMapRefForm::ShowDlg(QString& name, QWidget* parent)
{
    TMapRefForm dialog(parent);
    dialog.nameEdit->setText(name);
    // Confirming an unchanged name gives false just as closing the box does, and name keeps its
    // value in both cases.
    if (dialog.exec() != QDialog::Accepted || dialog.nameEdit->text() == name)
        return false;
    name = dialog.nameEdit->text();
    return true;
}
