/*
 * Shows the raw files of one pool folder, a grid row for each item of entries, and works on the
 * rows the user picks. Each conversion goes through one Convert overload, which locks the window,
 * starts a worker thread and gets its progress back as calls queued to the window; ConversionEnded
 * then unlocks the window and reads the pool again. The worker sees a stop request only through
 * the atomic stopRequested. Deletions set packOnClose, and CloseED packs the pool when it is left.
 * A service at the end opens the same window for unattended runs, which close it when they are
 * done.
 */
#include "intake/ui/RohDatForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"
#include "intake/ui/NamedWidgets.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationTree.h"
#include "core/ui/FilePathDlg.h"
#include "core/series/TmpSensorData.h"
#include "intake/ui/RawPreviewForms.h"
#include "intake/pool/RawConversionWindow.h"
#include "intake/raw/RawFileIndex.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <set>
#include <utility>

namespace {

// The Text constants are numbers of language texts, given to LangText or set as a widget's tag.
constexpr int CaptionText = 5300;
constexpr int RawDataText = 365;
constexpr int CopyText = 225;
constexpr int DeleteText = 37;
constexpr int NumberText = 138;
constexpr int DeleteQuestionText = 5314;
constexpr int CopyInCaptionText = 5366;
constexpr int DeleteAfterText = 9550;
constexpr int ExportText = 180;
constexpr int GraphicText = 118;
constexpr int TimedProblemSeconds = 5;
constexpr int UnattendedErrorSeconds = 3;
constexpr int StatusIntervalMs = 1000;

// The order is that of the header labels in ApplyLanguage and of the texts in FillGrid; a new
// column has to go into all three places and into the column count of the constructor.
enum TColumn { FromColumn, ToColumn, StationColumn, SensorColumn, MarkColumn, ProblemColumn, FileColumn };

// A day of 0 or less stands for "no date" and gives an empty text, so the cell or label stays
// blank.
QString DayText(double day)
{
    return day > 0 ? DisplayDateText(day) : QString();
}

// The unit of the sensor's node in the station tree; "m" for a sensor the tree does not hold.
QString SensorUnitOrMetres(int workspace, const QString& station, const QString& sensor)
{
    // Three cases end in "m": there is no tree, the tree has no such node, or the node's data is
    // not a TSensor.
    const TStationTree* tree = MainStationTree();
    const TTreeNode* node = tree ? FindSensorNode(*tree, workspace, station, sensor) : nullptr;
    const auto data = node ? std::dynamic_pointer_cast<TSensor>(node->Data()) : nullptr;
    return data ? data->Unit : QStringLiteral("m");
}

} // namespace

