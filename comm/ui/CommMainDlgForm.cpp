/*
 * Drives the window for manual communication with a station: station, type and communication path
 * fill the controls and the record params, StartClick turns them into a checked run, and one
 * worker thread carries it out. A queued call to FinishRun reports the worker's end; it joins the
 * thread, does the follow-up steps and frees the controls. fileListState links successive runs of
 * the file panel: -1 means no file panel, 0 no list on offer, 1 a list to choose from. The
 * functions at the end let the closing program cancel runs and see when they have ended.
 */
#include "comm/ui/CommMainDlgForm.h"

#include "comm/link/ComPortOwners.h"
#include "comm/manual/CommDialogRules.h"
#include "comm/manual/HandheldTransfer.h"
#include "comm/manual/StationForComm.h"
#include "comm/paths/CommPaths.h"
#include "comm/ui/CommPathDialog.h"
#include "comm/ui/LinkWindows.h"
#include "comm/ui/TaggedControls.h"
#include "comm/ui/TreeNodeDrop.h"
#include "intake/pool/RawConversionWindow.h"
#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "shell/admin/HandheldFiles.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <algorithm>
#include <QVBoxLayout>

namespace {

constexpr int NoFilesText = 5034;
constexpr int DeleteCopiedText = 5357;
constexpr int HandheldConnectedText = 5400;
constexpr int NoHandheldText = 5401;
constexpr int HandheldFolderCaptionText = 5402;
constexpr int NoHandheldFolderText = 5403;
constexpr int HandheldFolderNotStoredText = 5404;
constexpr int PathNotWrittenText = 9574;
constexpr int BusyPortSeconds = 10;
constexpr int HandheldErrorSeconds = 5;
constexpr int ConversionErrorSeconds = 3;
constexpr int StationLevel = 2;

// A handheld's texts name it where the data-logging PC's name "KOPRA".
QString HandheldText(int id)
{
    QString text = LangText(id);
    const qsizetype at = text.indexOf(QLatin1String("KOPRA"), 0, Qt::CaseInsensitive);
    // Five is the length of "KOPRA"; only the first occurrence is replaced, in any case, so "Kopra
    // files" becomes "PDA files".
    return at < 0 ? text : text.replace(at, 5, QStringLiteral("PDA"));
}

// Line ends are made uniform first, then empty lines are dropped: "a\r\n\r\nb\n" gives "a" and
// "b". A row is therefore made for real entries only, and an empty text gives no rows.
QStringList ListLines(const QString& text)
{
    QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
    lines.removeAll(QString());
    return lines;
}

QDate DateOf(TDateTime day)
{
    int year, month, dayOfMonth;
    DecodeDate(day, year, month, dayOfMonth);
    return QDate(year, month, dayOfMonth);
}
TDateTime DayOf(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

}  // namespace

// The folder gets a closing slash unless it has one or is empty, so "data/w1" becomes "data/w1/"
// and an empty folder does not turn into the root. The station number is trimmed and put in upper
// case; an empty one opens the window without a station.
TUV3KomMainDlgFrm::TUV3KomMainDlgFrm(int workspace, const QString& workspaceFolder, const QString& station,
                                     QWidget* owner)
    : QDialog(owner),
      workspace(workspace),
      workspaceFolder(workspaceFolder.isEmpty() || workspaceFolder.endsWith('/') ? workspaceFolder
                                                                                  : workspaceFolder + '/'),
      stationNumber(station.trimmed().toUpper())
{
    setObjectName("UV3KomMainDlgFrm");
    // Closing frees the window; closeEvent takes this back while a run is still using it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    AskHandheldFolder = [this](const QString& preset) {
        return QFileDialog::getExistingDirectory(this, LangText(HandheldFolderCaptionText), preset);
    };
    // The order matters: ApplyLanguage looks up a label by its object name, and LoadStation writes
    // into the controls.
    BuildControls();
    ApplyLanguage();
    LoadStation(true);
}

TUV3KomMainDlgFrm::~TUV3KomMainDlgFrm()
{
    // A window closed during its run is freed once the run has ended; one destroyed anyway still
    // waits for its run, after its link windows have closed their sessions.
    cancelRequested = true;
    // The direct child dialogs, link windows among them, go before the join, since the run can be
    // waiting for a session that such a window holds open.
    qDeleteAll(findChildren<QDialog*>(Qt::FindDirectChildrenOnly));
    // Destroying a std::thread that is still joinable ends the program, so the join must not be
    // skipped.
    if (runThread.joinable())
        runThread.join();
}

