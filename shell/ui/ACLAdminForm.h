#pragma once

#include "core/ui/FormTranslation.h"
#include "shell/admin/AccessRights.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The privilege manager: edits the rights file of a workspace folder. OK stores the list (an
// empty list deletes the file) unless nobody would keep the right to change rights; closing by
// the frame discards the edits.
class TACLAdminForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TACLAdminForm(const QString& workspaceFolder, QWidget* parent = nullptr);

    void ApplyLanguage() override;
    void LoadEntries();
    bool HasRightsHolder() const { return editor.HasRightsHolder(); }
    // Called after OK (the main window reloads the current workspace's rights).
    std::function<void()> RightsChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddUser();
    void AddInstallation();
    void ShowEntries(int selected);
    void SelectionChanged();
    void CheckBoxClicked(int bit, bool on);
    void OkClicked();

    QString folder;
    TAclEditor editor;
    QListWidget* idList;
    QLineEdit* idEdit;
    QLineEdit* userEdit;
    QCheckBox* configCheckBox;
    std::array<std::pair<QCheckBox*, int>, 5> rightBoxes{};
};