// The order of the steps matters: ApplyLanguage and OpenPool use the widgets, so both come after
// all of them exist, and the timer starts last, when there is a list for it to read.
TRohDatForm::TRohDatForm(int workspace, const QString& workspacePath, TRawPoolTargets targets, QWidget* parent)
    : QDialog(parent), workspace(workspace), workspacePath(WithTrailingSlash(workspacePath)),
      targets(std::move(targets))
{
    setObjectName(QStringLiteral("RohDatForm"));
    SetTag(this, CaptionText);
    pathEdit = new QLineEdit(this);
    pathEdit->setObjectName(QStringLiteral("PathEdit"));
    pathEdit->setReadOnly(true);
    folderButton = new QPushButton(QStringLiteral("..."), this);
    folderButton->setObjectName(QStringLiteral("FolderButton"));
    grid = new QTableWidget(0, 7, this);
    grid->setObjectName(QStringLiteral("RohDatGrid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    selectedButton = Named(new QPushButton(this), "SelectedButton", 5302);
    allButton = Named(new QPushButton(this), "AllButton", 5011);
    deleteAfterBox = new QCheckBox(this);
    deleteAfterBox->setObjectName(QStringLiteral("DeleteAfterCheckBox"));
    SetTag(deleteAfterBox, DeleteAfterText);
    deleteButton = Named(new QPushButton(this), "DeleteButton", DeleteText);
    copyButton = Named(new QPushButton(this), "CopyButton", CopyText);
    tableButton = Named(new QPushButton(this), "TableButton", 58);
    graphicButton = Named(new QPushButton(this), "GraphicButton", 118);
    exitButton = Named(new QPushButton(this), "ExitButton", 69);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    transferLabel = new QLabel(this);
    transferLabel->setObjectName(QStringLiteral("TransferLabel"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("StatusBar"));
    statusLabel->setFrameShape(QFrame::StyledPanel);
    timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("Timer1"));
    timer1->setInterval(StatusIntervalMs);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathEdit, 1);
    pathRow->addWidget(folderButton);
    auto* buttons = new QVBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{selectedButton, allButton, deleteAfterBox, deleteButton,
                                                           copyButton, tableButton, graphicButton})
        buttons->addWidget(widget);
    buttons->addStretch(1);
    buttons->addWidget(exitButton);
    auto* layout = new QGridLayout(this);
    layout->addLayout(pathRow, 0, 0, 1, 2);
    layout->addWidget(grid, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->addWidget(transferLabel, 2, 0, 1, 2);
    layout->addWidget(progressBar, 3, 0, 1, 2);
    layout->addWidget(statusLabel, 4, 0, 1, 2);
    resize(760, 440);

    // The questions for folders and files are held as function members, so the methods that ask
    // never name a dialog themselves and a caller can put another source in their place.
    AskFolder = [this](const QString& caption, const QString& preset) { return ChooseFolderPath(this, caption, preset); };
    AskFiles = [this](const QString& caption, const QString& folder) {
        return QFileDialog::getOpenFileNames(this, caption, folder);
    };
    connect(folderButton, &QPushButton::clicked, this, &TRohDatForm::ChooseFolder);
    connect(selectedButton, &QPushButton::clicked, this, &TRohDatForm::RohUeberEinzel);
    connect(allButton, &QPushButton::clicked, this, &TRohDatForm::RohUeberAlle);
    connect(deleteButton, &QPushButton::clicked, this, &TRohDatForm::DelButtonClick);
    connect(copyButton, &QPushButton::clicked, this, &TRohDatForm::CopyButtonClick);
    connect(tableButton, &QPushButton::clicked, this, &TRohDatForm::NumAnzButtonClick);
    connect(graphicButton, &QPushButton::clicked, this, &TRohDatForm::GrafAnzButtonClick);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::close);
    // A double click reaches the grid whatever the state of the button, so the button's state is
    // checked here before a run is started.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (selectedButton->isEnabled())
            RohUeberEinzel();
    });
    connect(timer1, &QTimer::timeout, this, &TRohDatForm::Timer1Timer);
    ApplyLanguage();

    // The workspace's RAWDATA folder when it holds a pool, else the workspace folder.
    const QString pool = RawPoolFolder(this->workspacePath);
    // this-> picks the member, which has its trailing slash; the plain name would be the
    // constructor's parameter.
    OpenPool(pool.isEmpty() ? this->workspacePath : pool);
    timer1->start();
}

TRohDatForm::~TRohDatForm()
{
    if (conversion) {
        // Only when the window is torn down without being closed: the run stops after its file.
        stopRequested = true;
        // The connection is cut first so that ConversionEnded cannot run on a window being
        // destroyed. The wait is needed because the worker's callbacks use this and read
        // stopRequested.
        conversion->disconnect(this);
        conversion->wait();
    }
    // Comes after the wait, so the pool is not packed while the worker still uses it.
    CloseED();
}

// Also called for a change of language. The grid headings carry no tag, so they are put together
// here from their texts; station and sensor get the "number" text in brackets after them.
void TRohDatForm::ApplyLanguage()
{
    TranslateComponents(this);
    const QString number = QStringLiteral(" (") + LangText(NumberText) + QLatin1Char(')');
    grid->setHorizontalHeaderLabels({LangText(5301), LangText(5306), LangText(131) + number,
                                     LangText(132) + number, LangText(5309), LangText(5310), LangText(65)});
}

void TRohDatForm::OpenPool(const QString& folder)
{
    // Must run while poolFolder still names the old pool: a pack left over from deletions belongs
    // to that folder, not to the new one.
    CloseED();
    poolFolder = WithTrailingSlash(folder);
    pathEdit->setText(poolFolder);
    // Without this the timer would leave the status line empty if the new pool's current row had
    // the same file name as the one shown last.
    shownFile.clear();
    statusLabel->clear();
    FillGrid();
}

