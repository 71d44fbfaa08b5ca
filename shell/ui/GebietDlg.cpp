/*
 * Lets the user enter a region's name and number, checks them, stores them and brings the tree up
 * to date. ShowDlg runs the steps in order: Prepare sets the target node and fills the edits,
 * OkClicked checks the entry before it closes the dialog, and Store writes it. These steps share
 * node, oldNumber and editing, so Prepare must have succeeded before the others run.
 */
#include "shell/ui/GebietDlg.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "core/ui/EnterMovesFocus.h"
#include "shell/admin/RegionEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int RegionUnchangeableText = 483;

}  // namespace

TGebietDlg::TGebietDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GebietDlg"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("Name_Edit"));
    nameEdit->setMaxLength(20);
    numberEdit = new QLineEdit(this);
    numberEdit->setObjectName(QStringLiteral("Nr_Edit"));
    numberEdit->setMaxLength(RegionNumberLength);
    auto* nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("NameLabel"));
    SetTag(nameLabel, 177);
    nameLabel->setBuddy(nameEdit);
    auto* numberLabel = new QLabel(this);
    numberLabel->setObjectName(QStringLiteral("NrLabel"));
    SetTag(numberLabel, 141);
    numberLabel->setBuddy(numberEdit);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    SetTag(ok, 46);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    SetTag(cancel, 47);
    ok->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(nameLabel, nameEdit);
    form->addRow(numberLabel, numberEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(320);

    // textChanged also fires when code sets the text, which is why Prepare clears the flag after
    // filling. Typing a letter and deleting it again still counts as a change.
    connect(nameEdit, &QLineEdit::textChanged, this, [this] { changed = true; });
    connect(numberEdit, &QLineEdit::textChanged, this, [this] { changed = true; });
    // Enter in the name moves on to the number (without pressing OK on the way); Enter in the
    // number presses OK.
    MoveFocusOnEnter(nameEdit);
    connect(ok, &QPushButton::clicked, this, &TGebietDlg::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, since the translation needs the tagged labels and buttons to exist.
    ApplyLanguage();
}

void TGebietDlg::ApplyLanguage()
{
    TranslateComponents(this);
    if (windowTitle().isEmpty())
        setWindowTitle(LangText(104));  // the caller names the dialog; "New region" until then
}

void TGebietDlg::ClearControls()
{
    nameEdit->clear();
    numberEdit->clear();
}

bool TGebietDlg::Prepare(TTreeNode* target, const QString& number)
{
    ClearControls();
    node = target;
    oldNumber = number;
    // A node of level 1 is a region to change; another level means that a new region is created
    // below the node.
    editing = target && target->Level() == 1;
    if (editing) {
        if (number == QLatin1String(AllStationsRegionNumber)) {
            ShowMessage(LangText(RegionUnchangeableText));
            return false;
        }
        if (const TNamedObject* region = target->Data().get()) {
            nameEdit->setText(region->Name);
            numberEdit->setText(region->Number);
        }
    }
    changed = false;  // filling the edits is no change
    // Without a target there is no node for OkClicked and Store to work on, so the dialog must not
    // be run.
    return target != nullptr;
}

void TGebietDlg::OkClicked()
{
    // The check asks back with the padded number whether the tree already has such a region in the
    // current workspace. It uses node without a test, relying on Prepare.
    const QString message = CheckRegionEntry(nameEdit->text(), numberEdit->text(), oldNumber, [&](const QString& padded) {
        return FindRegionNode(*node->Tree(), CurrentWorkspace, padded) != nullptr;
    });
    if (!message.isEmpty()) {
        ShowMessage(message);
        return;
    }
    // Only closes the dialog; storing is left to Store, after exec has returned.
    accept();
}

bool TGebietDlg::Store()
{
    const QString number = PadRegionNumber(numberEdit->text());
    const QString name = nameEdit->text().trimmed();
    // An empty old number stands for a new region. The tree is touched only after storing
    // succeeded, so a failure leaves it showing what it showed before.
    if (!StoreRegion(CurrentWorkspace, editing ? oldNumber : QString(), number, name))
        return false;
    ApplyRegionToTree(node, !editing, number, name);
    return true;
}

bool TGebietDlg::ShowDlg(TTreeNode* target, const QString& number)
{
    if (!Prepare(target, number))
        return false;
    // Cancel, and OK without a change, count as success and write nothing.
    if (exec() != QDialog::Accepted || !changed)
        return true;
    return Store();
}
