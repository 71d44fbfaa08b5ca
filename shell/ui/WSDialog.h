#pragma once

#include "core/ui/FormTranslation.h"

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QTreeView;

// The new-workspace dialog: number, name and folder. The caller fills the number list, name and
// path, shows it modally and reads the three fields back.
class TWSDialog : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TWSDialog(QWidget* parent = nullptr);

    void ApplyLanguage() override;

    QComboBox* NumberCombo() const { return numberCombo; }
    QLineEdit* NameEdit() const { return nameEdit; }
    QLineEdit* PathEdit() const { return pathEdit; }

    // A folder chosen in the folder list: into the path field, with a warning when a workspace
    // of the tree already uses it.
    void FolderChosen(const QString& folder);

private:
    void DriveChanged(int index);
    void OkClicked();

    QComboBox* numberCombo;
    QLineEdit* nameEdit;
    QComboBox* driveCombo;
    QTreeView* folderList;
    QFileSystemModel* folders;
    QLineEdit* pathEdit;
};