void TRohDatForm::ChooseFolder()
{
    const QString folder = AskFolder(LangText(RawDataText), poolFolder);
    if (!folder.isEmpty())
        OpenPool(folder);
}

// Reads the index again and rebuilds all rows. Grid row n shows entries[n], and the other methods
// rely on this when they turn a row number into an entry. If reading fails, the message is shown
// and the list is empty, so no stale rows remain.
void TRohDatForm::FillGrid()
{
    try {
        entries = ReadRawPoolEntries(poolFolder);
    } catch (const std::exception& error) {
        entries.clear();
        ShowMessage(QString::fromUtf8(error.what()));
    }
    grid->setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row) {
        const TRawPoolEntry& entry = entries[size_t(row)];
        const QStringList texts = {DayText(entry.From), DayText(entry.To), entry.Station, entry.Sensor,
                                   entry.Mark,          entry.Problem,    entry.File};
        // setItem hands the item to the table, which deletes the one that was in the cell before.
        for (int column = 0; column < texts.size(); ++column)
            grid->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    grid->resizeColumnsToContents();
    // Selects the last row, with 12 entries row 11. This also makes it the current row, which the
    // previews and the status line go by.
    if (!entries.empty())
        grid->selectRow(int(entries.size()) - 1);
    UpdateRowButtons();
}

void TRohDatForm::UpdateRowButtons()
{
    // The row buttons need at least one entry and no run in progress, so this has to be called
    // after a change to either entries or converting.
    const bool rows = !entries.empty() && !converting;
    for (QWidget* widget : std::initializer_list<QWidget*>{selectedButton, allButton, deleteAfterBox,
                                                           deleteButton, copyButton, tableButton, graphicButton})
        widget->setEnabled(rows);
}

// Packing is put off until the pool is left, so several deletions cost one pack. The flag is
// cleared afterwards, so further calls do nothing until another entry is deleted.
void TRohDatForm::CloseED()
{
    if (packOnClose && !poolFolder.isEmpty())
        PackRawPool(poolFolder); // a failure is logged; the rows stay marked until a later pack
    packOnClose = false;
}

void TRohDatForm::EnableButtons(bool enable)
{
    // Set before UpdateRowButtons, which reads it. The WAFIS export locks the window through this
    // method too, so converting is also true during an export.
    converting = !enable;
    if (enable)
        QApplication::restoreOverrideCursor();
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so each call with false needs exactly one later call
    // with true; a call too few would leave the wait cursor on.
    for (QWidget* widget : std::initializer_list<QWidget*>{exitButton, pathEdit, folderButton, grid})
        widget->setEnabled(enable);
    UpdateRowButtons();
}

std::vector<TRawPoolEntry> TRohDatForm::SelectedEntries() const
{
    // The set puts the rows in grid order and drops duplicates: rows picked as 5, 2, 9 are worked
    // on as 2, 5, 9.
    std::set<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows.insert(index.row());
    // With nothing selected the current row counts as the selection.
    if (rows.empty() && grid->currentRow() >= 0)
        rows.insert(grid->currentRow());
    // The entries are copied, so the result stays valid when FillGrid replaces the list.
    std::vector<TRawPoolEntry> selected;
    for (int row : rows)
        if (row < int(entries.size()))
            selected.push_back(entries[size_t(row)]);
    return selected;
}

void TRohDatForm::Convert(const QStringList& files, bool interactive)
{
    TRawPoolConversion run;
    run.Files = files;
    run.Interactive = interactive;
    Convert(std::move(run));
}

