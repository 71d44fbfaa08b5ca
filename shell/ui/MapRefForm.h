#pragma once

// The layer naming dialog: asks for the map's name when the first layer is added.

#include "core/ui/FormTranslation.h"

#include <QDialog>

class QKeyEvent;
class QLineEdit;
class QLabel;
class QPushButton;

class TMapRefForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TMapRefForm(QWidget* parent = nullptr);
    void ApplyLanguage() override;

    // Shows the dialog with the name; true when the user confirmed a different, non-empty name,
    // which then replaces it.
    static bool ShowDlg(QString& name, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return nameEdit; }

    void accept() override; // only with a name

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
};
