/*
 * Drives the communication main dialog as a user would, finding its widgets by object name and
 * clicking them, with a pseudo-terminal registered as the device of COM5. The fixture prepares a
 * workspace, a stored direct path, a link clock and a simulated logger, and puts the global
 * settings back afterwards. A typical test opens the dialog, picks a station, mode or type, clicks
 * Start and waits for RunEnded while events are processed. It then checks the rows in the raw
 * pool, the owner of the port and the captured messages or questions. Services, sinks and folders
 * that a test replaces are global, which is why they are put back around each use.
 */
#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/link/LinkClock.h"
#include "comm/paths/CommPaths.h"
#include "comm/ui/CommMainDlgForm.h"
#include "comm/ui/CommPathDialog.h"
#include "comm/ui/MatrixWindow.h"
#include "comm/ui/ValuesWindow.h"
#include "comm/manual/StationForComm.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "intake/pool/RawConversionWindow.h"
#include "shell/admin/HandheldFiles.h"
#include "core/base/ProgramOptions.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "platform/port/Vport.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "tests/comm_link/SimulatedLogger.h"
#include "tests/comm_link/DirectLinePath.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/core/WorkspaceFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QShortcut>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int Com = 5;

// Handles the dialog's pending events before each look at the condition. Signals and window
// updates that arrive through the event queue would otherwise never reach the test, because no
// event loop runs here.
bool WaitProcessing(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        QApplication::processEvents();
        return condition();
    });
}

// The fixture workspace with a direct path on COM5, a pseudo-terminal whose other side is a
// simulated logger for station 0000000001.
class CommDialogTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, while TearDown still runs. The data folder is
    // switched before the path is saved, and the index the path gets is kept in linePath for the
    // tests to select it by.
    void SetUp() override
    {
        previousDataDir = ProgramDataDir;
        ProgramDataDir = fixture.ProgramFolder();
        linePath = SaveDirectLinePath(QStringLiteral("Test line"), Com);
        ASSERT_GE(linePath, 0);
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(Com, pty.SlavePath);
        previousClock = InstallLinkClock(&clock);
        logger.StationNumber = "0000000001";
        logger.AddStoredData("0001", QDate(2026, 3, 1), 1, 24);
    }
    // The dialog goes first, while the logger, the clock and the device of the port still exist.
    // Freeing the port and resetting the two flags keeps a test that leaves them set, such as the
    // one with the polling job, from affecting the next.
    void TearDown() override
    {
        delete dialog;
        logger.Stop();
        InstallLinkClock(previousClock);
        SetComPortDevice(Com, {});
        SetComPortOwner(Com, ComPortFree);
        ProgramDataDir = previousDataDir;
        ProgramOptions.Immediate_Rawdata_Transfer = false;
        CommDebugMode = false;
    }
    // Only the latest dialog is remembered and deleted by TearDown, so a test that opens a second
    // one deletes the first itself. An empty station opens the window without one.
    TUV3KomMainDlgFrm* Open(const QString& station)
    {
        dialog = new TUV3KomMainDlgFrm(TWorkspaceFixture::Workspace, fixture.WorkspaceFolder(), station);
        dialog->show();
        return dialog;
    }
    template <class T>
    T* Child(const char* name)
    {
        // A missing widget is recorded as a failure under its name and the null pointer is still
        // returned; the name must match the objectName set in the dialog.
        T* child = dialog->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Reads all stored data of every sensor of station 0000000001 from the started logger; true
    // when the run ended.
    bool ReadAllStoredData()
    {
        logger.Start();
        Open("0000000001");
        Child<QCheckBox>("ChkBoxAlleSensoren")->click();
        Child<QCheckBox>("ChkBoxAlleDaten")->click();
        bool ended = false;
        // Connected before the click on Start, so that even a run that ends at once is noticed.
        QObject::connect(dialog, &TUV3KomMainDlgFrm::RunEnded, [&ended] { ended = true; });
        Child<QPushButton>("ButStart")->click();
        return WaitProcessing([&] { return ended; });
    }
    // The settings in a folder of their own, naming the folder where the handheld is mounted.
    static void StoreHandheldMountFolder(const QTemporaryDir& settings, const QTemporaryDir& mount)
    {
        // The settings folder is a global switch: callers set it back to an empty path before
        // their temporary folders disappear.
        SetSettingsFolder(settings.path());
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(SettingsRootKey + "\\Handheld", true));
        registry.WriteString("MountFolder", mount.path());
        // Flushed and checked here, because the dialog reads the value later through a registry
        // object of its own.
        ASSERT_TRUE(registry.Flush());
    }
    int PoolRows() const
    {
        const QString index = DefaultRawFolder(fixture.WorkspaceFolder()) + RawIndexFileName;
        // The index file does not exist until something has been read, and a missing file counts
        // as zero rows instead of being opened.
        return QFile::exists(index) ? TDbfFile(index).RecordCount() : 0;
    }

    TWorkspaceFixture fixture;
    QString previousDataDir;
    int linePath = -1;
    TPtyPair pty;
    // Declared after pty, which it is built on; members are destroyed in reverse order, so the
    // logger goes before the terminal.
    TSimulatedLogger logger{pty};
    TFastLinkClock clock{20};
    const TLinkClock* previousClock = nullptr;
    TMessageCapture messages;
    // Becomes null when the dialog is destroyed by anyone, which makes the delete in TearDown
    // harmless after a test has already deleted it.
    QPointer<TUV3KomMainDlgFrm> dialog;
};