void TUV3KomMainDlgFrm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    layout->addLayout(head);
    head->addWidget(TaggedLabel("TextMessstelle", 0, this), 0, 0);
    msNrText = Named(new QLineEdit(this), "MsNrText");
    msNrText->setReadOnly(true);
    head->addWidget(msNrText, 0, 1, 1, 3);
    // The filter lets through nodes of the station level; DropStation tests the level again and
    // also refuses a drop during a run.
    new TTreeNodeDrop(
        msNrText, [](const TTreeNode* node) { return node->Level() == StationLevel; },
        [this](const TTreeNode* node) { return DropStation(node); });

    head->addWidget(TaggedLabel("TextTyp", 564, this), 1, 0);
    types = Named(new QComboBox(this), "CmbBoxMsTyp");
    head->addWidget(types, 1, 1);
    head->addWidget(TaggedLabel("TextRufNr", 435, this), 1, 2);
    dialNumber = Named(new QLineEdit(this), "EditMsRufNr");
    dialNumber->setMaxLength(StationCallNumberLength);
    head->addWidget(dialNumber, 1, 3);
    head->addWidget(TaggedLabel("TextProtokoll", 439, this), 2, 0);
    protocols = Named(new QComboBox(this), "CmbBoxProtokolltyp");
    // The row index serves as the protocol number wherever this box is set or read, so the order
    // of these names must not be changed by sorting.
    protocols->addItems(ProtocolFamilyNames());
    head->addWidget(protocols, 2, 1);
    head->addWidget(TaggedLabel("TextKomweg", 5001, this), 3, 0);
    paths = Named(new QComboBox(this), "CmbBoxKomWeg");
    head->addWidget(paths, 3, 1, 1, 2);
    auto* pathButtons = new QHBoxLayout;
    editPath = Named(new QPushButton(this), "ButKomWegEdit", 5002);
    deletePath = Named(new QPushButton(this), "ButKomWegDel", 37);
    pathButtons->addWidget(editPath);
    pathButtons->addWidget(deletePath);
    head->addLayout(pathButtons, 3, 3);
    portCfg1 = Named(new QLabel(this), "TextPortCfg1");
    portCfg2 = Named(new QLabel(this), "TextPortCfg2");
    head->addWidget(portCfg1, 4, 0, 1, 4);
    head->addWidget(portCfg2, 5, 0, 1, 4);

    // One choice among reading and operating.
    auto* modes = new QButtonGroup(this);
    auto* modeRow = new QHBoxLayout;
    layout->addLayout(modeRow);
    auto* reading = Named(new QGroupBox(this), "TextDatEinl", 5015);
    auto* readingLayout = new QVBoxLayout(reading);
    readSelective = Named(new QRadioButton(reading), "RadButEinlSelektiv", 5016);
    readInstantaneous = Named(new QRadioButton(reading), "RadButEinlMoms", 5017);
    readingLayout->addWidget(readSelective);
    readingLayout->addWidget(readInstantaneous);
    auto* operating = Named(new QGroupBox(this), "TextParametrieren", 5020);
    auto* operatingLayout = new QGridLayout(operating);
    configure = Named(new QRadioButton(operating), "RadButParametrieren", 5021);
    auto* online = Named(new QRadioButton(operating), "RadButOnlineMonitoring", 5024);
    online->setEnabled(false);
    operatingLayout->addWidget(configure, 0, 0);
    operatingLayout->addWidget(TaggedLabel("StaticText1", 5022, operating), 0, 1);
    operatingLayout->addWidget(TaggedLabel("StaticText2", 5023, operating), 1, 1);
    operatingLayout->addWidget(online, 2, 0);
    // The buttons sit in two group boxes, and Qt makes radio buttons exclusive by themselves only
    // among children of one parent. The shared group makes them one choice across both boxes.
    for (QRadioButton* button : {readSelective, readInstantaneous, configure, online})
        modes->addButton(button);
    modeRow->addWidget(reading);
    modeRow->addWidget(operating);

    sensorPanel = Named(new QWidget(this), "PanelMsSs");
    auto* sensorLayout = new QGridLayout(sensorPanel);
    allSensors = Named(new QCheckBox(sensorPanel), "ChkBoxAlleSensoren", 5012);
    sensors = Named(new QListWidget(sensorPanel), "ChkLstBoxSensoren");
    allData = Named(new QCheckBox(sensorPanel), "ChkBoxAlleDaten", 5011);
    dateFrom = Named(new QDateEdit(sensorPanel), "DatePickDatenVon");
    dateTo = Named(new QDateEdit(sensorPanel), "DatePickDatenBis");
    for (QDateEdit* picker : {dateFrom, dateTo}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(DisplayDateFormat());
    }
    sensorLayout->addWidget(allSensors, 0, 0, 1, 3);
    sensorLayout->addWidget(sensors, 1, 0, 1, 3);
    sensorLayout->addWidget(allData, 2, 0);
    sensorLayout->addWidget(dateFrom, 2, 1);
    sensorLayout->addWidget(dateTo, 2, 2);
    layout->addWidget(sensorPanel);

    filePanel = Named(new QWidget(this), "PanelKopraPc");
    auto* fileLayout = new QVBoxLayout(filePanel);
    allFiles = Named(new QCheckBox(filePanel), "ChkBoxAlleDateien", 5010);
    files = Named(new QListWidget(filePanel), "ChkLstBoxDateien");
    // Sorting moves rows as they are added, so a row number says nothing about the order of the
    // source; the start reads the files by their text.
    files->setSortingEnabled(true);
    fileLayout->addWidget(allFiles);
    fileLayout->addWidget(files);
    layout->addWidget(filePanel);

    auto* buttons = new QHBoxLayout;
    startButton = Named(new QPushButton(this), "ButStart", 5029);
    cancelButton = Named(new QPushButton(this), "ButAbbruch", 47);
    endButton = Named(new QPushButton(this), "ButEnde", 52);
    buttons->addWidget(startButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(endButton);
    layout->addLayout(buttons);
    statusBar = Named(new QStatusBar(this), "SttsBar");
    statusBar->setSizeGripEnabled(false);
    layout->addWidget(statusBar);

    // The activated and clicked signals come from the user's actions, not from setCurrentIndex or
    // setChecked. LoadStation and SelectCommPath can therefore set the controls without setting
    // off these handlers, and call them directly where they want their effect.
    connect(types, &QComboBox::activated, this, &TUV3KomMainDlgFrm::TypeChanged);
    connect(paths, &QComboBox::activated, this, &TUV3KomMainDlgFrm::PathChosen);
    connect(editPath, &QPushButton::clicked, this, &TUV3KomMainDlgFrm::EditPathClick);
    connect(deletePath, &QPushButton::clicked, this, &TUV3KomMainDlgFrm::DeletePathClick);
    connect(allSensors, &QCheckBox::clicked, this, &TUV3KomMainDlgFrm::AllSensorsClicked);
    connect(allData, &QCheckBox::clicked, this, &TUV3KomMainDlgFrm::AllDataClicked);
    connect(startButton, &QPushButton::clicked, this, &TUV3KomMainDlgFrm::StartClick);
    connect(cancelButton, &QPushButton::clicked, this, &TUV3KomMainDlgFrm::CancelRun);
    connect(endButton, &QPushButton::clicked, this, &QDialog::close);
    auto* debug = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), this);
    debug->setObjectName("CommDebugShortcut");
    connect(debug, &QShortcut::activated, this, &TUV3KomMainDlgFrm::ToggleCommDebugMode);
}

