/*
 * Edits the access entries of one folder in memory and writes them back only on OK. The TAclEditor
 * holds the working copy, and ShowEntries rebuilds the list from it in the same order, so a list
 * row is also the index passed to the editor. Adding or removing an entry therefore changes the
 * editor first and rebuilds the list afterwards. The check boxes show the rights bits of the
 * selected row, and a click writes one bit back to it. OkClicked lets the editor decide whether
 * the list must be stored, may stay as it is or has to be refused.
 */
#include "shell/ui/ACLAdminForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

constexpr int CaptionText = 631;
constexpr int NobodyPrivilegedText = 630;

}  // namespace

TACLAdminForm::TACLAdminForm(const QString& workspaceFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      folder(workspaceFolder)
{
    setObjectName(QStringLiteral("ACLAdminForm"));
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));

    idList = new QListWidget(panel);
    idList->setObjectName(QStringLiteral("ID_ListView"));
    idList->setMinimumWidth(180);
    // The filter lets eventFilter see the Delete key, which removes the selected entry.
    idList->installEventFilter(this);

    // Builds the label, edit and "<<" button of one input row and hands them back through the
    // reference parameters. The widgets are only created here; the grid below places them.
    auto makeEditRow = [&](const QString& editName, const QString& buttonName, int labelText, QLineEdit*& edit,
                           QPushButton*& button, QLabel*& label) {
        label = new QLabel(panel);
        label->setObjectName(editName + QStringLiteral("Label"));
        SetTag(label, labelText);
        edit = new QLineEdit(panel);
        edit->setObjectName(editName);
        edit->installEventFilter(this);
        label->setBuddy(edit);
        button = new QPushButton(QStringLiteral("<<"), panel);
        button->setObjectName(buttonName);
        // Push buttons in a QDialog are auto-default unless told otherwise, and would take Enter
        // from OK while they have the focus.
        button->setAutoDefault(false);
    };
    QPushButton* addIdButton = nullptr;
    QPushButton* addUserButton = nullptr;
    QLabel* idLabel = nullptr;
    QLabel* userLabel = nullptr;
    makeEditRow(QStringLiteral("ID_Edit"), QStringLiteral("Add_ID_Button"), 632, idEdit, addIdButton, idLabel);
    makeEditRow(QStringLiteral("User_Edit"), QStringLiteral("Add_User_Button"), 633, userEdit, addUserButton,
                userLabel);

    auto* group = new QGroupBox(panel);
    group->setObjectName(QStringLiteral("PrivilegesGroupBox"));
    SetTag(group, 634);
    auto* groupLayout = new QVBoxLayout(group);
    // Object name, caption text and rights bit of each box. The order matters, because
    // configCheckBox is picked by its index below. The Config row has text 0, as ApplyLanguage
    // puts its caption together from several texts.
    const std::array<std::tuple<const char*, int, int>, 5> boxes = {{{"Edit_CheckBox", 62, RightEditBit},
                                                                     {"Rohdaten_CheckBox", 74, RightRawDataBit},
                                                                     {"Import_CheckBox", 231, RightImportBit},
                                                                     {"Config_CheckBox", 0, RightConfigurationBit},
                                                                     {"Rights_CheckBox", 635, RightRightsBit}}};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto& [name, text, bit] = boxes[i];
        auto* box = new QCheckBox(group);
        box->setObjectName(QLatin1String(name));
        SetTag(box, text);
        groupLayout->addWidget(box);
        rightBoxes[i] = {box, bit};
        // clicked comes only from the user, while toggled would also follow setChecked.
        // SelectionChanged can therefore set the marks without writing them back into the editor.
        connect(box, &QCheckBox::clicked, this, [this, bit = bit](bool on) { CheckBoxClicked(bit, on); });
    }
    // Index 3 is the Config row of the table above; moving that row means changing this index too.
    configCheckBox = rightBoxes[3].first;

    auto* okButton = new QPushButton(QStringLiteral("OK"), panel);
    okButton->setObjectName(QStringLiteral("OK_Button"));
    okButton->setDefault(true);
    SetTag(okButton, 46);

    auto* grid = new QGridLayout(panel);
    grid->addWidget(idList, 0, 0, 6, 1);
    grid->addWidget(addIdButton, 0, 1);
    grid->addWidget(idLabel, 0, 2);
    grid->addWidget(idEdit, 1, 1, 1, 2);
    grid->addWidget(addUserButton, 2, 1);
    grid->addWidget(userLabel, 2, 2);
    grid->addWidget(userEdit, 3, 1, 1, 2);
    grid->addWidget(group, 4, 1, 1, 2);
    grid->addWidget(okButton, 5, 2, Qt::AlignRight | Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);

    connect(addIdButton, &QPushButton::clicked, this, &TACLAdminForm::AddInstallation);
    connect(addUserButton, &QPushButton::clicked, this, &TACLAdminForm::AddUser);
    connect(idList, &QListWidget::currentRowChanged, this, &TACLAdminForm::SelectionChanged);
    connect(okButton, &QPushButton::clicked, this, &TACLAdminForm::OkClicked);

    setMinimumSize(panel->sizeHint() + QSize(16, 16));
    // Both calls need the finished controls: ApplyLanguage writes to configCheckBox, and
    // LoadEntries fills the list and sets the boxes.
    ApplyLanguage();
    LoadEntries();
}

void TACLAdminForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionText));
    // Set after TranslateComponents, so that the composed caption is the one that stays. It has
    // the form "text 126 (text 135/text 136)".
    configCheckBox->setText(LangText(126) + QStringLiteral(" (") + LangText(135) + QLatin1Char('/') + LangText(136) +
                            QLatin1Char(')'));
}

// Replaces the working copy with the content of the file and drops edits not yet stored. A
// std::runtime_error while reading is shown to the user and leaves an empty list, so the dialog
// still opens; other exceptions pass through.
void TACLAdminForm::LoadEntries()
{
    try {
        editor.Load(ReadAclFile(folder));
    } catch (const std::runtime_error& error) {
        ShowMessage(QString::fromStdString(error.what()));
        editor.Load({});
    }
    ShowEntries(-1);
}

// Rebuilds the list from the editor and selects the given row; -1 selects nothing. Call it after
// each change to the number or order of entries, or rows and editor indexes no longer match.
void TACLAdminForm::ShowEntries(int selected)
{
    idList->clear();
    for (const TAclEntry& entry : editor.Entries())
        idList->addItem(entry.Id);
    idList->setCurrentRow(selected);
    // Called directly because currentRowChanged stays silent when the row number does not change,
    // for example from -1 to -1. The boxes would then keep old marks.
    SelectionChanged();
}

void TACLAdminForm::SelectionChanged()
{
    const int row = idList->currentRow();
    // No selection counts as no rights, which clears all boxes. The upper bound matters after a
    // removal, when the list can still show a row that the editor has already dropped.
    const int rights = row >= 0 && row < editor.Entries().size() ? editor.Entries()[row].Rights : 0;
    for (const auto& [box, bit] : rightBoxes)
        box->setChecked((rights & bit) != 0);
}

// The box has already changed its mark when this runs. With a row selected only the editor has to
// follow, and the list needs no rebuild because it shows just the ids.
void TACLAdminForm::CheckBoxClicked(int bit, bool on)
{
    const int row = idList->currentRow();
    if (row < 0) {
        SelectionChanged();  // nothing selected: the box does not keep a mark
        return;
    }
    editor.SetRight(row, bit, on);
}

// The input is cleared whatever the editor answers. A negative index means there is no entry to
// select, so list and selection stay as they are; otherwise the returned index becomes the
// selected row.
void TACLAdminForm::AddUser()
{
    const int index = editor.AddUser(userEdit->text());
    userEdit->clear();
    if (index >= 0)
        ShowEntries(index);
}

void TACLAdminForm::AddInstallation()
{
    const int index = editor.AddInstallation(idEdit->text());
    idEdit->clear();
    if (index >= 0)
        ShowEntries(index);
}

// Handles the keys of the two edits and the list. The action runs on key release, and the event
// then still goes on to QDialog; only the press of Enter in an edit is swallowed.
bool TACLAdminForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == userEdit && enter)
            AddUser();
        else if (watched == idEdit && enter)
            AddInstallation();
        else if (watched == idList && key == Qt::Key_Delete && idList->currentRow() >= 0) {
            const int row = idList->currentRow();
            editor.Remove(row);
            // The selection stays at the same position, or moves to the new last row. Deleting row
            // 2 of three entries gives min(2, 1) = 1; deleting the only entry gives min(0, -1) =
            // -1, no selection.
            ShowEntries(std::min(row, static_cast<int>(editor.Entries().size()) - 1));
        }
    } else if (event->type() == QEvent::KeyPress && (watched == userEdit || watched == idEdit)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;  // Enter adds the entry on release; it does not press OK
    }
    return QDialog::eventFilter(watched, event);
}

// Each early return leaves the dialog open with its edits intact, so the user can correct the list
// or try again.
void TACLAdminForm::OkClicked()
{
    switch (editor.CheckSave()) {
    case TAclEditor::TSaveCheck::NobodyPrivileged:
        ShowMessage(LangText(NobodyPrivilegedText));
        return;
    case TAclEditor::TSaveCheck::Store:
        // WriteAclFile reports failure through its returned text; an empty string means the list
        // was written.
        if (const QString error = WriteAclFile(folder, editor.PlainLines()); !error.isEmpty()) {
            ShowMessage(error);
            return;
        }
        break;
    case TAclEditor::TSaveCheck::Unchanged:
        break;
    }
    // Reached by a stored and by an unchanged list alike, so RightsChanged also runs when nothing
    // was written. The callback is optional, and calling an empty std::function would throw.
    accept();
    if (RightsChanged)
        RightsChanged();
}
