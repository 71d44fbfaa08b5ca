#pragma once

// The station dialog: a thin form over TStationDialogModel (shell/dialogs), which loads, checks
// and stores the station; this class only moves values between the model and the controls.

#include "core/ui/FormTranslation.h"
#include "shell/dialogs/StationDialogModel.h"
#include "shell/dialogs/StationFiles.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class TCameraFetch;
class TKvr7000LinkPanel;
class TMapPositionSheet;

class TMSDialog : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TMSDialog(QWidget* parent = nullptr);
    void ApplyLanguage() override;

    // Fills the dialog for the station node (existing station) or region node (new station).
    void Prepare(TTreeNode* node, const QString& station);
    // Prepare, run modally, save on OK. False only when saving failed.
    bool ShowDlg(TTreeNode* node, const QString& station);
    // The OK step without the modal run: checks, then saves when modified and allowed. False
    // when the dialog must stay open (the reason shown).
    bool Accept();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* AddSheet(const char* name, int textId);
    QLineEdit* AddEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label = {});
    QComboBox* AddCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items);
    void BuildGeneral();
    void BuildCommunication();
    void BuildMap();
    void BuildGauge();
    void BuildPicture();
    void BuildFiles();
    void BuildCamera();
    void BuildKvr7000();
    void LoadControls();
    void StoreControls();
    void DeviceChosen(int index);
    void ProtocolChosen(int index);
    void EnsureLinkPanel();
    void UpdateSheetVisibility();
    void ShowCamera(int index);
    void ShowCameraPicture();
    void KeepShownCamera();
    void FetchCameraPicture();
    void OpenStationFile();
    void MarkModified();

    TStationDialogModel model;
    TTreeNode* node = nullptr;
    bool loading = false;
    bool cameraChanged = false;
    TCameraEntries cameras;
    int shownCamera = 0;
    int fetchedCamera = 0;  // the camera whose picture is being fetched
    TCameraFetch* cameraFetch = nullptr;
    TKvr7000LinkPanel* linkPanel = nullptr;

    QTabWidget* pages;
    QWidget* generalSheet;
    QWidget* commSheet;
    TMapPositionSheet* mapSheet;
    QWidget* gaugeSheet;
    QWidget* imageSheet;
    QWidget* filesSheet;
    QWidget* cameraSheet;
    QWidget* kvrSheet;
    QLineEdit* numberEdit;
    QLineEdit* nameEdit;
    QLineEdit* locationEdit;
    QPlainTextEdit* noteMemo;
    QComboBox* usageCombo;
    QPlainTextEdit* variablesMemo;
    QComboBox* timeZoneCombo;
    QCheckBox* hideCheck;
    QLineEdit* phoneEdit;
    QComboBox* commCombo;
    QComboBox* protocolCombo;
    QComboBox* alarmTypeCombo;
    QComboBox* outputTypeCombo;
    QLineEdit* addressEdit;
    QLineEdit* keyEdit;
    QComboBox* imageCombo;
    QComboBox* deviceCombo;
    QComboBox* baudCombo;
    QComboBox* dataBitsCombo;
    QComboBox* parityCombo;
    QComboBox* stopBitsCombo;
    std::vector<std::pair<QLineEdit*, QString TMsParameter::*>> gaugeEdits;
    QLabel* pictureLabel;
    QTreeWidget* fileList;
    QTabBar* cameraTabs;
    QLineEdit* cameraNameEdit;
    QLineEdit* cameraNumberEdit;
    QLineEdit* cameraIpEdit;
    QLineEdit* cameraUserEdit;
    QLineEdit* cameraPassEdit;
    QPushButton* cameraButton;
    QLabel* cameraStatus;
    QComboBox* countryCombo;
    QLineEdit* communeEdit;
    QLineEdit* receiverEdit;
    QRadioButton* decimalRadio;
    QRadioButton* hexRadio;
    QPushButton* okButton;
    QLabel* rightsLabel;
};

// Registers the station dialog as the opener the station tree's commands use.
void RegisterStationDialog();
