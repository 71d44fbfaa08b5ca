/*
 * Edits one station, or registers new KVR7000 stations, on a set of tab sheets. The constructor
 * builds the controls once; Prepare then loads the model for a tree node and LoadControls copies
 * it into the controls, while StoreControls copies them back when OK runs Accept. Changes by the
 * user set flags that decide what Accept writes, and loading holds those flags down while the
 * controls are being filled. For several types the row of a list is itself the stored value, so
 * the order of the entries matters. Sheets come and go with the usage, image type and protocol
 * chosen.
 */
#include "shell/ui/MSDialog.h"

#include "shell/ui/DialogSheets.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationTree.h"
#include "core/db/WorkspaceTables.h"
#include "core/ui/EnterMovesFocus.h"
#include "core/ui/LeaveChecks.h"
#include "core/ui/PlainTextLimit.h"
#include "core/ui/ScreenFit.h"
#include "shell/admin/MainWindowState.h"
#include "shell/dialogs/CameraFetch.h"
#include "shell/ui/CameraForm.h"
#include "shell/dialogs/StationSheetRules.h"
#include "shell/ProgramSettings.h"
#include "shell/admin/TypeConfig.h"
#include "shell/ui/MapPositionSheet.h"
#include "shell/ui/Kvr7000LinkPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int InvalidInputText = 565;
// Both the row of this protocol in the protocol list and its value in ProtocolType.
constexpr int Kvr7000Protocol = 5;
// A device code, not a list row; DeviceIndexOfCode turns it into one.
constexpr int Kvr7000Device = 2000;

// A fresh record's texts are blank-padded to their cell; the memos show the text alone, so that
// what is typed stays within the cell.
QString WithoutPadding(const QString& text)
{
    // Only the end is cut, unlike trimmed(), so blanks at the start stay: a text of 2 blanks, 3
    // letters and 4 blanks is cut from 9 characters to 5. A text of blanks alone becomes empty.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

}  // namespace

TMSDialog::TMSDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MSDialog"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    // The sheets are built before the rest, because the Enter handling below needs the finished
    // memos and map sheet, and ApplyLanguage needs the tabs and lists.
    BuildGeneral();
    BuildCommunication();
    BuildMap();
    BuildGauge();
    BuildPicture();
    BuildFiles();
    BuildCamera();
    BuildKvr7000();

    const TDialogFrame frame = BuildDialogFrame(this, pages, "OK_Button", "Cancel_Button");
    DrawLiveValuesWhenFinished(this);
    okButton = frame.Ok;
    rightsLabel = frame.Rights;
    // Accept checks and saves; only its success calls QDialog's accept and closes the window.
    // After a refusal the dialog stays open with the input.
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (Accept())
            accept();
    });
    // Enter moves on from control to control; the memos keep it for their lines.
    MoveFocusOnEnterIn(this, {noteMemo, variablesMemo, mapSheet->findChild<QWidget*>(QStringLiteral("map_y_Edit"))});
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (pages->widget(index) == mapSheet)
            mapSheet->Shown();
    });
    resize(620, 520);
    ApplyLanguage();
}

bool TMSDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Delete takes the station's time zone back to none.
    if (watched == timeZoneCombo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // setCurrentIndex does not send activated, so the change is marked here. StoreControls
        // then puts the -1 into TimeZone. The key is swallowed even when the list already stands
        // at none.
        if (timeZoneCombo->currentIndex() != -1) {
            timeZoneCombo->setCurrentIndex(-1);
            MarkModified();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Starts in the name rather than the number, which is locked for an existing station.
void TMSDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    nameEdit->setFocus(Qt::OtherFocusReason);
}

QWidget* TMSDialog::AddSheet(const char* name, int textId)
{
    return AddDialogSheet(pages, name, textId);
}

// textEdited comes only from typing, so a setText by the program does not mark the station as
// changed.
QLineEdit* TMSDialog::AddEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label)
{
    QLineEdit* edit = AddSheetEdit(sheet, name, labelId, maxLength, label);
    connect(edit, &QLineEdit::textEdited, this, &TMSDialog::MarkModified);
    return edit;
}

// activated comes only from a choice by the user; code that calls setCurrentIndex has to mark the
// change itself.
QComboBox* TMSDialog::AddCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items)
{
    QComboBox* combo = AddSheetCombo(sheet, name, labelId, items);
    connect(combo, &QComboBox::activated, this, &TMSDialog::MarkModified);
    return combo;
}