// Gathers all that the run needs while still in the window's thread, then starts the worker. The
// check box and the settings are read here because widgets may not be touched from another thread.
void TRohDatForm::Convert(TRawPoolConversion run)
{
    EnableButtons(false);
    // A stop request left from an earlier run would otherwise end this one early; it has to be
    // cleared before the thread starts.
    stopRequested = false;
    // Kept apart because run is copied into the worker, while the problem callback needs just this
    // one value.
    const bool interactive = run.Interactive;
    run.Workspace = workspace;
    run.DeleteAfter = deleteAfterBox->isChecked();
    // SettingsFile is a function that may not be set; the run then gets an empty path.
    run.ExtraTargetsFile = targets.SettingsFile ? targets.SettingsFile() : QString();
    run.WorkspaceAvailable = targets.Available;
    // One central-database connection for the whole run: a database that is down costs one attempt.
    run.HoldCentralConnection = true;
    // The question sink asks in the user-interface thread and hands the answer to the worker.
    run.Confirm = AskUser;
    // Called in the worker thread. Day and percent are captured by value because the queued call
    // runs later, when the worker has already gone on.
    run.Progress = [this](double day, int percent) {
        InWindow([this, day, percent] {
            transferLabel->setText(DayText(day));
            progressBar->setValue(percent);
        });
    };
    run.RowStarted = [this](const QString& file) { InWindow([this, file] { statusLabel->setText(file); }); };
    run.StopRequested = [this] { return stopRequested.load(); };
    // The mode is copied into quiet when the run starts, so the worker does not read the window's
    // member. Of the other runs, one over selected files shows a message that waits for the user,
    // and the rest show one that closes after 5 seconds.
    run.ProblemFound = [interactive, quiet = mode == TRohDatMode::Auto](const QString& code, double warningTime) {
        if (quiet)
            return; // an unattended polling run keeps its problems in the pool rows
        if (interactive)
            ShowMessage(RawProblemText(code, warningTime));
        else
            ShowSelfClosingMessage(QString(), RawProblemText(code, warningTime), TimedProblemSeconds);
    };
    // Conversion failures are logged and counted by the run itself; the window is enabled again
    // whatever happened. What escapes the run is shown (for a moment in an unattended run).
    const bool unattended = mode != TRohDatMode::Interactive;
    // The worker gets its own copies of the run and the folder. The catch is needed because an
    // exception that leaves a thread's function ends the whole program.
    conversion.reset(QThread::create([run, folder = poolFolder, unattended] {
        try {
            ConvertRawPoolIn(folder, run);
        } catch (const std::exception& error) {
            if (unattended)
                ShowSelfClosingMessage(QStringLiteral("VANTOR3"), QString::fromUtf8(error.what()), UnattendedErrorSeconds);
            else
                ShowMessage(QString::fromUtf8(error.what()));
        }
    }));
    // Connected before the start so that even a very short run is noticed. The signal comes from
    // the worker and is queued, so ConversionEnded runs in the window's thread.
    connect(conversion.get(), &QThread::finished, this, &TRohDatForm::ConversionEnded);
    conversion->start();
}

void TRohDatForm::InWindow(std::function<void()> show)
{
    // The worker does not wait for the display. Calls still in the queue when the window is
    // destroyed are dropped by Qt.
    QMetaObject::invokeMethod(this, std::move(show), Qt::QueuedConnection);
}

// Runs after the display calls the worker queued before it, so the labels it clears are not filled
// again by late progress.
void TRohDatForm::ConversionEnded()
{
    conversion->wait(); // it has finished: returns at once
    // The empty pointer tells the destructor that there is no thread to stop and wait for.
    conversion.reset();
    transferLabel->clear();
    progressBar->setValue(0);
    statusLabel->clear();
    shownFile.clear();
    // Sets converting back to false, which FillGrid needs to enable the row buttons and close()
    // below needs to be allowed at all.
    EnableButtons(true);
    FillGrid();
    emit ConversionFinished();
    if (mode != TRohDatMode::Interactive) {
        // The exchange empties the member before the call, so done cannot run twice, even if it
        // leads back into this window.
        if (unattendedDone)
            std::exchange(unattendedDone, {})();
        close();
    }
}

void TRohDatForm::RunUnattended(TRohDatMode runMode, std::function<void()> done)
{
    // Must be set before Convert, which takes from it how problems and errors are shown.
    mode = runMode;
    unattendedDone = std::move(done);
    // The run's own window: the user watches it work and cannot interfere.
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        widget->setEnabled(false);
    // Convert reads the box, so it is ticked first; a disabled box can still be set from code.
    deleteAfterBox->setChecked(true);
    TRawPoolConversion run;
    // No files are listed here; the mode picks the rows: Auto sets JobRows, ManualRead sets
    // ManualRows.
    run.JobRows = mode == TRohDatMode::Auto;
    run.ManualRows = mode == TRohDatMode::ManualRead;
    Convert(std::move(run));
}

// Converts the selected rows in grid order as an interactive run, so each problem message stays
// until the user answers it.
void TRohDatForm::RohUeberEinzel()
{
    QStringList files;
    for (const TRawPoolEntry& entry : SelectedEntries())
        files << entry.File;
    if (!files.isEmpty())
        Convert(files, true);
}