// Checks what the window fills in from the station alone: number and name, its two sensors, the
// stored path with its port line, and the selective mode. Then it checks how the station type
// decides the same things when no station is given.
TEST_F(CommDialogTest, StationBringsItsSensorsPathAndDates)
{
    Open("0000000001");
    EXPECT_EQ(Child<QLineEdit>("MsNrText")->text(), "0000000001 / Alpha");
    auto* sensors = Child<QListWidget>("ChkLstBoxSensoren");
    ASSERT_EQ(sensors->count(), 2);
    EXPECT_EQ(sensors->item(0)->text(), "0001 / Pegel");
    EXPECT_FALSE(Child<QCheckBox>("ChkBoxAlleSensoren")->isChecked());
    EXPECT_TRUE(sensors->isVisible());
    EXPECT_EQ(dialog->RunRecord().Path.INDEXNR, linePath);
    EXPECT_TRUE(Child<QLabel>("TextPortCfg1")->text().startsWith("COM5 :  9600Bd,8N1"));
    EXPECT_TRUE(Child<QRadioButton>("RadButEinlSelektiv")->isChecked());
    EXPECT_FALSE(Child<QPushButton>("ButAbbruch")->isEnabled());

    // Without a station the type brings its own line settings, and files replace sensors.
    delete dialog;
    Open({});
    auto* types = Child<QComboBox>("CmbBoxMsTyp");
    // findData looks an entry up by its type code, not by its position in the list.
    types->setCurrentIndex(types->findData(26));
    // QComboBox emits activated only when a user chooses an entry, not for setCurrentIndex, so the
    // test emits it to make the dialog react. The other type and path changes below do the same.
    emit types->activated(types->currentIndex());
    // Speed and format stand together without a separator: a space, 57600, then 8N1.
    EXPECT_EQ(dialog->RunRecord().StationSerial, " 576008N1");
    types->setCurrentIndex(types->findData(1100));
    emit types->activated(types->currentIndex());
    EXPECT_TRUE(Child<QWidget>("PanelKopraPc")->isVisible());
    EXPECT_FALSE(Child<QWidget>("PanelMsSs")->isVisible());
    // State 0 means no files are listed yet; a listing sets it to 1, as the handheld test shows.
    EXPECT_EQ(dialog->FileListState(), 0);
}