void TMSDialog::BuildGeneral()
{
    generalSheet = AddSheet("Allgemein_Sheet", 362);
    numberEdit = AddEdit(generalSheet, "Nr_Edit", 141, StationNumberLength);
    nameEdit = AddEdit(generalSheet, "Name_Edit", 177, 40);
    locationEdit = AddEdit(generalSheet, "Ort_Edit", 434, 100);
    // The cast relies on AddSheet giving the sheet a form layout; rows appear in the order in
    // which they are added.
    auto* form = static_cast<QFormLayout*>(generalSheet->layout());
    noteMemo = new QPlainTextEdit(generalSheet);
    noteMemo->setObjectName(QStringLiteral("Notiz_Memo"));
    noteMemo->setMaximumHeight(70);
    // The limit is the width of the packed cell; LoadControls cuts a loaded note to the same
    // width.
    LimitPlainTextLength(noteMemo, PackedCellWidth);
    auto* noteLabel = new QLabel(generalSheet);
    noteLabel->setObjectName(QStringLiteral("Notiz_MemoLabel"));
    SetTag(noteLabel, 329);
    form->addRow(noteLabel, noteMemo);
    usageCombo = AddCombo(generalSheet, "TypEinsatzComboBox", 307, {});
    // The usage decides whether the gauge sheet is shown.
    connect(usageCombo, &QComboBox::activated, this, &TMSDialog::UpdateSheetVisibility);
    variablesMemo = new QPlainTextEdit(generalSheet);
    variablesMemo->setObjectName(QStringLiteral("IniMemo"));
    variablesMemo->setMaximumHeight(70);
    LimitPlainTextLength(variablesMemo, PackedCellWidth);
    auto* variablesLabel = new QLabel(generalSheet);
    variablesLabel->setObjectName(QStringLiteral("IniMemoLabel"));
    SetTag(variablesLabel, 639);
    form->addRow(variablesLabel, variablesMemo);
    timeZoneCombo = AddCombo(generalSheet, "TimeZoneComboBox", 845, TimeZoneEntries());
    // The offsets are from UTC, said by a fixed label beside the list.
    auto* zoneBox = new QWidget(generalSheet);
    zoneBox->setObjectName(QStringLiteral("TimeZoneBox"));
    zoneBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* zoneLayout = new QHBoxLayout(zoneBox);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    // AddCombo has already put the list into the form, so the box takes over its place in the row,
    // and the list then moves into the box beside the UTC label.
    form->replaceWidget(timeZoneCombo, zoneBox);
    zoneLayout->addWidget(timeZoneCombo, 1);
    auto* utcLabel = new QLabel(QStringLiteral("UTC/GMT"), zoneBox);
    utcLabel->setObjectName(QStringLiteral("UTCLabel"));
    zoneLayout->addWidget(utcLabel);
    timeZoneCombo->installEventFilter(this);
    hideCheck = new QCheckBox(generalSheet);
    hideCheck->setObjectName(QStringLiteral("HideMsCheckBox"));
    SetTag(hideCheck, 887);
    form->addRow(QString(), hideCheck);
    // Unlike textEdited, textChanged also comes from setPlainText, and toggled also from
    // setChecked; the loading flag keeps these from counting as changes by the user.
    connect(noteMemo, &QPlainTextEdit::textChanged, this, &TMSDialog::MarkModified);
    connect(variablesMemo, &QPlainTextEdit::textChanged, this, [this] {
        MarkModified();
        // The variables have a flag of their own beside Modified, likewise raised only by changes
        // after loading.
        if (!loading)
            model.VariablesChanged = true;
    });
    connect(hideCheck, &QCheckBox::toggled, this, &TMSDialog::MarkModified);
}

