#pragma once

#include "comm/records/CommRecords.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The communication-path dialog: edits one path, saves it into the path table ("Save / New") and
// hands it to its owner on OK. A changed path must be saved before OK is enabled again. It is
// shown non-modally, stays on top and frees itself when closed.
class TUV3KomPortDlgFrm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    using TAcceptPath = std::function<void(const TKomPortParameter&)>;
    TUV3KomPortDlgFrm(const TKomPortParameter& path, TAcceptPath onAccept, QWidget* owner = nullptr);

    void ApplyLanguage() override;
    // The path as the controls show it (working number, trimmed texts, time-out at least 10).
    TKomPortParameter ControlsToRecord();
    void SaveClick();
    void OkClick();

signals:
    // The path table holds a new or changed path: lists of the paths refill.
    void PathSaved(int number);

private:
    void BuildControls();
    void RecordToControls(const TKomPortParameter& path);
    void EnableKindControls();
    void AnyChange();
    QLineEdit* AddEdit(const char* name, int labelId, int row, int column, int maxLength);

    TAcceptPath onAccept;
    int workingNumber = -1;
    bool filling = false;
    bool flowXonXoff = false;
    bool flowRtsCts = false;
    QLineEdit* editKomweg = nullptr;
    QComboBox* kinds = nullptr;
    QComboBox* ports = nullptr;
    QComboBox* speeds = nullptr;
    QRadioButton* dataBits[2] = {};
    QRadioButton* parities[3] = {};
    QRadioButton* stopBits[2] = {};
    QCheckBox* flowBoxes[2] = {};
    QLineEdit* editTimeout = nullptr;
    QPlainTextEdit* memoConnect = nullptr;
    QPlainTextEdit* memoError = nullptr;
    QList<QWidget*> modemControls;  // with their labels
    QList<QWidget*> portControls;
    QPushButton* saveButton = nullptr;
    QPushButton* okButton = nullptr;
};
