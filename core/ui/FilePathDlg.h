#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QFileSystemModel;
class QTreeView;

// Drive and folder picker. The caller sets the caption, optionally presets Path, shows the dialog
// modally and reads Path when the result is OK. The "drives" of this platform are the mounted
// volumes; the drive box follows the volume that holds the preset path.
class TFilePathDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFilePathDlg(QWidget* parent = nullptr);

    QString Path; // the chosen folder; empty when no folder is selected

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FollowSelection();
    void DriveChanged(int index);
    void ShowFolder(const QString& folder);
    void RevealCurrent();

    QStringList driveRoots; // the items of driveBox
    QComboBox* driveBox;
    QTreeView* folderList;
    QFileSystemModel* folders;
    // The folders load and sort in the background, moving the shown folder out of view; it is
    // scrolled back until the user takes over the list.
    bool revealCurrent = false;
};

// Shows the picker modally with the caption and the preset folder; the chosen folder, or empty on
// Cancel.
QString ChooseFolderPath(QWidget* parent, const QString& caption, const QString& preset);