void TMSDialog::BuildCommunication()
{
    commSheet = AddSheet("Komm_Sheet", 72);
    phoneEdit = AddEdit(commSheet, "Rufnr_Edit", 435, 30);
    commCombo = AddCombo(commSheet, "TypKommComboBox", 440, CommunicationTypes());
    // The chosen row is itself the protocol type, so the order of ProtocolTypes has to match the
    // stored numbers.
    protocolCombo = AddCombo(commSheet, "TypProtokollComboBox", 439, ProtocolTypes());
    addressEdit = AddEdit(commSheet, "Adresse_Edit", 436, 4);
    // Four digits with a blank for the untyped ones, so that the field shows what is typed; the
    // stored address is right-aligned with leading zeros.
    addressEdit->setInputMask(QStringLiteral("9999; "));
    keyEdit = AddEdit(commSheet, "Key_Edit", 437, 4);
    keyEdit->setEchoMode(QLineEdit::Password);  // the logger's access key is never shown
    // Kept for the record's columns: no kinds are offered, so both store "none" (-1).
    alarmTypeCombo = AddCombo(commSheet, "TypAlarmComboBox", 442, {});
    alarmTypeCombo->setEnabled(false);
    static_cast<QFormLayout*>(commSheet->layout())->labelForField(alarmTypeCombo)->setEnabled(false);
    outputTypeCombo = AddCombo(commSheet, "TypAusgabeComboBox", 443, {});
    // Row 1 is the one that brings up the camera sheet of an existing station.
    imageCombo = AddCombo(commSheet, "TypImageComboBox", 889, {QStringLiteral("---"), QStringLiteral("Zuv Image 1")});
    // Rows follow OfferedDevices one to one; DeviceChosen and StoreControls use the row to find
    // the device code there.
    QStringList devices;
    for (const TDeviceEntry& device : OfferedDevices())
        devices << device.Text;
    deviceCombo = AddCombo(commSheet, "TypGeraetComboBox", 438, devices);
    // The four line settings are handled as rows of these lists; ParseSerialSettings and
    // FormatSerialSettings translate between the rows and the stored text.
    baudCombo = AddCombo(commSheet, "BaudrateComboBox", 444, SerialBaudRates());
    dataBitsCombo = AddCombo(commSheet, "DatenbitsComboBox", 445, {QStringLiteral("7"), QStringLiteral("8")});
    parityCombo = AddCombo(commSheet, "ParityComboBox", 446,
                           {QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")});
    stopBitsCombo = AddCombo(commSheet, "StopbitsComboBox", 447, {QStringLiteral("1"), QStringLiteral("2")});
    // These run after MarkModified, which AddCombo connected first; Qt calls slots in the order of
    // their connection.
    connect(deviceCombo, &QComboBox::activated, this, &TMSDialog::DeviceChosen);
    connect(protocolCombo, &QComboBox::activated, this, &TMSDialog::ProtocolChosen);
    connect(imageCombo, &QComboBox::activated, this, &TMSDialog::UpdateSheetVisibility);
}

void TMSDialog::BuildMap()
{
    // The map sheet is a widget with controls of its own, so it is not made by AddSheet; it
    // reports its edits through one signal and is given its language separately.
    mapSheet = new TMapPositionSheet(false, StationTypes, InvalidInputText, pages);
    pages->addTab(mapSheet, LangText(78));
    connect(mapSheet, &TMapPositionSheet::Edited, this, &TMSDialog::MarkModified);
}

void TMSDialog::BuildGauge()
{
    gaugeSheet = AddSheet("Pegel_Sheet", 367);
    // Each row ties an edit to the record field it shows. LoadControls and StoreControls walk the
    // resulting list, so within this dialog a further gauge field needs only a row here. width is
    // the longest input in characters.
    const struct {
        const char* name;
        const char* label;
        int width;
        QString TMsParameter::*field;
    } fields[] = {
        {"HauptSS_Edit", "Hauptsensor", 4, &TMsParameter::MainSensor},
        {"Gew_Name_Edit", "Gewässername", 40, &TMsParameter::WaterName},
        {"Gew_Folge_Edit", "Gewässerfolge", 80, &TMsParameter::WaterSequence},
        {"TopoKartenNr_Edit", "Top. KartenNr.", 5, &TMsParameter::TopoMapNr},
        {"Gem_Kennz_Edit", "Gemeinde Kennz.", 8, &TMsParameter::MunicipalityCode},
        {"EinzugGB_Area_Edit", "Einzuggebiet Fläche in km^2", 8, &TMsParameter::CatchmentArea},
        {"EinzugGb_Text_Edit", "Text", 50, &TMsParameter::CatchmentText},
        {"Nr2_Edit", "Nummer", 13, &TMsParameter::Nr2},
        {"Vorgaenger_Edit", "Vorgänger", 13, &TMsParameter::Upstream},
        {"Nachfolger_Edit", "Nachfolger", 13, &TMsParameter::Downstream},
        {"Betreiber_Edit", "Betreiber", 60, &TMsParameter::Operator},
        {"EingriffeQ_Edit", "EingriffeQ", 40, &TMsParameter::DischargeInterventions},
        {"Fluss_km_Edit", "Fluss km", 7, &TMsParameter::RiverKm},
    };
    for (const auto& f : fields)
        gaugeEdits.emplace_back(AddEdit(gaugeSheet, f.name, 0, f.width, QString::fromUtf8(f.label)), f.field);
}

void TMSDialog::BuildPicture()
{
    imageSheet = AddSheet("Image_Sheet", 600);
    pictureLabel = new QLabel(imageSheet);
    pictureLabel->setObjectName(QStringLiteral("Station_Image"));
    pictureLabel->setScaledContents(true);
    // The picture fills the sheet, whatever its own size.
    pictureLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // A label's minimum size hint follows its pixmap; without this explicit minimum a large
    // picture would keep the dialog from shrinking.
    pictureLabel->setMinimumSize(1, 1);
    static_cast<QFormLayout*>(imageSheet->layout())->addRow(pictureLabel);
}

void TMSDialog::BuildFiles()
{
    filesSheet = AddSheet("Files_Sheet", 729);
    fileList = new QTreeWidget(filesSheet);
    fileList->setObjectName(QStringLiteral("FileListView"));
    fileList->setRootIsDecorated(false);
    fileList->setColumnCount(3);
    fileList->setColumnWidth(0, 250);
    fileList->setColumnWidth(1, 80);
    static_cast<QFormLayout*>(filesSheet->layout())->addRow(fileList);
    connect(fileList, &QTreeWidget::itemDoubleClicked, this, &TMSDialog::OpenStationFile);
}

void TMSDialog::BuildCamera()
{
    cameraSheet = AddSheet("Camera_Sheet", 889);
    cameraTabs = new QTabBar(cameraSheet);
    cameraTabs->setObjectName(QStringLiteral("CameraTabControl"));
    // The tabs are added before currentChanged is connected: the first one becomes current at
    // once, and the handler would use edits that do not exist yet.
    for (int i = 0; i < CameraCount; ++i)
        cameraTabs->addTab(QString());
    static_cast<QFormLayout*>(cameraSheet->layout())->addRow(cameraTabs);
    cameraNameEdit = AddEdit(cameraSheet, "CameraNameEdit", 811, 80);
    cameraNumberEdit = AddEdit(cameraSheet, "CameraNumberEdit", 435, 40);
    cameraIpEdit = AddEdit(cameraSheet, "CameraIPEdit", 890, 80);
    cameraUserEdit = AddEdit(cameraSheet, "CameraUserEdit", 803, 40);
    cameraPassEdit = AddEdit(cameraSheet, "CameraPassEdit", 804, 40);
    cameraPassEdit->setEchoMode(QLineEdit::Password);
    // Camera data goes into a file of its own, so it has its own flag; Accept writes the file only
    // when this is set.
    for (QLineEdit* edit : {cameraNameEdit, cameraNumberEdit, cameraIpEdit, cameraUserEdit, cameraPassEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { cameraChanged = true; });
    cameraButton = new QPushButton(cameraSheet);
    cameraButton->setObjectName(QStringLiteral("GetCameraImageButton"));
    SetTag(cameraButton, 925);
    cameraStatus = new QLabel(cameraSheet);
    cameraStatus->setObjectName(QStringLiteral("CameraStatusLabel"));
    cameraStatus->setAlignment(Qt::AlignCenter);
    static_cast<QFormLayout*>(cameraSheet->layout())->addRow(cameraButton);
    static_cast<QFormLayout*>(cameraSheet->layout())->addRow(cameraStatus);
    // All cameras share one set of edits. The shown texts have to be kept before the next camera
    // is loaded, or they would be overwritten; KeepShownCamera still works with the old
    // shownCamera, which ShowCamera then changes.
    connect(cameraTabs, &QTabBar::currentChanged, this, [this](int index) {
        KeepShownCamera();
        ShowCamera(index);
    });
    connect(cameraButton, &QPushButton::clicked, this, &TMSDialog::FetchCameraPicture);
}

void TMSDialog::BuildKvr7000()
{
    kvrSheet = AddSheet("KVR7000_Sheet", 0);
    pages->setTabText(pages->indexOf(kvrSheet), QStringLiteral("KVR7000"));
    countryCombo = AddCombo(kvrSheet, "KVR7000CountryCodesComboBox", 0, Kvr7000Countries());
    // The row has no text number, so its label gets a fixed text directly.
    static_cast<QFormLayout*>(kvrSheet->layout())->labelForField(countryCombo)->setProperty("text", "Code pays:");
    communeEdit = AddEdit(kvrSheet, "KVR7000CommuneEdit", 0, 5, QStringLiteral("Commune:"));
    receiverEdit = AddEdit(kvrSheet, "KVR7000RecepeurEdit", 0, 5, QStringLiteral("Recepteur:"));
    decimalRadio = new QRadioButton(QString::fromUtf8("décimaux"), kvrSheet);
    decimalRadio->setObjectName(QStringLiteral("KVR7000EntreeDecimal"));
    hexRadio = new QRadioButton(QString::fromUtf8("hexadécimaux"), kvrSheet);
    hexRadio->setObjectName(QStringLiteral("KVR7000EntreeHex"));
    auto* entry = new QHBoxLayout;
    entry->addWidget(decimalRadio);
    entry->addWidget(hexRadio);
    static_cast<QFormLayout*>(kvrSheet->layout())->addRow(QString::fromUtf8("Entrée en"), entry);
    for (QLineEdit* edit : {communeEdit, receiverEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            edit->setText(ClampKvr7000Address(edit->text(), decimalRadio->isChecked()));
        });
    // The choice only converts the edits here; it is kept as a program setting on OK.
    connect(decimalRadio, &QRadioButton::toggled, this, [this](bool decimal) {
        // Reads each address as a number, limits it to 0 to Kvr7000AddressMax and writes it again
        // in the chosen form. The two radio buttons exclude each other, so listening to one of
        // them covers both directions.
        for (QLineEdit* edit : {communeEdit, receiverEdit})
            edit->setText(FormatKvr7000Address(
                qBound(0, Kvr7000AddressValue(edit->text()), Kvr7000AddressMax), decimal));
        MarkModified();
    });
}

void TMSDialog::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(128));
    TranslateSheetCaptions(pages);
    mapSheet->ApplyLanguage();
    // Refilling empties the list, and the first entry added would become current, so the row is
    // remembered and put back, also when it was -1.
    const int usage = usageCombo->currentIndex();
    usageCombo->clear();
    // The five entries stand for the usage types 0 to 4, the range LoadControls clamps to.
    for (int id : {318, 320, 321, 322, 323})
        usageCombo->addItem(LangText(id));
    usageCombo->setCurrentIndex(usage);
    fileList->setHeaderLabels({LangText(500), LangText(728), LangText(143)});
    for (int i = 0; i < CameraCount; ++i)
        cameraTabs->setTabText(i, LangText(889) + QString::number(i + 1));
}

// Has to run before exec, as it fills the model and then the controls from it. Only a node on
// level 2 names an existing station; with another node, or none, the model is loaded with an empty
// number.
void TMSDialog::Prepare(TTreeNode* target, const QString& station)
{
    node = target;
    model.Load(CurrentWorkspace, target && target->Level() == 2 ? station : QString());
    cameras = model.Existing ? ReadCameraConfig(StationFolderPath(WorkspaceFolder(CurrentWorkspace), model.OpenedNumber))
                             : TCameraEntries{};
    LoadControls();
    // When there is a reason not to save, the dialog still opens for viewing, with OK disabled and
    // the reason shown.
    const QString blocked = StationSaveBlockedReason(CurrentRights.Configuration);
    okButton->setEnabled(blocked.isEmpty());
    rightsLabel->setText(blocked);
    pages->setCurrentWidget(generalSheet);
}

void TMSDialog::LoadControls()
{
    // Raised while the controls are filled, because the memos, the check box and the radio buttons
    // also report changes made by code. It is lowered last, after the change flags have been
    // cleared.
    loading = true;
    const TMsParameter& r = model.Record;
    numberEdit->setText(model.NumberText);
    // An existing station's number cannot be changed here; under the KVR7000 protocol it cannot be
    // typed at all.
    numberEdit->setEnabled(!model.Existing);
    numberEdit->setReadOnly(r.ProtocolType == Kvr7000Protocol);
    nameEdit->setText(model.NameText);
    locationEdit->setText(r.Location.trimmed());
    noteMemo->setPlainText(r.Note.trimmed().left(PackedCellWidth));
    // A stored usage outside the list goes to the nearest row: -1 becomes 0 and 7 becomes 4.
    usageCombo->setCurrentIndex(qBound(0, r.UsageType, 4));
    variablesMemo->setPlainText(WithoutPadding(r.IniText));
    timeZoneCombo->setCurrentIndex(r.TimeZone);
    hideCheck->setChecked(r.Hidden > 0);
    phoneEdit->setText(r.PhoneNumber.trimmed());
    commCombo->setCurrentIndex(r.CommType);
    protocolCombo->setCurrentIndex(r.ProtocolType);
    addressEdit->setText(r.Address.trimmed());
    keyEdit->setText(r.Key.trimmed());
    imageCombo->setCurrentIndex(r.ImageType);
    // DeviceType holds a code, so it is turned into a row of the list first.
    deviceCombo->setCurrentIndex(DeviceIndexOfCode(r.DeviceType));
    const TSerialLine line = ParseSerialSettings(r.SerialSettings);
    baudCombo->setCurrentIndex(line.Baud);
    dataBitsCombo->setCurrentIndex(line.DataBits);
    parityCombo->setCurrentIndex(line.Parity);
    stopBitsCombo->setCurrentIndex(line.StopBits);
    mapSheet->Load(CurrentWorkspace, MapPositionOf(r, model.MapSymbolIndex));
    for (auto& [edit, field] : gaugeEdits)
        edit->setText((r.*field).trimmed());
    countryCombo->setCurrentIndex(r.KVR7000CountryCode);
    (ProgramOptions.KVR_Adr_Dec ? decimalRadio : hexRadio)->setChecked(true);
    // Set after the radio button, whose switching converts whatever the address edits hold at that
    // moment; these texts then replace the result.
    communeEdit->setText(model.KvrCommuneText);
    receiverEdit->setText(model.KvrReceiverText);
    // A stored KVR7000 station needs its link settings from the start; for a new station the panel
    // comes when the protocol is chosen.
    if (r.ProtocolType == Kvr7000Protocol)
        EnsureLinkPanel();

    const QString folder = model.Existing ? StationFolderPath(WorkspaceFolder(CurrentWorkspace), model.OpenedNumber)
                                          : QString();
    const QString picture = folder.isEmpty() ? QString() : StationPicturePath(folder);
    // An empty pixmap clears the label, so that no picture stays from a station shown before; the
    // sheet is then hidden below.
    pictureLabel->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap(picture));
    fileList->clear();
    for (const TStationFileEntry& file : ListStationFiles(folder))
        new QTreeWidgetItem(fileList, {file.Name, QString::number(file.Size),
                                       FormatSettings().Locale.toString(file.Modified, DisplayDateTimeFormat())});
    SetSheetShown(pages, imageSheet, !picture.isEmpty());
    SetSheetShown(pages, filesSheet, fileList->topLevelItemCount() > 0);
    shownCamera = 0;
    cameraTabs->setCurrentIndex(0);
    // Called directly, since setCurrentIndex sends nothing when the first tab is already the
    // current one.
    ShowCamera(0);
    UpdateSheetVisibility();
    model.Modified = false;
    cameraChanged = false;
    loading = false;
}