// Takes all rows whatever is selected. The run is not interactive, so its problem messages close
// by themselves.
void TRohDatForm::RohUeberAlle()
{
    QStringList files;
    for (const TRawPoolEntry& entry : entries)
        files << entry.File;
    if (!files.isEmpty())
        Convert(files, false);
}

void TRohDatForm::DelButtonClick()
{
    const std::vector<TRawPoolEntry> selected = SelectedEntries();
    if (selected.empty())
        return;
    const TRawPoolEntry& first = selected.front();
    // One entry is named in the question as file (station/sensor); for two or more the general raw
    // data text is used.
    const QString what = selected.size() < 2
                             ? first.File + QStringLiteral(" (") + first.Station + QLatin1Char('/') + first.Sensor + QLatin1Char(')')
                             : LangText(RawDataText);
    if (!AskUser({.Text = LangText1(DeleteQuestionText, what), .NoByDefault = true}))
        return;
    // Timer1Timer writes to the same status label, so it rests while the label shows the file
    // being deleted.
    timer1->stop();
    for (const TRawPoolEntry& entry : selected) {
        statusLabel->setText(LangText(DeleteText) + QStringLiteral(" :  ") + entry.File);
        try {
            // The call stands left of || on purpose: with packOnClose first, every deletion after
            // the first one that returned true would be skipped.
            packOnClose = DeleteRawPoolEntry(poolFolder, entry.File) || packOnClose;
        } catch (const std::exception& error) {
            ShowMessage(QString::fromUtf8(error.what()));
            // The first failure ends the loop. Entries deleted before it stay deleted, and
            // FillGrid below shows what is left.
            break;
        }
    }
    statusLabel->clear();
    shownFile.clear();
    FillGrid();
    // An empty pool is packed at once; otherwise the pack waits until the pool is left.
    if (entries.empty())
        CloseED();
    timer1->start();
}

void TRohDatForm::CopyButtonClick()
{
    const std::vector<TRawPoolEntry> selected = SelectedEntries();
    if (selected.empty())
        return;
    // A single missing file is reported before a folder is asked for.
    if (selected.size() < 2 && !QFileInfo::exists(poolFolder + selected.front().File)) {
        // For several entries this check is left to the copy loop, which reports each missing file
        // and goes on.
        ShowMessage(RawFileMissingText(selected.front().File));
        return;
    }
    const QString folder = AskFolder(LangText(CopyText) + QStringLiteral(" - ") + LangText(RawDataText), copyFolder);
    if (!folder.isEmpty())
        copyFolder = WithTrailingSlash(folder);
    if (copyFolder.isEmpty())
        return;
    timer1->stop();
    for (const TRawPoolEntry& entry : selected) {
        statusLabel->setText(LangText(CopyText) + QStringLiteral(" :  ") + entry.File);
        try {
            // An empty result means the file is missing and only this entry is passed over; an
            // exception ends the whole loop.
            if (CopyRawPoolEntry(poolFolder, entry, copyFolder).isEmpty())
                ShowMessage(RawFileMissingText(entry.File));
        } catch (const std::exception& error) {
            ShowMessage(QString::fromUtf8(error.what()));
            break;
        }
    }
    statusLabel->clear();
    shownFile.clear();
    timer1->start();
}

void TRohDatForm::CopyExternalFiles()
{
    const QStringList files =
        AskFiles(LangText(CopyInCaptionText), copyInFolder.isEmpty() ? workspacePath : copyInFolder);
    // The title bar shows the file being copied, so the caption is kept and put back after the
    // loop, also when an error ended it.
    const QString caption = windowTitle();
    for (const QString& file : files) {
        setWindowTitle(file);
        // Remembered for the next call, where the file dialog opens in this folder instead of the
        // workspace.
        copyInFolder = QFileInfo(file).absolutePath();
        try {
            CopyExternalRawFile(poolFolder, file); // files without dates or numbers are skipped
        } catch (const std::exception& error) {
            ShowMessage(QString::fromUtf8(error.what()));
            break;
        }
    }
    setWindowTitle(caption);
    FillGrid();
}

