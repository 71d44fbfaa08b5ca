/*
 * Finds sondes on the serial ports, lists them with their log files, downloads the checked files
 * and opens operating or terminal windows for selected sondes. The scanner and the download
 * manager report through callbacks that are queued to the window's thread, where ScanReport and
 * DownloadReport update the rows. A port number stored in the rows ties both lists to speeds,
 * which a scan fills and the later actions read. A first scan therefore starts by itself shortly
 * after the window is built. Scan and download exclude each other, and SetBusy locks the buttons
 * while either runs.
 */
#include "sonde/ui/SondesOverviewForm.h"

#include "comm/link/ComPortOwners.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/ScreenFit.h"
#include "shell/ProgramSettings.h"
#include "shell/ui/MainMenu.h"
#include "shell/ui/SplashForm.h"
#include "sonde/ui/QuorvaneSondeForm.h"
#include "sonde/ui/SondeMasterPasswordForm.h"
#include "sonde/ui/SondeSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 holds the port in both lists, and in the log file list also the file's number and its
// mark. The done and total amounts sit in the status column, where the delegate reads them.
constexpr int PortRole = Qt::UserRole;
constexpr int LogFileRole = Qt::UserRole + 1;
constexpr int DoneRole = Qt::UserRole + 2;
constexpr int TotalRole = Qt::UserRole + 3;
constexpr int MarkRole = Qt::UserRole + 4;
constexpr int StatusColumn = 2;
constexpr int HelpContext = 30500;
constexpr int InfoSplashMilliseconds = 4000;

// The progress column: a bar while a file is read, else its status text.
class TProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The total decides between the two looks. A row without one yields 0 and is drawn as normal
    // text, which is why DownloadReport sets it back to 0 when reading ends.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int total = index.data(TotalRole).toInt();
        if (total <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect frame = option.rect.adjusted(2, 3, -2, -3);
        painter->fillRect(frame, Qt::white);
        const int done = index.data(DoneRole).toInt();
        // Multiplying before dividing keeps the whole-number result exact enough: a frame 100 wide
        // with 30 of 120 done gives 100 * 30 / 120 = 25. The bound keeps the bar inside the frame
        // when done exceeds total.
        painter->fillRect(QRect(frame.topLeft(), QSize(frame.width() * qBound(0, done, total) / total, frame.height())), Qt::blue);
        painter->setPen(Qt::black);
        painter->drawRect(frame);
    }
};

// Created without text; the tag lets TranslateComponents fill it in, at the start and after a
// language change.
QPushButton* Button(QWidget* parent, const char* name, int tag)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    SetTag(button, tag);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, int tag)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    SetTag(label, tag);
    return label;
}

}  // namespace