// Works from what the lists show now, not from the stored record, so the sheets follow a choice
// before it is saved. LoadControls therefore calls it after setting the lists.
void TMSDialog::UpdateSheetVisibility()
{
    SetSheetShown(pages, gaugeSheet, GaugeSheetVisible(usageCombo->currentIndex(), LanguageOffset()));
    SetSheetShown(pages, cameraSheet, model.Existing && imageCombo->currentIndex() == 1);
    SetSheetShown(pages, kvrSheet, protocolCombo->currentIndex() == Kvr7000Protocol);
}

void TMSDialog::MarkModified()
{
    if (!loading)
        model.Modified = true;
}

// Takes over the chosen device's defaults for protocol, connection and serial line.
// setCurrentIndex does not send activated, so ProtocolChosen is called by hand.
void TMSDialog::DeviceChosen(int index)
{
    if (index < 0)
        return;
    const TDeviceDefaults d = DefaultsForDevice(OfferedDevices()[size_t(index)].Code);
    protocolCombo->setCurrentIndex(d.ProtocolType);
    ProtocolChosen(d.ProtocolType);
    commCombo->setCurrentIndex(d.CommType);
    baudCombo->setCurrentIndex(d.Line.Baud);
    dataBitsCombo->setCurrentIndex(d.Line.DataBits);
    parityCombo->setCurrentIndex(d.Line.Parity);
    stopBitsCombo->setCurrentIndex(d.Line.StopBits);
    MarkModified();
}