// Goes by the current row, not the selection, so with several rows selected one file is previewed.
std::optional<TRawPoolEntry> TRohDatForm::PreviewEntry()
{
    const int row = grid->currentRow();
    if (row < 0 || row >= int(entries.size()))
        return std::nullopt;
    const TRawPoolEntry& entry = entries[size_t(row)];
    if (!QFileInfo::exists(poolFolder + entry.File)) {
        ShowMessage(RawFileMissingText(entry.File));
        return std::nullopt;
    }
    return entry;
}

TRawPreviewProgress TRohDatForm::PreviewProgress(QPushButton* button)
{
    // Writes to the widgets directly instead of through InWindow, so it may only be called in the
    // window's thread. The caller has to restore the button's text afterwards.
    return [this, button](double day, int percent) {
        button->setText(DayText(day));
        progressBar->setValue(percent);
    };
}

void TRohDatForm::NumAnzButtonClick()
{
    const std::optional<TRawPoolEntry> entry = PreviewEntry();
    if (!entry)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = RawFileListing(poolFolder + entry->File, entry->From, entry->To, PreviewProgress(tableButton));
    QApplication::restoreOverrideCursor();
    auto* preview = new TUV3RohNumFrm(parentWidget());
    preview->setWindowTitle(RawPreviewCaption(*entry));
    preview->SetText(text);
    ShowPreview(preview);
    // The progress callback has replaced the caption with a day, so the text is set again.
    tableButton->setText(LangText(58));
    progressBar->setValue(0);
}

void TRohDatForm::GrafAnzButtonClick()
{
    const std::optional<TRawPoolEntry> entry = PreviewEntry();
    if (!entry)
        return;
    // A failure arrives in one of two ways, as a null series with error filled or as an exception
    // whose text goes into error; both end in the same message below.
    QString error;
    std::unique_ptr<TTmpSensorData> series;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        series = RawFileSeries(poolFolder, *entry, workspace, PreviewProgress(graphicButton), error);
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    QApplication::restoreOverrideCursor();
    graphicButton->setText(LangText(118));
    progressBar->setValue(0);
    if (!series) {
        ShowMessage(error);
        return;
    }
    auto* preview = new TUV3RohGrafFrm(std::move(series), *entry, parentWidget());
    preview->setWindowTitle(RawPreviewCaption(*entry));
    ShowPreview(preview);
}

void TRohDatForm::ShowPreview(QWidget* preview)
{
    // The previews belong to the main window, so closing the pool leaves them open. Their screen
    // windows stand over this one, so they take input while this window is modal.
    preview->winId();
    preview->windowHandle()->setTransientParent(windowHandle());
    preview->show();
}

// Does nothing without the WAFIS service or a row. The window is locked only after the folder is
// chosen, so a cancelled question has nothing to undo.
void TRohDatForm::ExportWafisFormat()
{
    IWafisReportService* wafis = TService<IWafisReportService>::Get();
    const std::vector<TRawPoolEntry> rows = SelectedEntries();
    if (!wafis || rows.empty())
        return;
    const QString folder = AskFolder(LangText(ExportText), QString());
    if (folder.isEmpty())
        return;
    EnableButtons(false);
    // Taken once, so all files of one export carry the same day even if it runs past midnight.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    for (const TRawPoolEntry& entry : rows) {
        QString error;
        std::unique_ptr<TTmpSensorData> series;
        try {
            series = RawFileSeries(poolFolder, entry, workspace, PreviewProgress(graphicButton), error);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        if (series) {
            // The file name is made of characters 7 to 10 of the station and the day: station
            // 0000001234 on a day written 240305 gives 1234240305.zuv.
            error = wafis->ExportWafisReport(*series, entry.Station, entry.Sensor,
                                             QDir(folder).filePath(entry.Station.mid(6, 4) + today + ".zuv"),
                                             SensorUnitOrMetres(workspace, entry.Station, entry.Sensor));
        }
        // Covers a series that could not be read as well as a failed export; the loop goes on with
        // the next row.
        if (!error.isEmpty())
            ShowMessage(error);
    }
    graphicButton->setText(LangText(GraphicText));
    progressBar->setValue(0);
    EnableButtons(true);
}