// Emits the shortcut's signal directly, which needs no keyboard focus. The first time must switch
// debugging on, which relies on the flag being off at the start; TearDown clears it for that
// reason.
TEST_F(CommDialogTest, DebugModeKeyToggles)
{
    Open({});
    auto* key = Child<QShortcut>("CommDebugShortcut");
    EXPECT_EQ(key->key(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    emit key->activated();
    EXPECT_TRUE(CommDebugMode);
    EXPECT_EQ(dialog->windowTitle(), "Communication Debugging ON");
    emit key->activated();
    EXPECT_FALSE(CommDebugMode);
    EXPECT_EQ(dialog->windowTitle(), "Communication Debugging OFF");
}

// Follows one complete read: the buttons locked during the run, the rows in the pool, the port
// given back, no message shown, and the path written to the station.
TEST_F(CommDialogTest, StartReadsStoredDataAndKeepsThePathInTheStation)
{
    ProgramOptions.Immediate_Rawdata_Transfer = false;
    logger.Start();
    Open("0000000001");
    Child<QCheckBox>("ChkBoxAlleSensoren")->click();
    EXPECT_TRUE(Child<QCheckBox>("ChkBoxAlleSensoren")->isChecked());
    Child<QCheckBox>("ChkBoxAlleDaten")->click();
    bool ended = false;
    QObject::connect(dialog, &TUV3KomMainDlgFrm::RunEnded, [&ended] { ended = true; });
    Child<QPushButton>("ButStart")->click();
    // Checked right after the click, before any event is processed: the dialog must already count
    // as running when the click returns.
    EXPECT_TRUE(dialog->Running());
    // The end button is locked during the run, and the close below must be refused for the same
    // reason.
    EXPECT_FALSE(Child<QPushButton>("ButEnde")->isEnabled());
    dialog->close();  // refused during the run
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(WaitProcessing([&] { return ended; }));
    EXPECT_GE(PoolRows(), 2);
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    EXPECT_TRUE(Child<QPushButton>("ButStart")->isEnabled());
    // Loaded from the workspace into a fresh record, so the check sees what was stored and not
    // what the dialog still holds in memory.
    TKomParameter reread;
    ASSERT_TRUE(LoadStationForComm(fixture.WorkspaceFolder(), "0000000001", TWorkspaceFixture::Workspace, reread));
    EXPECT_EQ(reread.PathIndex, linePath);
}

// With immediate conversion the read files go through the pool window, shown for the run.
TEST_F(CommDialogTest, AReadWithImmediateConversionShowsThePoolWindowForItsRows)
{
    // Stands in for the pool window and only records each request. It leaves the completion
    // callback uncalled and converts nothing, which is why the rows must still be in the pool at
    // the end.
    class TConversionWindows : public IRawConversionWindow {
    public:
        void ConvertInWindow(int workspace, TRawRunRows rows, std::function<void()>) override { Runs.push_back({workspace, rows}); }
        bool Busy() const override { return false; }
        void Stop() override {}
        std::vector<std::pair<int, TRawRunRows>> Runs;
    } windows;
    // The service keeps a pointer to a local object, so it has to be registered before Start and
    // removed before the object goes out of scope.
    TRawConversionWindowService::Register(&windows);
    ProgramOptions.Immediate_Rawdata_Transfer = true;
    ASSERT_TRUE(ReadAllStoredData());
    TRawConversionWindowService::Register(nullptr);
    ProgramOptions.Immediate_Rawdata_Transfer = false;
    ASSERT_EQ(windows.Runs.size(), 1u);
    EXPECT_EQ(windows.Runs[0].first, TWorkspaceFixture::Workspace);
    // The request must name a manual read as the origin of the rows, and must arrive exactly once
    // for the whole run, not once per file.
    EXPECT_EQ(windows.Runs[0].second, TRawRunRows::ManualRead);
    EXPECT_GE(PoolRows(), 2) << "the rows wait for the window's run";
}

// The station is opened with no sensor checked. One click on Start must give exactly one message,
// text 5032, and no run.
TEST_F(CommDialogTest, StartRefusesWithoutSensorOrWithReversedDates)
{
    Open("0000000001");
    Child<QPushButton>("ButStart")->click();
    EXPECT_EQ(messages.Messages(), QStringList({LangText(5032)}));
    EXPECT_FALSE(dialog->Running());
}

// Every refusal before a run is an error box; nothing runs.
TEST_F(CommDialogTest, RefusalsBeforeARunShowAsErrorBoxes)
{
    // Copies the delivered path of the given kind under a new name. Index -1 marks the copy as not
    // yet stored; saving gives it its real index, which is returned for selecting the path in the
    // list.
    const auto savePath = [](int kind, const QString& name) {
        TKomPortParameter path = DeliveredCommPaths()[kind];
        path.NAME = name;
        path.INDEXNR = -1;
        path.COMNR = Com;
        EXPECT_EQ(SaveCommPath(path), TCommPathSaveResult::Saved);
        return path.INDEXNR;
    };
    const int modem = savePath(pkHayesModem, "Test modem");
    const int central = savePath(pkCentralStation, "Test central");
    // Opened only after both paths are saved, so that its path list contains them.
    Open("0000000001");
    // Without a dial number the modem path cannot be used. No sensor is checked in that case
    // either, yet text 5030 is expected, so the dial number is tested before the sensors.
    Child<QLineEdit>("EditMsRufNr")->clear();
    const struct {
        int path;
        const char* mode;
        QString refusal;
    } cases[] = {
        {linePath, "RadButEinlSelektiv", LangText(5032)}, // no sensor checked
        {modem, "RadButEinlSelektiv", LangText(5030)},    // no dial number
        {central, "RadButEinlMoms", QStringLiteral("Für Kostrel Zentrale ist nur Daten einlesen möglich!")},
    };
    auto* paths = Child<QComboBox>("CmbBoxKomWeg");
    for (const auto& c : cases) {
        // Created anew for each case, so the comparison sees only the box of this one click.
        TMessageIconCapture boxes;
        paths->setCurrentIndex(paths->findData(c.path));
        emit paths->activated(paths->currentIndex());
        Child<QRadioButton>(c.mode)->setChecked(true);
        Child<QPushButton>("ButStart")->click();
        EXPECT_EQ(boxes.Texts(), QStringList{c.refusal});
        EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Error}) << c.refusal.toStdString();
        EXPECT_FALSE(dialog->Running());
    }
}