void TMSDialog::ProtocolChosen(int protocol)
{
    if (model.Existing) {
        // A station keeps the protocol it was stored with when that is or would become KVR7000.
        if (model.Record.ProtocolType == Kvr7000Protocol || protocol == Kvr7000Protocol) {
            // With 5 stored, choosing 2 goes back to 5; with 2 stored, choosing 5 goes back to 2,
            // while choosing 3 stays. The device list goes back along with the protocol, so the
            // two keep matching the record.
            protocolCombo->setCurrentIndex(model.Record.ProtocolType);
            deviceCombo->setCurrentIndex(DeviceIndexOfCode(model.Record.DeviceType));
        }
        UpdateSheetVisibility();
        return;
    }
    // A new KVR7000 logger is registered: the receiver names its stations on OK.
    model.RegistrationMode = protocol == Kvr7000Protocol;
    if (model.RegistrationMode) {
        EnsureLinkPanel();
        deviceCombo->setCurrentIndex(DeviceIndexOfCode(Kvr7000Device));
        // Name and number are placeholders during registration, and both edits are locked below.
        nameEdit->setText(QStringLiteral("identification automatique"));
        numberEdit->setText(QStringLiteral("0000"));
        MarkModified();
    }
    // The protocol list is locked during registration too. Choosing a device with another protocol
    // still arrives here through DeviceChosen and unlocks all three again.
    protocolCombo->setEnabled(!model.RegistrationMode);
    nameEdit->setReadOnly(model.RegistrationMode);
    numberEdit->setReadOnly(model.RegistrationMode);
    UpdateSheetVisibility();
}