void TUV3KomMainDlgFrm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(QStringLiteral("VANTOR3 - ") + LangText(72).remove(QLatin1Char('&')));
    // This caption consists of two texts, so it has no tag of its own and is set here after the
    // general translation.
    findChild<QLabel*>("TextMessstelle")->setText(LangText(131) + QStringLiteral(" / ") + LangText(438));
}

void TUV3KomMainDlgFrm::FillTypeList()
{
    types->clear();
    for (const TMsTyp& type : StationTypes())
        types->addItem(type.Name, type.Code);
}

// Fills the window for stationNumber, or with the first type's defaults when that is empty. It
// first resets the fields, then lets TypeChanged apply the type's defaults and afterwards puts the
// station's own values over them, so the steps must keep this order. readStoredData decides
// whether the mode is set to selective reading or left as the user chose it.
void TUV3KomMainDlgFrm::LoadStation(bool readStoredData)
{
    params.WorkspaceDir = workspaceFolder;
    fileListState = -1;
    msNrText->clear();
    params.StationNumber.clear();
    FillTypeList();
    types->setCurrentIndex(0);
    params.StationProtocol = 0;
    allSensors->setChecked(true);
    params.SensorListText.clear();
    params.Selection.clear();
    double newest = 0;
    if (stationNumber.isEmpty()) {
        TypeChanged();
    } else {
        // A station that cannot be read is shown by its number with the record's defaults.
        TKomParameter loaded;
        loaded.WorkspaceDir = workspaceFolder;
        if (!LoadStationForComm(workspaceFolder, stationNumber, workspace, loaded))
            loaded.StationNumber = stationNumber;
        params = loaded;
        const int index = StationTypeIndex(params.StationRecordType);
        // A type code that is not in the list falls back to the first entry.
        types->setCurrentIndex(index < 0 ? 0 : index);
        TypeChanged();
        // The type change sets its own defaults; the station keeps its number, name and protocol.
        params.StationNumber = loaded.StationNumber;
        params.StationName = loaded.StationName;
        params.StationProtocol = loaded.StationProtocol;
        msNrText->setText(params.StationNumber + QStringLiteral(" / ") + params.StationName);
        const TStationSensors stationSensors = LoadStationSensors(workspaceFolder, stationNumber, workspace);
        params.SensorListText = stationSensors.ListText;
        newest = stationSensors.NewestData;
    }
    // Must follow TypeChanged, which clears the field for type 0 and for types with a file panel.
    dialNumber->setText(params.StationCallNumber.trimmed());
    sensors->clear();
    for (const QString& line : ListLines(params.SensorListText)) {
        auto* item = new QListWidgetItem(line, sensors);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    allSensors->setChecked(params.SensorListText.isEmpty());
    allSensors->setEnabled(true);
    // With protocol 5 there is no choice of single sensors: the box is ticked and locked, and the
    // next call hides the list.
    if (params.StationProtocol == 5) {
        allSensors->setChecked(true);
        allSensors->setEnabled(false);
    }
    AllSensorsClicked();
    // A single sensor is ticked at once, as there is nothing to choose between.
    if (sensors->isEnabled() && sensors->count() == 1)
        sensors->item(0)->setCheckState(Qt::Checked);
    // A protocol number beyond the list shows no selection; StartClick then falls back to the
    // station's protocol.
    protocols->setCurrentIndex(params.StationProtocol < protocols->count() ? params.StationProtocol : -1);
    // Replaces the path that TypeChanged chose from the type's defaults by the one found for this
    // station.
    SelectCommPath(StationPathNumber(params, FindCommPathByKind));
    const TDateTime today = std::floor(TodayDate());
    dateTo->setDate(DateOf(today));
    newest = std::floor(newest);
    // The range starts at the day of the newest stored data, or Last_N_Days back when there is
    // none or it lies in the future. With today as 45010, newest data at 45000.6 gives 45000;
    // without data and with 30 days it gives 44980. A negative setting counts as 0, so the start
    // never lies after today.
    dateFrom->setDate(DateOf(newest > 0 && newest <= today ? newest : today - qMax(0, ProgramOptions.Last_N_Days)));
    cancelButton->setEnabled(false);
    cancelRequested = false;
    if (readStoredData)
        readSelective->setChecked(true);
}

// Applies the defaults of the chosen type and drops the station shown, because a type picked by
// hand no longer belongs to it. LoadStation also calls this and then restores the number, name and
// protocol.
void TUV3KomMainDlgFrm::TypeChanged()
{
    if (types->currentIndex() < 0)
        types->setCurrentIndex(0);
    params.StationType = types->currentData().toInt();
    const TTypeDefaults defaults = StationTypeDefaults(params.StationType);
    // Asked before the number is cleared below: a loaded station keeps its own serial, and a type
    // without a default serial leaves the old one in place.
    if (!ShowsStation() && !defaults.Serial.isEmpty())
        SetStationSerial(params, defaults.Serial);
    msNrText->clear();
    params.StationNumber.clear();
    ShowFilePanel(defaults.FilePanel);
    allSensors->setEnabled(true);
    if (params.StationType == 0) {
        allSensors->setChecked(true);
        AllSensorsClicked();
        dialNumber->clear();
    } else if (params.StationType == 900) {
        allSensors->setChecked(true);
        sensors->setEnabled(false);
        sensors->setVisible(false);
        allData->setEnabled(false);
        dateFrom->setEnabled(false);
    } else {
        // Lifts the locks that type 900 puts on these controls; the two handlers then set them
        // again according to their boxes.
        sensors->setEnabled(true);
        allData->setEnabled(true);
        AllSensorsClicked();
        AllDataClicked();
    }
    params.StationProtocol = defaults.Protocol;
    protocols->setCurrentIndex(defaults.Protocol < protocols->count() ? defaults.Protocol : -1);
    // A type without a default path passes -1, which keeps the path selected now.
    SelectCommPath(defaults.KindA == NoPathKind ? -1 : FindCommPathByKind(defaults.KindA, defaults.KindB));
}

void TUV3KomMainDlgFrm::ShowFilePanel(bool showFiles)
{
    sensorPanel->setVisible(!showFiles);
    filePanel->setVisible(showFiles);
    // Switching to the file panel starts without a list; -1 keeps FinishRun from treating a run as
    // a file transfer.
    fileListState = showFiles ? 0 : -1;
    if (showFiles) {
        files->clear();
        dialNumber->clear();
    }
}

// With no sensors known the box cannot be unticked, as there would be nothing to choose from. The
// list shows only when it has entries and the box is off.
void TUV3KomMainDlgFrm::AllSensorsClicked()
{
    if (params.SensorListText.isEmpty())
        allSensors->setChecked(true);
    const bool list = !params.SensorListText.isEmpty() && !allSensors->isChecked();
    sensors->setEnabled(list);
    sensors->setVisible(list);
}

void TUV3KomMainDlgFrm::AllDataClicked()
{
    dateFrom->setEnabled(!allData->isChecked());
    dateTo->setEnabled(!allData->isChecked());
}

void TUV3KomMainDlgFrm::FillPathList(int select)
{
    paths->clear();
    for (const TCommPathListEntry& entry : ListCommPaths())
        paths->addItem(entry.Text, entry.Number);
    // A path that no longer exists is replaced by the first predefined one; if that is missing
    // too, the index is -1 and nothing is selected.
    int index = paths->findData(select);
    if (index < 0)
        index = paths->findData(FirstPredefinedPath);
    paths->setCurrentIndex(index);
}

// Selects a path by number, with -1 meaning the current row, and brings the list, params.Path and
// both description lines into step. The list is rebuilt each time, so this also serves after a
// path has been saved or deleted.
void TUV3KomMainDlgFrm::SelectCommPath(int number)
{
    if (number == -1)
        number = paths->currentIndex() >= 0 ? paths->currentData().toInt() : FirstPredefinedPath;
    // The separator between the groups of paths is a row like any other and can be clicked; the
    // choice then moves on to the row below it.
    if (number == PathSeparatorMark)
        number = paths->itemData(paths->currentIndex() + 1).toInt();
    FillPathList(number);
    // Reads the path by the row that was really selected, which after the fallback in FillPathList
    // need not be the number asked for.
    params.Path = ReadCommPath(paths->currentIndex() >= 0 ? paths->currentData().toInt() : number);
    portCfg1->setText(PortConfigText(params.Path, ShowsStation(), params.StationType, params.StationSerial));
    portCfg2->setText(params.Path.MDMNAME);
}

void TUV3KomMainDlgFrm::PathChosen() { SelectCommPath(-1); }

void TUV3KomMainDlgFrm::SetCommPath(const TKomPortParameter& path)
{
    params.Path = path;
    SelectCommPath(path.INDEXNR);
}

void TUV3KomMainDlgFrm::EditPathClick()
{
    if (!pathDialog) {
        pathDialog = new TUV3KomPortDlgFrm(params.Path, [this](const TKomPortParameter& path) { SetCommPath(path); }, this);
        // A save can change the text or the settings of the selected path, so the list is refilled
        // and the record read again.
        connect(pathDialog, &TUV3KomPortDlgFrm::PathSaved, this, [this] { SelectCommPath(-1); });
    }
    pathDialog->show();
    pathDialog->raise();
}

void TUV3KomMainDlgFrm::DeletePathClick()
{
    const int index = paths->findText(paths->currentText());
    if (index < 0)
        return;
    // DeleteCommPath gets AskUser for its questions and returns the number to select afterwards.
    SelectCommPath(DeleteCommPath(paths->itemData(index).toInt(), AskUser));
}

bool TUV3KomMainDlgFrm::DropStation(const TTreeNode* node)
{
    // A run reads workspace and other members from its own thread, so the station must not change
    // before it has ended.
    if (running || !node || node->Level() != StationLevel || !node->Data())
        return false;
    const bool stationBefore = ShowsStation();
    stationNumber = node->Data()->Number.toUpper();
    workspace = GetNodeWorkspaceNumber(node);
    // The bound keeps the index inside the table whatever number the node gives.
    workspaceFolder = WorkspacePaths[qBound(0, workspace, MaxWorkspaces)];
    // Selective reading is preset when the window showed no station before; going from one station
    // to the next keeps the user's mode.
    LoadStation(!stationBefore);
    return true;
}

void TUV3KomMainDlgFrm::ToggleCommDebugMode()
{
    // The switch is global, so it holds for the other communication windows too, though only this
    // window's title shows it.
    CommDebugMode = !CommDebugMode;
    setWindowTitle(CommDebugMode ? QStringLiteral("Communication Debugging ON")
                                 : QStringLiteral("Communication Debugging OFF"));
}

QStringList TUV3KomMainDlgFrm::CheckedLines(QListWidget* list) const
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            lines << list->item(i)->text();
    return lines;
}