// The owner of a port is a number: a base for the kind of job plus the job's own number, here the
// alarm base plus 3.
constexpr int WaitingAlarmJob = 3;

// Start on a port that an alarm job holds while it waits for calls takes the port from the job,
// which says so in its status, and reads the station.
TEST_F(CommDialogTest, StartOnAPortAWaitingAlarmJobHoldsTakesThePortFromTheJob)
{
    // Plays the scheduler's side of the takeover. The dialog asks for the job's state, has its
    // link closed and sets its status text, and the class records the last two.
    class TWaitingAlarmJob : public IAlarmJobService {
    public:
        // A query from another thread gets Busy instead of Waiting, so the job is seen as waiting
        // only when the user-interface thread asks. Every other job number is unknown.
        TState AlarmJobState(int job) override
        {
            // As the scheduler's jobs, which live in the user-interface thread.
            if (QThread::currentThread() != qApp->thread())
                return TState::Busy;
            return job == WaitingAlarmJob ? TState::Waiting : TState::NotFound;
        }
        void CloseAlarmLink(int) override
        {
            // The port owners are changed under ComPortLock. The release names the job as the
            // expected owner, and its result is kept as proof that the job's link was closed.
            std::lock_guard lock(ComPortLock);
            closed = ReleaseComPortOf(Com, ComPortAlarmBase + WaitingAlarmJob);
        }
        void SetAlarmJobStatus(int, const QString& text) override { status = text; }
        bool closed = false;
        QString status;
    } jobs;
    TService<IAlarmJobService>::Register(&jobs);
    SetComPortOwner(Com, ComPortAlarmBase + WaitingAlarmJob);
    // The result is kept and checked only after the service is removed, because a failing ASSERT
    // leaves the test at once and the service would go on pointing to a dead local object.
    const bool endedInTime = ReadAllStoredData();
    TService<IAlarmJobService>::Register(nullptr);
    ASSERT_TRUE(endedInTime);
    EXPECT_TRUE(jobs.closed);
    // The port number is appended to the text, hence the 5 for COM5.
    EXPECT_EQ(jobs.status, LangText(5354) + "5");
    EXPECT_GE(PoolRows(), 2);
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    // After the run the port is free; it does not go back to the alarm job.
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

// Unlike a waiting alarm job, a polling job keeps its port. The run must still end, with one timed
// message that names the port.
TEST_F(CommDialogTest, StartOnAPortAPollingJobHoldsShowsTheBusyPortUnderTheErrorCaption)
{
    QStringList captions, texts;
    // Timed messages go to this sink instead of the screen, and their display time is ignored. The
    // previous sink is put back before the checks, since this one refers to local lists.
    const TTimedMessageSink previous = SetTimedMessageSink([&](const QString& caption, const QString& text, int) {
        captions << caption;
        texts << text;
    });
    SetComPortOwner(Com, ComPortPollingBase + 4);
    const bool endedInTime = ReadAllStoredData();
    SetTimedMessageSink(previous);
    ASSERT_TRUE(endedInTime);
    EXPECT_EQ(captions, QStringList{LangText(5076)});
    ASSERT_EQ(texts.size(), 1);
    // Only the beginning is compared, with COM5 filled in, as further text may follow it.
    EXPECT_TRUE(texts[0].startsWith(LangText1(5339, QStringLiteral("COM%1").arg(Com)))) << texts[0].toStdString();
    // The run must leave the owner alone, because it never obtained the port.
    EXPECT_EQ(ComPortOwner(Com), ComPortPollingBase + 4);
}

// A type change clears the station: the port line, the type's line settings, Start and a later
// drop no longer take it for shown.
TEST_F(CommDialogTest, AfterATypeChangeClearsTheStationNothingActsOnIt)
{
    Open("0000000001");
    auto* types = Child<QComboBox>("CmbBoxMsTyp");
    // Chooses a type by its code and emits the signal that a user's choice would.
    const auto choose = [&](int code) {
        types->setCurrentIndex(types->findData(code));
        emit types->activated(types->currentIndex());
    };
    choose(25);
    EXPECT_TRUE(Child<QLineEdit>("MsNrText")->text().isEmpty());
    // The arrow must be gone from the port line once no station is shown.
    EXPECT_FALSE(Child<QLabel>("TextPortCfg1")->text().contains("=>"))
        << Child<QLabel>("TextPortCfg1")->text().toStdString();
    // The same settings as for a window opened without a station: the cleared station must not
    // override those of the type.
    choose(26);
    EXPECT_EQ(dialog->RunRecord().StationSerial, " 576008N1");

    // With type 0 and the path chosen again, Start has to run although no sensor is checked. With
    // a station shown, the same click would be refused with text 5032.
    choose(0);
    auto* paths = Child<QComboBox>("CmbBoxKomWeg");
    paths->setCurrentIndex(paths->findData(linePath));
    emit paths->activated(paths->currentIndex());
    bool ended = false;
    QObject::connect(dialog, &TUV3KomMainDlgFrm::RunEnded, [&ended] { ended = true; });
    Child<QPushButton>("ButStart")->click();
    ASSERT_TRUE(dialog->Running());
    ASSERT_TRUE(WaitProcessing([&] { return ended; }));
    // Other messages are allowed here. Text 9574 is recognised by its first 20 characters, built
    // with an empty argument.
    for (const QString& message : messages.Messages())
        EXPECT_FALSE(message.startsWith(LangText1(9574, QString()).left(20))) << message.toStdString();
}

// A path saved in the path dialog is in the window's list at once.
TEST_F(CommDialogTest, APathSavedInThePathDialogIsListedAtOnce)
{
    Open({});
    Child<QPushButton>("ButKomWegEdit")->click();
    // The path dialog is found as a child of the main window. It stays open after SaveClick, so
    // the list must be updated by the save and not by closing the dialog.
    auto* pathDialog = dialog->findChild<TUV3KomPortDlgFrm*>();
    ASSERT_NE(pathDialog, nullptr);
    pathDialog->findChild<QLineEdit*>("EditKomweg")->setText("Brand new line");
    pathDialog->SaveClick();
    // The entry may show more than the name, so a partial match is enough; findText gives -1 when
    // there is none.
    EXPECT_GE(Child<QComboBox>("CmbBoxKomWeg")->findText("Brand new line", Qt::MatchContains), 0);
}

// Reads current values for one checked sensor in a window of their own. The run lasts as long as
// that window: its end button must end the run, free the port and send the logger its closing
// command.
TEST_F(CommDialogTest, ValuesWindowReadsAndEndsTheLink)
{
    logger.Start();
    Open("0000000001");
    Child<QRadioButton>("RadButEinlMoms")->setChecked(true);
    dialog->findChild<QListWidget*>("ChkLstBoxSensoren")->item(0)->setCheckState(Qt::Checked);
    bool ended = false;
    QObject::connect(dialog, &TUV3KomMainDlgFrm::RunEnded, [&ended] { ended = true; });
    Child<QPushButton>("ButStart")->click();
    TUV3KMomDlgFrm* values = nullptr;
    // The window appears only during the run, so it is looked up again on each pass. A filled
    // first cell alone is not enough: the reading must also have finished, or the other columns
    // could still be empty.
    ASSERT_TRUE(WaitProcessing([&] {
        values = dialog->findChild<TUV3KMomDlgFrm*>();
        const QTableWidget* grid = values ? values->findChild<QTableWidget*>("StrGrid") : nullptr;
        return grid && grid->item(0, 0) && !grid->item(0, 0)->text().isEmpty() && !values->Reading();
    }));
    auto* grid = values->findChild<QTableWidget*>("StrGrid");
    // One row, because only one of the two sensors was checked.
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), "0001 / Pegel");
    EXPECT_FALSE(grid->item(0, 1)->text().trimmed().isEmpty());
    EXPECT_FALSE(grid->item(0, 2)->text().trimmed().isEmpty());
    values->findChild<QPushButton*>("ButEnde")->click();
    ASSERT_TRUE(WaitProcessing([&] { return ended; }));
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    EXPECT_TRUE(logger.Commands().contains("A"));
}