void TMSDialog::EnsureLinkPanel()
{
    if (linkPanel)
        return;  // built once per opening
    // The panel asks the driver for the station's link settings while it is being built, so it is
    // made only when KVR7000 is in play. A null linkPanel tells Accept that there are no link
    // settings to store.
    linkPanel = new TKvr7000LinkPanel(QString::number(CurrentWorkspace), model.Record.Nr, kvrSheet);
    static_cast<QFormLayout*>(kvrSheet->layout())->addRow(linkPanel);
}

void TMSDialog::ShowCamera(int index)
{
    // A tab bar reports -1 when it has no current tab, which becomes 0 here. The setText calls
    // below send no textEdited, so switching cameras does not raise cameraChanged.
    shownCamera = qBound(0, index, CameraCount - 1);
    const TCameraEntry& entry = cameras[size_t(shownCamera)];
    cameraNameEdit->setText(entry.Name);
    cameraNumberEdit->setText(entry.Phone);
    cameraIpEdit->setText(entry.Address);
    cameraUserEdit->setText(entry.User);
    cameraPassEdit->setText(entry.Password);
}

// Copies the edits into the entry of the camera they belong to. Code that reads cameras has to
// call this first, because typed texts are otherwise only in the edits.
void TMSDialog::KeepShownCamera()
{
    TCameraEntry& entry = cameras[size_t(shownCamera)];  // keeps a stored password that cannot be opened
    entry.Name = cameraNameEdit->text();
    entry.Phone = cameraNumberEdit->text();
    entry.Address = cameraIpEdit->text();
    entry.User = cameraUserEdit->text();
    entry.Password = cameraPassEdit->text();
}

