#pragma once

#include "core/ui/FormTranslation.h"
#include "shell/ui/OptionBindings.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

// The program options: one sheet per group (general, print, graphics, colours, map, export,
// import, communication, web server, sondes). UpdateDialog shows ProgramOptions, OK reads every
// control back, saves the settings and refreshes what depends on them; Cancel stores nothing
// else, but the conversion list's entries take effect as they are added or removed and the main
// window's map marker is drawn in a newly chosen colour at once, and both stay after Cancel.
class TV3OptionsForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TV3OptionsForm(QWidget* parent = nullptr);

    void ApplyLanguage() override;
    void UpdateDialog();
    void ApplySettings();
    bool SaveLimitColors();

    // Asked whenever the dialog is closed by its frame: true discards the edits (tests replace it).
    std::function<bool()> ConfirmDiscard;
    // Asks for the entries of the dial-up phonebook, which are shown when they arrive (none
    // without dial-up networking).
    std::function<void(std::function<void(const QStringList&)> show)> DialUpEntries;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowDialUpEntries(const QStringList& names);
    void SelectDialUpEntry(const QString& name);
    void BuildGeneralSheet();
    void BuildPrintSheet();
    void BuildGraphicSheet();
    void BuildColorSheet();
    void BuildMapSheet();
    void BuildExportSheet();
    void BuildImportSheet();
    void BuildCommunicationSheet();
    void BuildWebServerSheet();
    void BuildSondeSheet();
    QCheckBox* AddOptionCheck(QFormLayout* form, const char* name, int textId, bool& option);
    QToolButton* AddColorShape(QWidget* sheet, const char* name, int textId, int& option);

    void ShowLanguageSheets();
    void ShowImportColumnsState();
    void ShowInternetAccessState();
    void ShowSmsLineState();
    void ShowZrxpState();
    void ShowKvrAddressForm(bool decimal);
    void FillImportScriptCombo();
    void FillConversionList();
    void AddImportScript();
    void RemoveImportScript();
    void ChooseColor(QToolButton* shape);
    void DialUpChosen();
    void OkClicked();
    void ChangeImportScripts(const QStringList& scripts);

    int closingState = 0;  // 0 open, 1 OK, 2 Cancel
    TOptionBindings bindings;
    bool dialUpAvailable = false;

    QTabWidget* pages;
    QWidget* communicationSheet = nullptr;
    QWidget* webServerSheet = nullptr;
    QTabWidget* exportPages = nullptr;
    QWidget* exportZrxpSheet = nullptr;
    QWidget* exportSandreSheet = nullptr;
    QTabWidget* importPages = nullptr;
    QWidget* importConversionSheet = nullptr;
    QWidget* importUvfSheet = nullptr;
    QTabWidget* communicationPages = nullptr;
    QWidget* getMailSheet = nullptr;
    QWidget* kvrSheet = nullptr;

    QSlider* toleranceSlider = nullptr;
    QLabel* toleranceLabel = nullptr;
    QSlider* printXScale = nullptr;
    QSlider* printYScale = nullptr;
    QSlider* rulerSize = nullptr;
    QFrame* rulerShape = nullptr;
    QCheckBox* allAxesCheck = nullptr;
    QCheckBox* dynamicFitCheck = nullptr;
    QToolButton* mapMarkerShape = nullptr;
    std::array<QToolButton*, 6> limitShapes{};

    QComboBox* exportSeparator = nullptr;
    QComboBox* exportDecimalSeparator = nullptr;
    QCheckBox* exportHeaderCheck = nullptr;
    QLineEdit* exportUserHeader = nullptr;
    QRadioButton* zrxpConverterRadio = nullptr;
    QCheckBox* rawTwoDigitYearCheck = nullptr;

    QCheckBox* importWithTimeCheck = nullptr;
    QCheckBox* importValuesOnlyCheck = nullptr;
    QCheckBox* importWithFlagsCheck = nullptr;
    QComboBox* importDateColumn = nullptr;
    QComboBox* importTimeColumn = nullptr;
    QComboBox* importFlagsColumn = nullptr;
    QComboBox* importDateOrder = nullptr;
    QTreeWidget* conversionList = nullptr;
    QLineEdit* importExtensionEdit = nullptr;
    QComboBox* importScriptCombo = nullptr;
    QPushButton* addImportScriptButton = nullptr;
    QPushButton* removeImportScriptButton = nullptr;

    QRadioButton* lanRadio = nullptr;
    QRadioButton* rasRadio = nullptr;
    QComboBox* rasCombo = nullptr;
    QWidget* rasFields = nullptr;
    QComboBox* smsLineType = nullptr;
    QWidget* smsSerialFields = nullptr;
    QWidget* smsDialFields = nullptr;
    QRadioButton* kvrDecimalRadio = nullptr;
    QLineEdit* kvrCommuneEdit = nullptr;
    QLineEdit* kvrReceiverEdit = nullptr;

    QComboBox* sondeBaudrate = nullptr;
    QRadioButton* scanSelectedRadio = nullptr;
    QLineEdit* portsToScanEdit = nullptr;
    QComboBox* sondeDateOrder = nullptr;
    QComboBox* sondeDateSeparator = nullptr;
    QComboBox* sondeTimeSeparator = nullptr;
    QComboBox* sondeRadix = nullptr;
};

// Makes the main menu's options item (and the graph and sonde windows' options commands) open
// the dialog, modally.
void RegisterOptionsDialog();