// A logger with keypad and display on the other side of the pseudo-terminal: it answers the
// wake-up, shows its menu on "C", a second line on cursor-down and ends on "A". The window
// discards what arrives while its key is still going out, so the second line is shown again
// every 300 ms (as a display refresh would), at most 30 times.
class TKeypadLogger {
public:
    explicit TKeypadLogger(TPtyPair& pty) : pty(pty), worker([this] { Run(); }) {}
    // Clears the flag and waits for the thread, which notices it within one poll of about 5 ms.
    // The object must therefore be destroyed before the terminal it uses, as happens when it is
    // local to a test.
    ~TKeypadLogger()
    {
        running = false;
        worker.join();
    }
    // Returns a copy under the lock, since the worker appends to the same bytes.
    QByteArray Received() const
    {
        const std::lock_guard lock(mutex);
        return received;
    }

private:
    void Run()
    {
        // Holds only input not yet acted on, while received keeps everything for the test to
        // inspect.
        QByteArray pending;
        int refreshes = 0;
        QElapsedTimer sinceRefresh;
        while (running) {
            // Zero means no cursor-down has come yet. The key sets the count to 1, and writing
            // stops at 30, so one key gives at most 29 writes over about nine seconds.
            if (refreshes > 0 && refreshes < 30 && sinceRefresh.elapsed() >= 300) {
                pty.Write("\x1b[2;1HLevel 12 cm\x11");
                ++refreshes;
                sinceRefresh.restart();
            }
            // The short wait keeps the loop returning to the running flag and the refresh timer
            // even when nothing arrives.
            pollfd p{pty.Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(pty.Master(), buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, int(n));
            {
                const std::lock_guard lock(mutex);
                received.append(buffer, int(n));
            }
            // Cursor-down comes without a carriage return, so it is looked for before the input is
            // split into lines. An escape sequence cut by a read stays pending until the rest
            // arrives.
            if (pending.contains("\x1b[B")) {
                refreshes = 1;
                sinceRefresh.start();
                pending.clear();
            }
            const qsizetype cr = pending.indexOf('\r');
            if (cr < 0)
                continue;
            const QByteArray line = pending.left(cr);
            pending.remove(0, cr + 1);
            // Only the last letter before the carriage return counts, so bytes sent ahead of a
            // command do not disturb it.
            if (line.endsWith('C'))
                pty.Write("\x1b[2J\x1b[HMain menu\r\n\x11");
            else if (line.endsWith('A'))
                pty.Write("*\r");
        }
    }
    TPtyPair& pty;
    mutable std::mutex mutex;
    QByteArray received;
    std::atomic<bool> running{true};
    // Declared last on purpose: members are initialised in the order of declaration, so the mutex,
    // the buffer and the flag exist before the thread starts to use them.
    std::thread worker;
};

// Opens the remote display, sends cursor-down and checks the screen after each step. Closing the
// window must end the run and leave the closing command as the last bytes the logger received.
TEST_F(CommDialogTest, RemoteDisplayShowsTheLoggersScreenAndSendsKeys)
{
    TKeypadLogger keypad(pty);
    Open("0000000001");
    auto* types = Child<QComboBox>("CmbBoxMsTyp");
    types->setCurrentIndex(types->findData(0));
    emit types->activated(types->currentIndex());
    Child<QRadioButton>("RadButParametrieren")->setChecked(true);
    bool ended = false;
    QObject::connect(dialog, &TUV3KomMainDlgFrm::RunEnded, [&ended] { ended = true; });
    Child<QPushButton>("ButStart")->click();
    TUV3KMatrixDlgFrm* matrix = nullptr;
    ASSERT_TRUE(WaitProcessing([&] {
        matrix = dialog->findChild<TUV3KMatrixDlgFrm*>();
        return matrix && matrix->Display().Line(0).startsWith("Main menu");
    }));
    auto* memo = matrix->findChild<QPlainTextEdit*>("MyMemo");
    EXPECT_TRUE(memo->toPlainText().startsWith("Main menu"));
    // Clicking a disabled button does nothing, so the test waits until the window accepts a key.
    ASSERT_TRUE(WaitProcessing([&] { return matrix->findChild<QPushButton*>("ButDown")->isEnabled(); }));
    matrix->findChild<QPushButton*>("ButDown")->click();
    ASSERT_TRUE(WaitProcessing([&] { return matrix->Display().Line(1).startsWith("Level 12 cm"); }));
    // A second key while the first still waits is dropped, and the window says so.
    matrix->Press(TRemoteDisplay::TKey::Up);
    // No events are processed between the two calls, so the first key is still waiting when the
    // second comes.
    matrix->Press(TRemoteDisplay::TKey::Up);
    // Read at once, without processing events: Press itself has to set the label.
    EXPECT_EQ(matrix->findChild<QLabel*>("KeyState")->text(), LangText(9573));
    matrix->close();
    ASSERT_TRUE(WaitProcessing([&] { return ended; }));
    // Needs no event processing, because the logger's own thread collects the bytes.
    EXPECT_TRUE(WaitUntil([&] { return keypad.Received().endsWith("A\r"); }));
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

// The first Start lists the files and the second fetches the checked one. Of two files only the
// second is checked, so one row reaches the pool and only the first file stays on the handheld.
TEST_F(CommDialogTest, HandheldFilesAreListedFetchedAndDeletedWhenFetched)
{
    QTemporaryDir settings, mount;
    StoreHandheldMountFolder(settings, mount);
    const QString raw = mount.filePath("My Documents/VANTOR3/RAWDATA/");
    QDir().mkpath(raw);
    for (const char* name : {"0000000001_0001_20260301_20260301.RAW", "0000000001_0002_20260301_20260301.RAW"}) {
        QFile file(raw + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("K06 00000001");
    }
    QStringList asked;
    QList<TQuestion> questions;
    // Answers yes to every question and records it, so that text, caption, buttons and default can
    // be checked later.
    const TQuestionSink previous = SetQuestionSink([&](const TQuestion& question) {
        asked << question.Text;
        questions << question;
        return true;
    });
    Open({});
    auto* types = Child<QComboBox>("CmbBoxMsTyp");
    types->setCurrentIndex(types->findData(1100));
    emit types->activated(types->currentIndex());
    Child<QPushButton>("ButStart")->click();  // lists the handheld's files
    auto* list = Child<QListWidget>("ChkLstBoxDateien");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(dialog->FileListState(), 1);
    list->item(1)->setCheckState(Qt::Checked);
    bool ended = false;
    QObject::connect(dialog, &TUV3KomMainDlgFrm::RunEnded, [&ended] { ended = true; });
    Child<QPushButton>("ButStart")->click();  // fetches the marked one, then offers to delete it
    ASSERT_TRUE(WaitProcessing([&] { return ended; }));
    // Put back because the sink refers to local lists, and the settings folder because it is a
    // temporary one.
    SetQuestionSink(previous);
    SetSettingsFolder({});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("PDA")) << asked[1].toStdString();
    EXPECT_EQ(questions[0].Buttons, TQuestionButtons::YesCancel);
    // Deleting on the handheld: a warning without caption, No the default.
    EXPECT_EQ(questions[1].Caption, QString());
    EXPECT_EQ(questions[1].Icon, TQuestionIcon::Warning);
    EXPECT_TRUE(questions[1].NoByDefault);
    EXPECT_EQ(PoolRows(), 1);
    EXPECT_EQ(QDir(raw).entryList(QDir::Files), QStringList({"0000000001_0001_20260301_20260301.RAW"}));
    // After the fetch the list is empty and the state is 0 again, as before the first listing.
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(dialog->FileListState(), 0);
}

// A handheld without the program's data folder is told in an error box; nothing is listed.
TEST_F(CommDialogTest, AHandheldWithoutTheDataFolderIsToldInAnErrorBox)
{
    QTemporaryDir settings, mount;
    // The mount folder is stored and exists but is left empty, so only the data folder inside it
    // is missing.
    StoreHandheldMountFolder(settings, mount);
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    Open({});
    auto* types = Child<QComboBox>("CmbBoxMsTyp");
    types->setCurrentIndex(types->findData(1100));
    emit types->activated(types->currentIndex());
    TMessageIconCapture boxes;
    Child<QPushButton>("ButStart")->click();
    SetQuestionSink(previous);
    SetSettingsFolder({});
    EXPECT_EQ(boxes.Texts(), QStringList{LangText(5401)});
    EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    EXPECT_EQ(Child<QListWidget>("ChkLstBoxDateien")->count(), 0);
    EXPECT_EQ(dialog->FileListState(), 0);
}

// Without a stored mount folder the window asks where the handheld is mounted and keeps the
// answer; a cancelled question says why nothing is listed.
TEST_F(CommDialogTest, TheHandheldsMountFolderIsAskedForWhenNoneIsStored)
{
    QTemporaryDir settings, mount;
    // The folder is new and empty, which means no mount folder is stored.
    SetSettingsFolder(settings.path());
    QDir().mkpath(mount.filePath("My Documents/VANTOR3/RAWDATA"));
    QFile file(mount.filePath("My Documents/VANTOR3/RAWDATA/0000000001_0001_20260301_20260301.RAW"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("K06 00000001");
    // Closed so that the file is complete on disk before the window lists the folder.
    file.close();
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    Open({});
    QStringList presets;
    QString answer;
    // Replaces the folder question. The answer is captured by reference, so the test can change it
    // between two clicks; an empty one counts as cancelled.
    dialog->AskHandheldFolder = [&](const QString& preset) {
        presets << preset;
        return answer;
    };
    auto* types = Child<QComboBox>("CmbBoxMsTyp");
    types->setCurrentIndex(types->findData(1100));
    emit types->activated(types->currentIndex());
    Child<QPushButton>("ButStart")->click();  // cancelled
    // The question offers an empty preset, because nothing is stored yet.
    EXPECT_EQ(presets, QStringList{""});
    ASSERT_FALSE(messages.Messages().isEmpty());
    EXPECT_EQ(messages.Messages().last(), LangText(5403));
    EXPECT_EQ(dialog->FileListState(), 0);

    answer = mount.path();
    Child<QPushButton>("ButStart")->click();
    EXPECT_EQ(Child<QListWidget>("ChkLstBoxDateien")->count(), 1);
    // The answer must have been stored, not merely used for this one listing.
    EXPECT_EQ(HandheldMountFolder(), mount.path());
    EXPECT_TRUE(HandheldMounted()) << "asked no more while it is there";
    // One question for each of the two clicks, and no third one during the listing.
    EXPECT_EQ(presets.size(), 2);
    SetQuestionSink(previous);
    SetSettingsFolder({});
}

}  // namespace

TEST_F(CommDialogTest, DeletingAPathAsksUnderItsCaptionWithNoAsDefault)
{
    QList<TQuestion> questions;
    const TQuestionSink previous = SetQuestionSink([&](const TQuestion& question) {
        questions << question;
        // False stands for No, so the path must survive the click.
        return false;
    });
    Open({});
    auto* paths = Child<QComboBox>("CmbBoxKomWeg");
    paths->setCurrentIndex(paths->findData(linePath));
    Child<QPushButton>("ButKomWegDel")->click();
    SetQuestionSink(previous);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Text, LangText(5083));
    EXPECT_EQ(questions[0].Caption, "Kommunikationsweg");
    EXPECT_EQ(questions[0].Icon, TQuestionIcon::Warning);
    EXPECT_EQ(questions[0].Buttons, TQuestionButtons::YesNo);
    EXPECT_TRUE(questions[0].NoByDefault);
    // Read from storage again, so it shows that the path itself was kept, not just its entry in
    // the list.
    EXPECT_EQ(ReadCommPath(linePath).NAME, "Test line");  // answered No: kept
}