// Starts a fetch and returns; the picture or the error arrives later through Finished. The button
// stays disabled meanwhile, so a second click cannot start another one.
void TMSDialog::FetchCameraPicture()
{
    if (!cameraFetch) {
        // Made at the first use and kept, so Finished is connected once and each result is handled
        // once.
        cameraFetch = new TCameraFetch(this);
        connect(cameraFetch, &TCameraFetch::Finished, this, [this](bool ok) {
            cameraButton->setEnabled(true);
            cameraStatus->clear();
            if (!ok)
                ShowMessage(cameraFetch->Error());
            else
                ShowCameraPicture();
        });
    }
    const QString folder = StationFolderPath(WorkspaceFolder(CurrentWorkspace), model.NewNumber());
    cameraButton->setEnabled(false);
    cameraStatus->setText(QStringLiteral("Reading Image"));
    // The user may change the tab while the fetch runs; the result belongs to the camera it was
    // started for.
    fetchedCamera = shownCamera;
    // Cameras are numbered from 1 here, so tab 0 fetches camera 1. A fetch that cannot start puts
    // the button and the status back at once.
    if (!cameraFetch->Start(cameraIpEdit->text(), folder, shownCamera + 1)) {
        cameraButton->setEnabled(true);
        cameraStatus->clear();
        ShowMessage(cameraFetch->Error());
    }
}

void TMSDialog::ShowCameraPicture()
{
    const QString folder = QFileInfo(cameraFetch->SavedPath()).absolutePath();
    // The name typed for the shown camera may not be in cameras yet, so it is kept before the name
    // is read below.
    KeepShownCamera();
    // Owned by the dialog, so that the dialog's modal run lets the user reach it.
    auto* form = new TCameraForm(folder, fetchedCamera + 1, cameras[size_t(fetchedCamera)].Name, this);
    form->show();
    form->activateWindow();
}

void TMSDialog::OpenStationFile()
{
    const QTreeWidgetItem* item = fileList->currentItem();
    const QString folder = StationFolderPath(WorkspaceFolder(CurrentWorkspace), model.OpenedNumber);
    // Column 0 holds the file name alone, so the path is put together from the station's folder;
    // the desktop then opens the file with the program assigned to it.
    if (item && StationFileOpenable(folder, item->text(0)))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).filePath(item->text(0))));
}