// Collects the controls into a TStartChoice, has PrepareStart check it and then takes one of three
// ways: an external operating program, the handheld steps or a communication run. The last two
// keep the station's path first; an external program starts no run here and leaves params without
// the prepared values.
void TUV3KomMainDlgFrm::StartClick()
{
    if (running)
        return;
    params.StationTypeName = types->currentText();
    params.StationType = types->currentData().toInt();
    TStartChoice choice;
    choice.Mode = readSelective->isChecked()       ? TStartMode::StoredData
                  : readInstantaneous->isChecked() ? TStartMode::Instantaneous
                                                   : TStartMode::Configuration;
    choice.StationShown = ShowsStation();
    choice.DialNumber = dialNumber->text();
    // isHidden reflects the panel's own switch, while isVisible would also be false whenever the
    // window itself is not shown.
    choice.SensorPanel = !sensorPanel->isHidden();
    choice.AllSensors = allSensors->isChecked();
    choice.CheckedSensorLines = CheckedLines(sensors);
    choice.AllData = allData->isChecked();
    choice.DateFrom = DayOf(dateFrom->date());
    choice.DateTo = DayOf(dateTo->date());
    choice.FileListState = fileListState;
    choice.AllFiles = allFiles->isChecked();
    for (int i = 0; i < files->count(); ++i)
        choice.FileLines << files->item(i)->text();
    choice.CheckedFileLines = CheckedLines(files);
    params.Protocol = protocols->currentIndex() >= 0 ? protocols->currentIndex() : params.StationProtocol;

    // PrepareStart works on a copy, so a refused start leaves params as it was.
    TKomParameter run = params;
    const TStartDecision decision = PrepareStart(choice, run);
    if (!decision.Error.isEmpty()) {
        ShowError(decision.Error);
        return;
    }
    if (decision.OperatingProgram) {
        // The program is started detached, so it goes on when this one ends and nothing here waits
        // for it.
        const TOperatingProgram program = OperatingProgramOf(
            params.StationType, ProgramDataDir, ShowsStation() ? params.StationNumber : QString(), choice.DialNumber,
            params.Path);
        if (program.Program.isEmpty())
            ShowMessage(OperatingProgramMissingText(params.StationType));
        else if (!QProcess::startDetached(program.Program, program.Arguments))
            ShowMessage(LangText1(5339, program.Program));
        return;
    }
    params = run;
    KeepStationPath();
    // Kept for FinishRun, which converts raw data after reading modes only.
    runMode = params.RunMode;
    if (params.StationType == HandheldType) {
        // Without a transfer to do, the handheld is searched for and its files are listed; this
        // happens in the window's thread and starts no run.
        if (!decision.HandheldTransfer) {
            HandheldStep();
            return;
        }
        TPdaTransferRun transfer;
        transfer.DataFolder = handheldFolder;
        transfer.WorkspaceDir = workspaceFolder;
        transfer.ImmediateTransfer = ProgramOptions.Immediate_Rawdata_Transfer;
        // The transfer sees a cancel through this pointer, so the flag has to outlive the run; the
        // destructor's join ensures that.
        transfer.Cancel = &cancelRequested;
        transfer.Report = [](const QString& text) {
            ShowSelfClosingMessage(QStringLiteral("VANTOR3"), text, HandheldErrorSeconds);
        };
        QStringList names;
        for (const QString& line : choice.AllFiles ? choice.FileLines : choice.CheckedFileLines)
            names << FileNameOfLine(line);
        // The lambda takes its own copies of transfer and names, which are gone here before the
        // worker is done. The worker alone writes fetchedHandheldFiles until FinishRun has joined
        // it.
        StartWork([this, transfer, names] {
            fetchedHandheldFiles = TransferPdaFiles(transfer, names);
            return !fetchedHandheldFiles.isEmpty();
        });
        return;
    }
    // A separate record for the run: params can go on serving the controls while the worker and
    // the link windows use this one.
    runRecord = params;
    // The port is claimed before the thread starts, and the claim is handed to the run.
    const int claimedPort = ClaimManualRunPort(runRecord);
    StartWork([this, claimedPort] { return RunManualComm(*this, workspace, runRecord, claimedPort); });
}