TQuorvaneSondesOverviewForm::TQuorvaneSondesOverviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("QuorvaneSondesOverviewForm");
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName("MainMenu1");
    QMenu* fileMenu = menuBar->addMenu(QString());
    fileMenu->setObjectName("File1");
    SetTag(fileMenu, 65);
    QAction* options = fileMenu->addAction(QString(), this, [] { OpenSondeOptions(); });
    options->setObjectName("Options1");
    options->setShortcut(Qt::Key_F2);
    SetTag(options, 68);
    QAction* masterPassword = fileMenu->addAction(QString(), this, [this] { (new TSondeMasterPasswordForm(this))->open(); });
    masterPassword->setObjectName("MasterPasswordMenuItem");
    SetTag(masterPassword, 9139);
    QMenu* helpMenu = menuBar->addMenu(QString());
    helpMenu->setObjectName("Help1");
    SetTag(helpMenu, 98);
    QAction* index = helpMenu->addAction(QStringLiteral("Index"), this, [] { TMainMenu::OpenHelpContents(); });
    index->setObjectName("Index1");
    QAction* info = helpMenu->addAction(QStringLiteral("Info"), this, [] { ShowInfoSplash(InfoSplashMilliseconds); });
    info->setObjectName("Info1");
    layout->setMenuBar(menuBar);
    setProperty("helpContext", HelpContext);

    auto* grid = new QGridLayout;
    grid->addWidget(Label(this, "ConnectedSondesLabel", 1035), 0, 0);
    sondes = new QTreeWidget(this);
    sondes->setObjectName("SondesListView");
    sondes->setRootIsDecorated(false);
    // Several sondes can be selected, and Operate and Terminal then handle each of the selected
    // rows.
    sondes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sondes->setColumnCount(2);
    SetColumnTags(sondes, {1042, 1043});
    grid->addWidget(sondes, 1, 0, 1, 2);
    grid->addWidget(Label(this, "LogFilesLabel", 1040), 2, 0);
    logFiles = new QTreeWidget(this);
    logFiles->setObjectName("LogFilesListView");
    logFiles->setRootIsDecorated(false);
    logFiles->setColumnCount(3);
    logFiles->setItemDelegateForColumn(StatusColumn, new TProgressDelegate(logFiles));
    SetColumnTags(logFiles, {1042, 1070, 1041});
    grid->addWidget(logFiles, 3, 0, 1, 2);
    deleteCheck = new QCheckBox(this);
    deleteCheck->setObjectName("DeleteCheckBox");
    SetTag(deleteCheck, 1039);
    grid->addWidget(deleteCheck, 4, 0, 1, 2);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(Label(this, "SaveFilesLabel", 1261));
    folderEdit = new QLineEdit(this);
    folderEdit->setObjectName("LogFilePathEdit");
    folderEdit->setReadOnly(true);
    folderRow->addWidget(folderEdit, 1);
    editButton = Button(this, "EditButton", 62);
    folderRow->addWidget(editButton);
    grid->addLayout(folderRow, 5, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    downloadButton = Button(this, "DownloadButton", 1038);
    operateButton = Button(this, "OperateSondeButton", 1036);
    rescanButton = Button(this, "RescanButton", 1037);
    terminalButton = Button(this, "TerminalModeButton", 1086);
    abortButton = Button(this, "AbortScanButton", 1260);
    // Shown by SetBusy during a scan, and not during a download.
    abortButton->hide();
    for (QPushButton* button : {downloadButton, operateButton, rescanButton, terminalButton, abortButton})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2, 3, 1);
    layout->addLayout(grid, 1);
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar");
    statusText = new QLabel(status);
    statusText->setObjectName("StatusText");
    progress = new QProgressBar(status);
    progress->setObjectName("StatusProgress");
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    status->addWidget(statusText, 1);
    status->addPermanentWidget(progress);
    layout->addWidget(status);

    connect(rescanButton, &QPushButton::clicked, this, &TQuorvaneSondesOverviewForm::ScanPorts);
    connect(abortButton, &QPushButton::clicked, this, &TQuorvaneSondesOverviewForm::AbortScan);
    connect(downloadButton, &QPushButton::clicked, this, &TQuorvaneSondesOverviewForm::DownloadSelectedFiles);
    connect(operateButton, &QPushButton::clicked, this, [this] { OperateSelected(true); });
    connect(terminalButton, &QPushButton::clicked, this, &TQuorvaneSondesOverviewForm::TerminalForSelected);
    connect(sondes, &QTreeWidget::itemDoubleClicked, this, [this] { OperateSelected(false); });
    // A press anywhere on a row checks or unchecks it; the files of a running download stay.
    connect(logFiles, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) {
        if (!Downloading())
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(editButton, &QPushButton::clicked, this, &TQuorvaneSondesOverviewForm::EditFolder);
    // The short delay lets the window appear before the first scan begins. The check skips it if
    // the user has already started or finished one by hand.
    startTimer = new QTimer(this);
    startTimer->setObjectName("Timer1");
    startTimer->setSingleShot(true);
    startTimer->setInterval(100);
    connect(startTimer, &QTimer::timeout, this, [this] {
        if (!scannedOnce && !Scanning())
            ScanPorts();
    });
    startTimer->start();
    downloadTimer = new QTimer(this);
    downloadTimer->setInterval(200);
    connect(downloadTimer, &QTimer::timeout, this, &TQuorvaneSondesOverviewForm::DownloadTick);

    // An empty option is replaced by the default path here, but the folder itself is created later
    // by LogFileFolder.
    if (ProgramOptions.LogFilePath.isEmpty())
        ChangeProgramOptions(
            [](TProgramOptions& options) { options.LogFilePath = ProgramDir() + QStringLiteral("/LogFiles/"); });
    folderEdit->setText(ProgramOptions.LogFilePath);
    // Comes after the widgets and menus have been built, since they have their tags but not yet
    // their texts.
    ApplyLanguage();
    resize(720, 520);
}

