#pragma once

#include "core/ui/FormTranslation.h"

#include <QDialog>

class QLineEdit;
class TTreeNode;

// The region dialog: creates a region under a workspace node or changes the name and number of
// a region node, stores it in GB_DATEI and updates the tree.
class TGebietDlg : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TGebietDlg(QWidget* parent = nullptr);

    void ApplyLanguage() override;
    void ClearControls();

    // node: the region to edit (number its region number) or the workspace node of a new region
    // (number empty). False when the region cannot be edited or storing failed, true otherwise
    // (also after Cancel).
    bool ShowDlg(TTreeNode* node, const QString& number);

    // The steps of ShowDlg around the modal run, for callers that drive the dialog themselves:
    // Prepare fills it (false: refused, the reason shown); after OK, Store saves the entry and
    // updates the tree.
    bool Prepare(TTreeNode* node, const QString& number);
    bool Store();
    bool Changed() const { return changed; }

private:
    void OkClicked();

    QLineEdit* nameEdit;
    QLineEdit* numberEdit;
    TTreeNode* node = nullptr;
    QString oldNumber;
    bool editing = false;
    bool changed = false;
};