// Stores a newly chosen path with the station before the run starts, so the choice stays even if
// the run fails. A failed write is reported but does not stop the run.
void TUV3KomMainDlgFrm::KeepStationPath()
{
    if (!ShowsStation() || params.Path.INDEXNR == params.PathIndex)
        return;
    params.PathIndex = params.Path.INDEXNR;
    if (WriteStationPath(workspaceFolder, params.StationNumber, workspace, params.PathIndex) != TPathWrite::Written)
        ShowMessage(LangText1(PathNotWrittenText, params.StationNumber));
}

// Must be called in pairs, true then false, because Qt stacks override cursors. The cancel flag is
// cleared both times, so an old cancel cannot stop the next run.
void TUV3KomMainDlgFrm::EnableForRun(bool run)
{
    running = run;
    startButton->setEnabled(!run);
    endButton->setEnabled(!run);
    editPath->setEnabled(!run);
    deletePath->setEnabled(!run);
    cancelButton->setEnabled(run);
    cancelRequested = false;
    if (run)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// runThread must not be joinable here, since assigning to a running std::thread ends the program.
// The running test in StartClick and the join in FinishRun see to that.
void TUV3KomMainDlgFrm::StartWork(std::function<bool()> work)
{
    EnableForRun(true);
    runThread = std::thread([this, work = std::move(work)] {
        bool stored = false;
        // An exception leaving the thread function would end the program; one of the standard kind
        // is shown, and the run counts as having stored nothing.
        try {
            stored = work();
        } catch (const std::exception& e) {
            ShowMessage(QString::fromUtf8(e.what()));
        }
        // Queued, so that FinishRun runs in the window's thread, where controls may be touched and
        // the worker can be joined.
        QMetaObject::invokeMethod(this, [this, stored] { FinishRun(stored); }, Qt::QueuedConnection);
    });
}

void TUV3KomMainDlgFrm::FinishRun(bool stored)
{
    // The worker posts this call as its last act, so the join is short; after it the worker's
    // results can be read without a lock.
    if (runThread.joinable())
        runThread.join();
    if (endsWithProgram) {
        // The program is closing: nothing follows the run, and the window goes.
        EnableForRun(false);
        deleteLater();
        return;
    }
    if (params.StationType == HandheldType)
        HandheldStep();
    else if (fileListState >= 0)
        RemoteFileStep();
    if ((runMode == rmStoredData || runMode == rmInstantaneousValues) && stored &&
        ProgramOptions.Immediate_Rawdata_Transfer)
        ConvertAfterRun();
    // Comes after the steps above, whose questions let other events through: with running still
    // set, a second start or a dropped station is refused meanwhile.
    EnableForRun(false);
    activateWindow();
    emit RunEnded();
}

void TUV3KomMainDlgFrm::ConvertAfterRun()
{
    // The pool window shows the conversion, which runs in its worker thread.
    if (IRawConversionWindow* window = TRawConversionWindowService::Get()) {
        window->ConvertInWindow(workspace, TRawRunRows::ManualRead, {});
        return;
    }
    // Without the pool window the conversion runs right here, and this window does not respond
    // until it is done.
    const QString error = ConvertManualReads(workspace);
    if (!error.isEmpty())
        ShowSelfClosingMessage(QStringLiteral("VANTOR3"), error, ConversionErrorSeconds);
}

// Does one of two steps, depending on fileListState. At 1 the chosen files have been copied: it
// offers to delete them from the handheld and uses up the list. Otherwise it finds the handheld's
// data folder and lists its files, which sets the state to 1.
void TUV3KomMainDlgFrm::HandheldStep()
{
    if (fileListState == 1) {
        fileListState = 0;
        // Only the files that were really fetched are deleted, and "No" is the default; with
        // nothing fetched the question is left out.
        if (!fetchedHandheldFiles.isEmpty() && AskUser({.Text = HandheldText(DeleteCopiedText),
                                                                   .Caption = {},
                                                                   .Icon = TQuestionIcon::Warning,
                                                                   .NoByDefault = true}))
            DeletePdaFiles(handheldFolder, fetchedHandheldFiles, &cancelRequested);
        fetchedHandheldFiles.clear();
        files->clear();
        return;
    }
    if (!AskUser({.Text = LangText(HandheldConnectedText), .Buttons = TQuestionButtons::YesCancel}))
        return;
    handheldFolder.clear();
    files->clear();
    if (!HandheldMounted()) {
        // The handheld's files are reached where it is mounted; the user names that folder here.
        const QString mount = AskHandheldFolder ? AskHandheldFolder(HandheldMountFolder()) : QString();
        if (mount.isEmpty() || !QFileInfo(mount).isDir()) {
            ShowMessage(LangText(NoHandheldFolderText));
            return;
        }
        // The folder must be stored before the search goes on, since the calls below get no folder
        // from here.
        if (!SetHandheldMountFolder(mount)) {
            ShowMessage(LangText(HandheldFolderNotStoredText));
            return;
        }
    }
    // The program path read from the handheld comes first; the search through its folders is the
    // fallback.
    QString folder = ReadPdaProgramPath();
    if (folder.isEmpty())
        FindPdaDataFolder(QStringLiteral("\\*.*"), folder);
    if (folder.isEmpty()) {
        ShowError(LangText(NoHandheldText));
        return;
    }
    handheldFolder = folder;
    // Set before the listing, because ListHandheldFiles puts it back to 0 when it finds no files.
    fileListState = 1;
    ListHandheldFiles();
}

// The run fetched the station's list (offered now) or copied the chosen files (the list is spent).
void TUV3KomMainDlgFrm::RemoteFileStep()
{
    files->clear();
    if (fileListState == 1) {
        fileListState = 0;
        return;
    }
    // No value means the list could not be read, an empty list that the station has no files. Both
    // leave the state at 0, but only the empty list gets a message here.
    const std::optional<QStringList> lines = RemoteFileLines(workspaceFolder);
    if (!lines)
        return;  // the run has shown why there is no list
    for (const QString& line : *lines) {
        auto* item = new QListWidgetItem(line, files);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    fileListState = lines->isEmpty() ? 0 : 1;
    if (lines->isEmpty())
        ShowMessage(LangText(NoFilesText));
}

void TUV3KomMainDlgFrm::ListHandheldFiles()
{
    files->clear();
    for (const QString& name : ListPdaFileNames(handheldFolder)) {
        // The row shows a line made from the name; StartClick gets the name back with
        // FileNameOfLine, so the two have to fit together.
        auto* item = new QListWidgetItem(PdaListLine(name), files);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (files->count() == 0) {
        fileListState = 0;
        ShowMessage(HandheldText(NoFilesText));
    }
}

QString TUV3KomMainDlgFrm::StatusText() const
{
    // The worker writes this text while the window reads it, so a copy is returned under the lock.
    const std::lock_guard lock(statusMutex);
    return statusLine;
}

void TUV3KomMainDlgFrm::SetStatusText(const QString& text)
{
    {
        const std::lock_guard lock(statusMutex);
        statusLine = text;
    }
    // Can be called from the worker, as the status bar itself is touched only in the queued
    // ShowStatus. That call fetches the text when it runs, so of two texts set in quick succession
    // the first may never appear.
    QMetaObject::invokeMethod(this, &TUV3KomMainDlgFrm::ShowStatus, Qt::QueuedConnection);
}

void TUV3KomMainDlgFrm::ShowStatus() { statusBar->showMessage(StatusText()); }

void TUV3KomMainDlgFrm::PortMessage(const QString& text)
{
    ShowSelfClosingMessage(LangText(5076), text, BusyPortSeconds);
}

// Called for the run: the window is opened later in the window's own thread, and true comes back
// without waiting for it. The session is passed on by reference and must therefore live until its
// window is done with it.
bool TUV3KomMainDlgFrm::OpenLinkWindow(TLinkWindow window, TLinkSession& session)
{
    QMetaObject::invokeMethod(
        this, [this, window, &session] { ShowLinkWindow(window, session, runRecord, workspace, this); },
        Qt::QueuedConnection);
    return true;
}

bool TUV3KomMainDlgFrm::MayCloseWindow()
{
    // Nothing typed here outlives the window, and a run does not hold the program's end: the
    // closing cancels it (CancelCommunicationRuns) and waits for it within its bound.
    return true;
}

void TUV3KomMainDlgFrm::closeEvent(QCloseEvent* event)
{
    // During a run the window closes only when ClosingAgreed allows it; otherwise it stays open
    // and the run goes on.
    if (running && !ClosingAgreed(this)) {
        event->ignore();
        return;
    }
    if (running) {
        // The run still uses the window: it goes when the run has ended (FinishRun).
        endsWithProgram = true;
        // Freed at once, the window would sit in its destructor waiting for the thread and block
        // the program. FinishRun calls deleteLater in its place.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    QDialog::closeEvent(event);
}

namespace {

QList<TUV3KomMainDlgFrm*> CommunicationWindows()
{
    QList<TUV3KomMainDlgFrm*> windows;
    // Qt lists hidden top-level windows too, so a window already closed but still waiting for its
    // run is found.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TUV3KomMainDlgFrm*>(widget))
            windows << window;
    return windows;
}

} // namespace

void CancelCommunicationRuns()
{
    for (TUV3KomMainDlgFrm* window : CommunicationWindows())
        window->CancelRun();
}

// True also when no communication window exists. A run is marked as ended in FinishRun, which
// arrives through the event loop, so a caller that waits for this must keep processing events.
bool CommunicationRunsEnded()
{
    const QList<TUV3KomMainDlgFrm*> windows = CommunicationWindows();
    return std::none_of(windows.begin(), windows.end(), [](const TUV3KomMainDlgFrm* window) { return window->Running(); });
}

void RegisterCommunicationWindow()
{
    RegisterShellWindow(TShellWindow::CommunicationWindow, [](const TShellWindowRequest& request) {
        // A workspace outside 1 to MaxWorkspaces, such as 0, means the current one. Each request
        // opens a new window, which frees itself when closed.
        const int workspace = request.Workspace > 0 && request.Workspace <= MaxWorkspaces ? request.Workspace
                                                                                           : CurrentWorkspace;
        (new TUV3KomMainDlgFrm(workspace, WorkspacePaths[workspace], request.Station))->show();
        return true;
    });
}