// The scanner and the download manager hold callbacks to this window, so both are stopped before
// its members go. Calls still queued for the window are dropped by Qt when it is destroyed.
TQuorvaneSondesOverviewForm::~TQuorvaneSondesOverviewForm()
{
    scanner.Abort();
    download.reset();
}

void TQuorvaneSondesOverviewForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(QStringLiteral("VANTOR3"));
}

// A scan mode below 1 takes the ports the computer lists; from 1 up, the user's own port list is
// parsed instead.
QStringList TQuorvaneSondesOverviewForm::PortsToScan()
{
    QStringList ports;
    if (ProgramOptions.ScanMode < 1)
        ListComPorts(ports);
    else
        ParseComPortList(ProgramOptions.ScanString, ports);
    return ports;
}

bool TQuorvaneSondesOverviewForm::Scanning() const { return scanner.Running(); }

// Uses the configured folder if it exists, else LogFiles in the program folder, so a path on a
// removed drive falls back instead of failing. mkpath creates the fallback and changes nothing for
// a folder that is there. The result ends with a slash, so a file name can be appended directly.
QString TQuorvaneSondesOverviewForm::LogFileFolder()
{
    const QString configured = ProgramOptions.LogFilePath;
    QString folder = !configured.isEmpty() && QDir(configured).exists() ? configured : ProgramDir() + QStringLiteral("/LogFiles");
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Qt keeps override cursors on a stack, so a call with busy true needs exactly one later call with
// busy false. A missing one would leave the wait cursor on for the whole program.
void TQuorvaneSondesOverviewForm::SetBusy(bool busy, bool scanning)
{
    for (QWidget* control : {static_cast<QWidget*>(downloadButton), static_cast<QWidget*>(operateButton),
                             static_cast<QWidget*>(rescanButton), static_cast<QWidget*>(terminalButton),
                             static_cast<QWidget*>(deleteCheck), static_cast<QWidget*>(editButton)})
        control->setEnabled(!busy);
    abortButton->setVisible(busy && scanning);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TQuorvaneSondesOverviewForm::ScanPorts()
{
    if (Scanning() || Downloading())
        return;
    SetBusy(true, true);
    // The lists and speeds are cleared together, because the rows look up their speed by port and
    // an old entry could belong to another sonde.
    sondes->clear();
    logFiles->clear();
    speeds.clear();
    statusText->setText(LangText(1044));
    const TSondeScanSettings settings{QString::number(ProgramOptions.SondeBaudrate), ProgramOptions.SondeBaudrateScan,
                                      ProgramOptions.SondeExtendedTimeout, SondeMasterPassword()};
    scanner.Start(
        PortsToScan(), settings,
        [this](const TScannedPort& port) {
            // Queued, so that the rows are changed in the window's thread whichever thread the
            // scanner reports from. The report is copied into the call and outlives the callback.
            QMetaObject::invokeMethod(this, [this, port] { ScanReport(port); }, Qt::QueuedConnection);
        },
        [this] { QMetaObject::invokeMethod(this, [this] { ScanFinished(); }, Qt::QueuedConnection); });
}

void TQuorvaneSondesOverviewForm::AbortScan() { scanner.Abort(); }

// A port can be reported more than once. Its first report adds a row with a waiting text, a
// probing report changes nothing more, and the final one either completes the row or removes it.
void TQuorvaneSondesOverviewForm::ScanReport(const TScannedPort& port)
{
    progress->setValue(port.Percent);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < sondes->topLevelItemCount() && !row; ++i)
        if (sondes->topLevelItem(i)->data(0, PortRole).toInt() == port.Port)
            row = sondes->topLevelItem(i);
    if (!row) {
        row = new QTreeWidgetItem(sondes, {port.PortName, LangText(1134)});
        row->setData(0, PortRole, port.Port);
    }
    if (port.Probing)
        return;
    if (!port.Found) {
        // Deleting the item also takes it out of the tree, so the ports left after a full scan are
        // those where a sonde answered.
        delete row;
        return;
    }
    row->setText(1, port.Result + QStringLiteral("   [") + port.Speed + QLatin1Char(']'));
    row->setData(1, Qt::UserRole, QString(port.Result).replace(QLatin1Char('/'), QLatin1Char('-')));
    // Remembered by port for the download, for Operate and for the terminal, which then use the
    // speed the sonde answered at.
    speeds[port.Port] = port.Speed;
    for (const TScannedLogFile& file : port.LogFiles) {
        auto* item = new QTreeWidgetItem(logFiles, {port.PortName, file.Name, QString()});
        item->setCheckState(0, Qt::Unchecked);
        // Without this flag Qt does not toggle the box by itself. Otherwise a click on the box
        // would be handled twice, by Qt and by the itemPressed handler, and the two changes would
        // cancel out.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(0, PortRole, port.Port);
        item->setData(0, LogFileRole, file.Number);
        item->setData(0, MarkRole, 0);
    }
}

void TQuorvaneSondesOverviewForm::ScanFinished()
{
    // Keeps the start timer from scanning again when a manual scan was quicker.
    scannedOnce = true;
    statusText->clear();
    progress->setValue(0);
    SetBusy(false, false);
    // Selects the first sonde, so that Operate and Terminal have a row to work on right away.
    if (sondes->topLevelItemCount() > 0)
        sondes->setCurrentItem(sondes->topLevelItem(0));
}

// Returns null for a row outside the list, and callers must check for it.
QTreeWidgetItem* TQuorvaneSondesOverviewForm::LogFileRow(int row) const
{
    return row >= 0 && row < logFiles->topLevelItemCount() ? logFiles->topLevelItem(row) : nullptr;
}

void TQuorvaneSondesOverviewForm::DownloadSelectedFiles()
{
    if (Scanning() || Downloading())
        return;
    // Kept in a member because DownloadTick needs the choice again when the download ends.
    deleteAfter = deleteCheck->isChecked();
    // The format is kept within 1 to 3, so an option of 0 becomes 1 and 7 becomes 3.
    TLogDownloadOptions options{qBound(1, ProgramOptions.LogFileTransferFormat, 3), LogFileFolder(),
                                SondeMasterPassword(), deleteAfter};
    download = std::make_unique<TLogFileDownloadManager>(options, [this](const TLogFileEvent& event) {
        // As in ScanPorts, the event is copied and handled in the window's thread.
        QMetaObject::invokeMethod(this, [this, event] { DownloadReport(event); }, Qt::QueuedConnection);
    });
    for (int i = 0; i < logFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = logFiles->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        const int port = item->data(0, PortRole).toInt();
        download->SetSpeed(port, speeds.value(port));
        // The row index i travels with the request and comes back as event.Row. It stays right
        // because the list is not rebuilt during a download: ScanPorts returns early while one
        // runs.
        download->AddRequest(port, {item->data(0, LogFileRole).toInt(), item->text(1), i});
    }
    SetBusy(true, false);
    download->Start();
    // Polls for the end of the download, which DownloadTick then cleans up.
    downloadTimer->start();
}

void TQuorvaneSondesOverviewForm::DownloadReport(const TLogFileEvent& event)
{
    QTreeWidgetItem* item = LogFileRow(event.Row);
    // An event for a row that no longer exists is ignored.
    if (!item)
        return;
    const bool reading = event.State == TLogFileState::Reading;
    // Both amounts are 0 outside the Reading state, which makes the delegate draw the status text
    // again instead of the bar.
    item->setData(StatusColumn, DoneRole, reading ? event.Done : 0);
    item->setData(StatusColumn, TotalRole, reading ? event.Total : 0);
    switch (event.State) {
    case TLogFileState::ReadingSetup: item->setText(StatusColumn, LangText(1046)); break;
    case TLogFileState::Reading: item->setText(StatusColumn, QString()); break;
    case TLogFileState::Saved:
        item->setText(StatusColumn, LangText(1045));
        item->setData(0, MarkRole, 0);
        break;
    case TLogFileState::Failed:
        item->setText(StatusColumn, LangText(489));
        item->setData(0, MarkRole, 1);
        break;
    case TLogFileState::Deleting: item->setText(StatusColumn, LangText(1047)); break;
    case TLogFileState::Deleted: item->setText(StatusColumn, LangText(1048)); break;
    case TLogFileState::DeleteFailed: item->setText(StatusColumn, LangText(1049)); break;
    }
}

// Runs every 200 ms until the manager is idle, then destroys it here in the window's thread. That
// has to come before ScanPorts, which does nothing while Downloading() holds.
void TQuorvaneSondesOverviewForm::DownloadTick()
{
    if (!download || !download->Idle())
        return;
    downloadTimer->stop();
    download.reset();
    SetBusy(false, false);
    // Deleting changes the files on the sondes, so the lists are read afresh. Without deletion the
    // rows are kept, and their status texts are cleared after one second to leave time to read
    // them.
    if (deleteAfter) {
        ScanPorts();
        return;
    }
    QTimer::singleShot(1000, this, [this] {
        for (int i = 0; i < logFiles->topLevelItemCount(); ++i) {
            logFiles->topLevelItem(i)->setText(StatusColumn, QString());
            logFiles->topLevelItem(i)->setData(0, MarkRole, 0);
        }
    });
}

// Opens one window for each selected row and does not wait for it, so the overview stays usable
// beside them.
void TQuorvaneSondesOverviewForm::OperateSelected(bool asScanned)
{
    for (QTreeWidgetItem* row : sondes->selectedItems()) {
        TSondeWindowInputs inputs;
        // A row without a usable port number gives 0 here and is opened as port 1.
        inputs.Port = qMax(1, row->data(0, PortRole).toInt());
        // As scanned: the speed the sonde answered at, no other speed tried, workspace 1. A double
        // click lets the window connect with its own defaults.
        if (asScanned) {
            inputs.BaudRate = speeds.value(inputs.Port);
            inputs.ExtendedTimeout = ProgramOptions.SondeExtendedTimeout;
            inputs.Workspace = 1;
        }
        auto* form = new TQuorvaneSondeForm(inputs);
        PlaceOverOwner(*form, this);
        form->show();
    }
}

// The terminal's opener returns when its window has closed, so with several rows selected the
// terminals come one after another. Each gets the speed found by the scan.
void TQuorvaneSondesOverviewForm::TerminalForSelected()
{
    for (QTreeWidgetItem* row : sondes->selectedItems()) {
        TShellWindowRequest request;
        request.Port = row->data(0, PortRole).toInt();
        request.Text = speeds.value(request.Port);
        OpenShellWindow(TShellWindow::SondeTerminal, request);
    }
}

void TQuorvaneSondesOverviewForm::EditFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, LangText(1040), folderEdit->text());
    // A cancelled dialog returns an empty path, and the old folder is kept.
    if (folder.isEmpty())
        return;
    // The stored path gets a trailing slash if it has none, so "C:/Logs" becomes "C:/Logs/". The
    // field is then filled from the option, so it shows what was stored and not what was picked.
    ChangeProgramOptions([&folder](TProgramOptions& options) {
        options.LogFilePath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    });
    folderEdit->setText(ProgramOptions.LogFilePath);
    SaveSondeSettings();
}

// The title shows the mode until ApplyLanguage sets the normal title again.
void TQuorvaneSondesOverviewForm::ToggleCommDebugMode()
{
    CommDebugMode = !CommDebugMode;
    setWindowTitle(CommDebugMode ? QStringLiteral("Communication Debugging ON") : QStringLiteral("Communication Debugging OFF"));
}

void TQuorvaneSondesOverviewForm::keyPressEvent(QKeyEvent* event)
{
    // The modifiers are compared as a whole, so a further key such as Shift held down means no
    // match. The two keys handled here return without the base class; others go on to QDialog,
    // which closes the window on Escape.
    if (event->key() == Qt::Key_D && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        ToggleCommDebugMode();
        return;
    }
    // Adding EnglishOffset moves on by one language. From SpanishOffset the sum equals the
    // divisor, so the remainder is 0 and the cycle starts again at German. The open forms are then
    // translated anew.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        // German, English, French, Spanish, then German again.
        SetLanguageOffset((LanguageOffset() + EnglishOffset) % (SpanishOffset + EnglishOffset));
        RetranslateOpenForms();
        return;
    }
    QDialog::keyPressEvent(event);
}
