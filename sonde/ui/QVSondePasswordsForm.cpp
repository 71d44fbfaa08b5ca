/*
 * Edits the sonde's level passwords in masked entries and writes them to the sonde. An edit marks
 * its level in changed and enables the button; SetPasswords then hands the texts and marks to a
 * job, which reports back a level number, 0 for success. Success closes the dialog, while any
 * other result names the level and leaves the dialog open for another try.
 */
#include "sonde/ui/QVSondePasswordsForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/FormTranslation.h"
#include "sonde/ui/SondePage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TQVSondePasswordsForm::TQVSondePasswordsForm(TSondeWindowState& windowState, QWidget* parent)
    : QDialog(parent), state(windowState)
{
    setObjectName("QVSondePasswordsForm");
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, 966);
    auto* form = new QFormLayout(this);
    const QStringList stored = state.Sonde().LevelPasswords;
    for (int level = 1; level <= SondePasswordLevels; ++level) {
        QLineEdit*& entry = entries[level - 1];
        // value() gives an empty text for a level beyond the end of the stored list.
        entry = new QLineEdit(stored.value(level - 1), this);
        entry->setObjectName(QStringLiteral("Level%1PasswordEdit").arg(level));
        entry->setEchoMode(QLineEdit::Password);
        entry->setMaxLength(SondePasswordLength);
        // textEdited fires for the user's edits only, so text set by code marks no level.
        connect(entry, &QLineEdit::textEdited, this, [this, level] {
            changed[size_t(level - 1)] = true;
            setButton->setEnabled(true);
        });
        auto* label = SondeLabel(this, QStringLiteral("Level%1Label").arg(level).toLatin1().constData(), 0,
                                 LangText(965) + QStringLiteral(" %1").arg(level));
        form->addRow(label, entry);
    }
    setButton = SondeButton(this, "SetPasswordsButton", 1026);
    setButton->setEnabled(false);
    connect(setButton, &QPushButton::clicked, this, &TQVSondePasswordsForm::SetPasswords);
    form->addRow(setButton);
    TranslateComponents(this);
}

void TQVSondePasswordsForm::SetPasswords()
{
    QStringList typed;
    for (QLineEdit* entry : entries)
        typed << entry->text();
    const std::array<bool, SondePasswordLevels> levels = changed;
    // Shared by both lambdas, so the result outlives this method: the job writes it, the
    // completion reads it.
    auto differing = std::make_shared<int>(0);
    setButton->setEnabled(false);
    setCursor(Qt::WaitCursor);
    RunWhileOpen(state, this, [typed, levels, differing](TQuorvaneSonde& sonde) { *differing = WriteLevelPasswords(sonde, typed, levels); },
                 [this, differing] {
                     unsetCursor();
                     if (*differing == 0) {
                         accept();
                         return;
                     }
                     ShowMessage(QStringLiteral("ERROR: Setting Password %1").arg(*differing));
                     // Levels count from 1 and entries from 0: a result of 3 focuses entries[2].
                     entries[*differing - 1]->setFocus();
                     // The marks in changed are kept, so the next press sends the same levels
                     // again.
                     setButton->setEnabled(true);
                 });
}
