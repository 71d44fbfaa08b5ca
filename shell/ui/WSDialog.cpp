/*
 * Builds its widgets in the constructor and then lives on signals: a drive choice re-roots the
 * folder tree, a folder choice fills the path field, and OK checks the name and path before it
 * accepts. The path field is what counts, not the tree's selection, so a typed path goes through
 * the same check as a chosen one.
 */
#include "shell/ui/WSDialog.h"

#include "core/base/DriveRoots.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "shell/admin/WorkspaceEntry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int CaptionText = 103;
constexpr int WorkspaceInUseText = 481;

QLabel* TaggedLabel(QWidget* parent, const QString& name, int text, QWidget* buddy)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    SetTag(label, text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TWSDialog::TWSDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WSDialog"));
    SetTag(this, CaptionText);

    numberCombo = new QComboBox(this);
    numberCombo->setObjectName(QStringLiteral("Nr_Combo"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("Name_Edit"));
    nameEdit->setMaxLength(40);
    driveCombo = new QComboBox(this);
    driveCombo->setObjectName(QStringLiteral("DriveComboBox1"));
    driveCombo->addItems(MountedDriveRoots());
    folders = new QFileSystemModel(this);
    folders->setObjectName(QStringLiteral("FolderModel"));
    // Directories only, without "." and "..", so that whatever is chosen in the tree is a folder.
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folderList = new QTreeView(this);
    folderList->setObjectName(QStringLiteral("DirectoryListBox1"));
    // setModel gives the view its selection model and its columns, so it comes before the hiding
    // below and before the connection to selectionModel().
    folderList->setModel(folders);
    for (int column = 1; column < folders->columnCount(); ++column)
        folderList->hideColumn(column);
    folderList->header()->hide();
    folderList->setMinimumHeight(200);
    pathEdit = new QLineEdit(this);
    pathEdit->setObjectName(QStringLiteral("PathEdit"));

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    SetTag(ok, 46);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    SetTag(cancel, 47);

    auto* form = new QFormLayout;
    form->addRow(TaggedLabel(this, QStringLiteral("NrLabel"), 141, numberCombo), numberCombo);
    form->addRow(TaggedLabel(this, QStringLiteral("NameLabel"), 177, nameEdit), nameEdit);
    form->addRow(TaggedLabel(this, QStringLiteral("DriveLabel"), 302, driveCombo), driveCombo);
    form->addRow(QString(), folderList);
    form->addRow(TaggedLabel(this, QStringLiteral("PathLabel"), 139, pathEdit), pathEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(520, 480);

    connect(driveCombo, &QComboBox::currentIndexChanged, this, &TWSDialog::DriveChanged);
    // Both signals are needed: currentChanged follows the keyboard, while clicked also catches a
    // click on the folder that is already current, which restores its path after the field was
    // edited by hand. An invalid current index clears the field.
    connect(folderList, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { FolderChosen(folders->filePath(index)); });
    connect(folderList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { FolderChosen(index.isValid() ? folders->filePath(index) : QString()); });
    // OK goes to OkClicked and not straight to accept, so a refused entry leaves the dialog open
    // with its fields intact.
    connect(ok, &QPushButton::clicked, this, &TWSDialog::OkClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The drives were added before the signal was connected, so the first one is applied by hand.
    // Without drives the index is -1, its text is empty and DriveChanged returns.
    DriveChanged(driveCombo->currentIndex());
    ApplyLanguage();
}

void TWSDialog::ApplyLanguage()
{
    TranslateComponents(this);
}

void TWSDialog::DriveChanged(int index)
{
    const QString root = driveCombo->itemText(index);
    if (root.isEmpty())
        return;
    folderList->setRootIndex(folders->setRootPath(root));
}

void TWSDialog::FolderChosen(const QString& folder)
{
    // A mouse click on a new folder arrives twice, through currentChanged and clicked; the second
    // finds the path already set, so the warning shows once.
    if (pathEdit->text() == folder)
        return;
    // The path is set before the warning, which only informs: the folder stays chosen.
    pathEdit->setText(folder);
    if (WorkspaceFolderInUse(folder))
        ShowMessage(LangText(WorkspaceInUseText));
}

void TWSDialog::OkClicked()
{
    const QString message = CheckWorkspaceEntry(nameEdit->text(), pathEdit->text());
    if (!message.isEmpty()) {
        ShowMessage(message);
        return;
    }
    accept();
}
