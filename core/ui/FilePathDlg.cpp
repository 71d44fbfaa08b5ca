/*
 * Lets the user pick a folder from a drive box and a tree over a file system model that loads in
 * the background. Path is both input and result: a preset is shown when the dialog opens, and from
 * then on the tree's selection is written back to it. ShowFolder is the common route for presets
 * and drive changes; it re-roots the tree and moves the current row, which in turn updates Path. A
 * preset must be assigned after construction, because the constructor already selects a drive's
 * root.
 */
#include "core/ui/FilePathDlg.h"

#include "core/base/DriveRoots.h"
#include "core/ui/FormTranslation.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

TFilePathDlg::TFilePathDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("FilePathDlg");
    resize(313, 259);

    auto* frame = new QGroupBox(this);
    frame->setObjectName("GroupBox");
    auto* pathLabel = new QLabel("Pfad:", frame);
    pathLabel->setObjectName("PathLabel");
    SetTag(pathLabel, 139);

    folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folderList = new QTreeView(frame);
    folderList->setObjectName("FolderList");
    folderList->setModel(folders);
    folderList->setHeaderHidden(true);
    folderList->setSortingEnabled(true);
    folderList->sortByColumn(0, Qt::AscendingOrder);
    // The model also supplies columns such as size and date; only column 0, the name, stays
    // visible.
    for (int column = 1; column < folders->columnCount(); ++column) {
        folderList->hideColumn(column);
    }
    pathLabel->setBuddy(folderList);

    auto* driveLabel = new QLabel("Laufwerk:", frame);
    driveLabel->setObjectName("DriveLabel");
    SetTag(driveLabel, 302);
    driveBox = new QComboBox(frame);
    driveBox->setObjectName("DriveBox");
    driveRoots = MountedDriveRoots();
    driveBox->addItems(driveRoots);
    driveLabel->setBuddy(driveBox);

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(pathLabel);
    frameLayout->addWidget(folderList, 1);
    frameLayout->addWidget(driveLabel);
    frameLayout->addWidget(driveBox);

    auto* okButton = new QPushButton("OK", this);
    okButton->setObjectName("OKButton");
    okButton->setDefault(true);
    SetTag(okButton, 46);
    auto* cancelButton = new QPushButton("Abbrechen", this);
    cancelButton->setObjectName("CancelButton");
    SetTag(cancelButton, 47);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(folderList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFilePathDlg::FollowSelection);
    // A click can deselect the current row without changing which row is current, so
    // currentChanged alone would leave the old folder in Path.
    connect(folderList, &QTreeView::clicked, this, &TFilePathDlg::FollowSelection);
    connect(driveBox, &QComboBox::currentIndexChanged, this, &TFilePathDlg::DriveChanged);
    connect(folders, &QFileSystemModel::directoryLoaded, this, &TFilePathDlg::RevealCurrent);
    connect(folders, &QAbstractItemModel::layoutChanged, this, &TFilePathDlg::RevealCurrent);
    connect(folderList, &QTreeView::pressed, this, [this] { revealCurrent = false; });
    // actionTriggered comes from the user's scrolling and not from the scroll bar moves that
    // scrollTo makes, so revealing a folder does not switch the revealing off.
    connect(folderList->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { revealCurrent = false; });
    // The box chose its first item before the signal was connected, so the tree needs this direct
    // call. With no drives the index is -1 and nothing is shown.
    DriveChanged(driveBox->currentIndex());
}

void TFilePathDlg::showEvent(QShowEvent* event)
{
    if (Path.isEmpty()) {
        FollowSelection();
    } else {
        const int drive = DriveIndexOfPath(driveRoots, Path);
        if (drive >= 0 && drive != driveBox->currentIndex()) {
            // Without the blocker DriveChanged would select the drive's root, FollowSelection
            // would write that root into Path, and the preset would be lost before it is shown.
            const QSignalBlocker block(driveBox);
            driveBox->setCurrentIndex(drive);
        }
        ShowFolder(Path);
    }
    QDialog::showEvent(event);
}

bool TFilePathDlg::event(QEvent* event)
{
    // Activation can happen many times; the texts are simply set again. The dialog itself has no
    // tag, so the caller's caption is left alone.
    if (event->type() == QEvent::WindowActivate) {
        TranslateComponents(this);
    }
    return QDialog::event(event);
}

void TFilePathDlg::FollowSelection()
{
    const QModelIndex current = folderList->currentIndex();
    Path = current.isValid() && folderList->selectionModel()->isSelected(current) ? folders->filePath(current)
                                                                                  : QString();
}

void TFilePathDlg::DriveChanged(int index)
{
    if (index < 0) {
        return;
    }
    ShowFolder(driveBox->itemText(index));
}

void TFilePathDlg::ShowFolder(const QString& folder)
{
    const QString root = driveBox->currentText();
    folders->setRootPath(root);
    folderList->setRootIndex(folders->index(root));
    // The target is looked up before the current row moves, since folder may refer to Path itself,
    // which FollowSelection then overwrites. cleanPath turns "/data/maps/" into "/data/maps".
    const QModelIndex target = folders->index(QDir::cleanPath(folder));
    revealCurrent = target.isValid();
    if (target.isValid()) {
        folderList->setCurrentIndex(target);
        folderList->scrollTo(target);
    }
}

void TFilePathDlg::RevealCurrent()
{
    if (revealCurrent && folderList->currentIndex().isValid()) {
        folderList->scrollTo(folderList->currentIndex());
    }
}

QString ChooseFolderPath(QWidget* parent, const QString& caption, const QString& preset)
{
    TFilePathDlg dialog(parent);
    dialog.setWindowTitle(caption);
    // Set after the constructor, which has put its own start folder into Path; an empty preset
    // makes showEvent take over that selection instead.
    dialog.Path = preset;
    return dialog.exec() == QDialog::Accepted ? dialog.Path : QString();
}