// The reverse of LoadControls: it fills the model and writes nothing to disk.
void TMSDialog::StoreControls()
{
    TMsParameter& r = model.Record;
    model.NumberText = numberEdit->text();
    model.NameText = nameEdit->text();
    r.Location = locationEdit->text().trimmed();
    r.Note = noteMemo->toPlainText();
    r.UsageType = usageCombo->currentIndex();
    r.IniText = variablesMemo->toPlainText();
    r.TimeZone = timeZoneCombo->currentIndex();
    r.Hidden = hideCheck->isChecked() ? 1 : 0;
    r.PhoneNumber = phoneEdit->text().trimmed();
    r.CommType = commCombo->currentIndex();
    r.AlarmType = alarmTypeCombo->currentIndex();
    r.OutputType = outputTypeCombo->currentIndex();
    // Kept beside the record instead of in it, so the record still holds the protocol it was
    // loaded with; the device code below is handled the same way.
    model.ShownProtocol = protocolCombo->currentIndex();
    // Pads to four places with zeros: 7 becomes 0007 and an empty field becomes 0000.
    r.Address = addressEdit->text().trimmed().rightJustified(4, QLatin1Char('0'));
    // A key this installation cannot open shows blank; left so, the stored key is kept.
    if (keyEdit->text().trimmed() != r.Key.trimmed())
        r.Key = keyEdit->text().trimmed().rightJustified(4, QLatin1Char('0'));
    r.ImageType = imageCombo->currentIndex();
    const int device = deviceCombo->currentIndex();
    // Without a chosen device there is no row to look up, and -1 is kept instead of a code.
    model.SelectedDeviceCode = device >= 0 ? OfferedDevices()[size_t(device)].Code : -1;
    r.SerialSettings = FormatSerialSettings({baudCombo->currentIndex(), dataBitsCombo->currentIndex(),
                                             parityCombo->currentIndex(), stopBitsCombo->currentIndex()});
    // Starts from the record's position, lets the sheet write its values over it and puts the
    // result back; the symbol index travels separately in the model.
    TMapPosition position = MapPositionOf(r, model.MapSymbolIndex);
    mapSheet->Store(position);
    StoreMapPosition(position, r);
    model.MapSymbolIndex = position.SymbolIndex;
    for (auto& [edit, field] : gaugeEdits)
        r.*field = edit->text();
    r.KVR7000CountryCode = countryCombo->currentIndex();
    model.KvrCommuneText = communeEdit->text();
    model.KvrReceiverText = receiverEdit->text();
}

bool TMSDialog::Accept()
{
    // A field refused when it was left is refused again: nothing is stored while one is.
    if (!RecheckLeftFields(this))
        return false;
    // From here on the model holds the input, which the check and the saving calls below read.
    // After a refusal the dialog stays open, and the next OK fills the model afresh.
    StoreControls();
    if (const QString problem = StationInputProblem(model, *MainStationTree(), CurrentWorkspace); !problem.isEmpty()) {
        ShowMessage(problem);
        return false;
    }
    // Without the right the dialog closes as accepted, but nothing is written.
    if (!CurrentRights.Configuration)
        return true;
    // The entry mode and the link settings are kept only on OK and with the configuration right.
    if (ProgramOptions.KVR_Adr_Dec != decimalRadio->isChecked())
        SaveKvrAddressEntry(decimalRadio->isChecked());
    // The shown camera's texts otherwise reach cameras only on a tab change, so the last ones are
    // taken over here.
    KeepShownCamera();
    if (model.RegistrationMode) {
        // ProtocolChosen built the panel as it turned registration on, so linkPanel is not null
        // here. The link settings are stored first and also handed to the registration.
        linkPanel->Store();
        QString error;
        if (!SaveRegisteredStations(*MainStationTree(), node, CurrentWorkspace, model, linkPanel->Values(), error)) {
            ShowMessage(error);
            return false;
        }
        return true;
    }
    QString error;
    // An unchanged station is not saved again, but link settings and changed camera data are still
    // stored below.
    if (model.Modified && !SaveStation(*MainStationTree(), node, CurrentWorkspace, model, error)) {
        ShowMessage(error);
        return false;
    }
    // After the station: the driver's row takes the name as now saved, which its next collection
    // gives back to the station.
    if (linkPanel)
        linkPanel->Store();
    // When the file cannot be written the dialog stays open, and cameraChanged, still set, makes
    // the next OK try again.
    if (cameraChanged && !WriteCameraConfig(StationFolderPath(WorkspaceFolder(CurrentWorkspace), model.NewNumber()),
                                            cameras)) {
        ShowMessage(LangText1(8403, QStringLiteral("CameraConfig.txt")));
        return false;
    }
    return true;
}

// Opens the dialog for one station and waits until it is closed. The result is true for OK and
// Cancel alike.
bool TMSDialog::ShowDlg(TTreeNode* target, const QString& station)
{
    Prepare(target, station);
    exec();
    return true;
}

void RegisterStationDialog()
{
    // Lets other code open the dialog through the window registry. Each request builds a fresh
    // dialog and is answered with true only when it was closed by OK.
    RegisterShellWindow(TShellWindow::StationDialog, [](const TShellWindowRequest& request) {
        // Above a stay-on-top window (the communication window), which would hide it from its user.
        const QPointer<TMSDialog> dialog = new TMSDialog(DialogOwner());
        KeepAboveStayOnTopWindows(*dialog);
        dialog->Prepare(request.Node, request.Station);
        // The constructor has already set the usual title, so a caption from the request replaces
        // it here.
        if (!request.Caption.isEmpty())
            dialog->setWindowTitle(request.Caption);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        // If the owner is destroyed while exec runs, it takes the dialog with it; the QPointer is
        // then null and delete does nothing.
        delete dialog;
        return accepted;
    });
}