// Looks at the current row once a second and writes its names only when the file has changed.
// While the selected button is disabled the status line is left to the running conversion.
void TRohDatForm::Timer1Timer()
{
    const int row = grid->currentRow();
    if (!selectedButton->isEnabled() || row < 0 || row >= int(entries.size()) ||
        entries[size_t(row)].File == shownFile)
        return;
    const TRawPoolEntry& entry = entries[size_t(row)];
    shownFile = entry.File;
    const TStationTree* tree = MainStationTree();
    statusLabel->setText(tree ? RawPoolEntryNames(*tree, workspace, entry) : QString());
}

void TRohDatForm::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, for which Escape means closing the dialog; here it only asks
    // the run to stop.
    if (event->key() == Qt::Key_Escape && converting) {
        stopRequested = true;
        return;
    }
    // The modifiers must match exactly. During a run both shortcuts are swallowed without effect.
    if (event->key() == Qt::Key_E && event->modifiers() == Qt::ControlModifier) {
        if (!converting)
            ExportWafisFormat();
        return;
    }
    if (event->key() == Qt::Key_C && event->modifiers() == (Qt::ControlModifier | Qt::AltModifier)) {
        if (!converting)
            CopyExternalFiles();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Asking has a side effect: during a run it requests the stop as well as refusing the close.
bool TRohDatForm::MayCloseWindow()
{
    // The conversion ends after its current file; the window closes once it has.
    if (converting)
        stopRequested = true;
    return !converting;
}

void TRohDatForm::closeEvent(QCloseEvent* event)
{
    if (!MayCloseWindow()) {
        event->ignore();
        return;
    }
    timer1->stop();
    CloseED();
    QDialog::closeEvent(event);
}

namespace {

// Opens pool windows for unattended runs and keeps them until their run has ended.
class TRawConversionWindows : public IRawConversionWindow {
public:
    explicit TRawConversionWindows(TRawPoolTargets targets) : targets(std::move(targets)) {}
    void ConvertInWindow(int workspace, TRawRunRows rows, std::function<void()> done) override
    {
        auto* form = new TRohDatForm(workspace, WorkspaceFolder(workspace), targets, DialogOwner());
        // The window deletes itself when closed, and its QPointer in the list then becomes null.
        form->setAttribute(Qt::WA_DeleteOnClose);
        const bool manualRead = rows == TRawRunRows::ManualRead;
        // After a manual read the window stands over the communication window.
        form->setWindowFlag(Qt::WindowStaysOnTopHint, manualRead);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        // Drops the windows closed since the last call, so the list does not grow with every run.
        windows.erase(std::remove_if(windows.begin(), windows.end(), [](const QPointer<TRohDatForm>& w) { return !w; }),
                      windows.end());
        windows.push_back(form);
        // Comes last so that Busy and Stop already know the window; converting is true when this
        // returns.
        form->RunUnattended(manualRead ? TRohDatMode::ManualRead : TRohDatMode::Auto, std::move(done));
    }
    bool Busy() const override
    {
        return std::any_of(windows.begin(), windows.end(), [](const QPointer<TRohDatForm>& w) { return w && w->Converting(); });
    }
    // Only asks and does not wait: Busy stays true until each window has handled the end of its
    // run.
    void Stop() override
    {
        for (const QPointer<TRohDatForm>& window : windows)
            if (window)
                window->StopConversion();
    }

private:
    TRawPoolTargets targets;
    std::vector<QPointer<TRohDatForm>> windows;
};

// Owns the one service object; empty until RegisterRohDatForm fills it.
std::unique_ptr<TRawConversionWindows>& ConversionWindows()
{
    static std::unique_ptr<TRawConversionWindows> windows;
    return windows;
}

} // namespace

void RegisterRohDatForm(const TRawPoolTargets& targets)
{
    ConversionWindows() = std::make_unique<TRawConversionWindows>(targets);
    // The service gets a plain pointer, so the object must stay in its holder as long as it is
    // registered.
    TRawConversionWindowService::Register(ConversionWindows().get());
    // The targets are captured by copy because the handler runs long after the caller's reference
    // has gone. exec() returns when the window is closed.
    RegisterShellWindow(TShellWindow::RawDataPool, [targets](const TShellWindowRequest& request) {
        TRohDatForm form(request.Workspace, WorkspaceFolder(request.Workspace), targets, DialogOwner());
        KeepAboveStayOnTopWindows(form);
        form.exec();
        return true;
    });
}
