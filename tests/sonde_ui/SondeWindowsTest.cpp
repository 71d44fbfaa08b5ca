/*
 * Drives the sonde overview and the terminal window with Qt events while a simulated sonde, or the
 * test itself, answers at the far end of a pseudo-terminal. The overview tests fill the simulated
 * sonde first, start it, then build the form and turn the event loop until the form's own state
 * says the work has ended. The terminal tests start no simulated sonde: they write to the pty what
 * a sonde would send and read back what the window sends. Options and language are process-wide,
 * so the fixture sets them before each test and puts them back afterwards. The last test checks
 * the emulator's key texts without a window.
 */
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "sonde/ui/EmulVT.h"
#include "sonde/ui/QuorvaneSondeForm.h"
#include "sonde/ui/SondeTerminalForm.h"
#include "sonde/ui/SondeWindows.h"
#include "shell/ui/V3OptionsForm.h"
#include "sonde/ui/SondesOverviewForm.h"
#include "tests/sonde_link/SondeFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <thread>

namespace {

// Runs the event loop until the condition holds, at most a generous time.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    // The condition is tested before the clock and once more on return, so it also counts when it
    // comes true in the very last round.
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

}  // namespace

// Points the process-wide options at one test port and a temporary folder, so that a scan and its
// downloads touch nothing else.
class SondeWindowsTest : public SondeFixture {
protected:
    void SetUp() override
    {
        SondeFixture::SetUp();
        // Copied before the first change below, as TearDown writes this copy back whole.
        saved = ProgramOptions;
        SetProgramDir(home.path());
        language = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        ProgramOptions.ScanMode = 1;
        // The scan string holds just the fixture's port number, and the baud scan stays off, so a
        // scan has one port to try.
        ProgramOptions.ScanString = QString::number(SondeTestPort);
        ProgramOptions.SondeBaudrateScan = false;
        // The slash at the end matters: file names are appended to this path without a separator.
        ProgramOptions.LogFilePath = home.path() + "/out/";
        QDir().mkpath(ProgramOptions.LogFilePath);
    }
    void TearDown() override
    {
        ProgramOptions = saved;
        SetLanguageOffset(language);
        SondeFixture::TearDown();
    }
    // Deleted with the fixture object, thus only after TearDown has run.
    QTemporaryDir home;
    TProgramOptions saved;
    int language = 0;
};

// Follows one pass through the overview: scan, list, check a file, download it. The port has to be
// free after the scan and again after the download.
TEST_F(SondeWindowsTest, OverviewFindsTheSondeAndDownloadsTheCheckedFile)
{
    TSimLogFile file;
    file.Id = 3;
    file.Name = "Harbour";
    file.Parameters = {TSimLogParameter{}};
    file.Records = {TSimulatedSonde::DataRecord(1262347200, {{0, 1.5f}})};
    // Has no records, unlike the file above, so only one of the two may appear in the list.
    TSimLogFile empty;
    empty.Id = 4;
    empty.Name = "Empty";
    sonde.LogFiles = {file, empty};
    sonde.Start();

    TQuorvaneSondesOverviewForm form;
    form.show();
    auto* sondes = form.findChild<QTreeWidget*>("SondesListView");
    auto* logFiles = form.findChild<QTreeWidget*>("LogFilesListView");
    ASSERT_TRUE(sondes && logFiles);
    // All three are needed: the scan has ended, its row is in the list, and the rescan button is
    // usable again. Checking the scan alone could pass at a moment when the list is not filled
    // yet.
    ASSERT_TRUE(WaitFor([&] { return !form.Scanning() && sondes->topLevelItemCount() == 1 && form.findChild<QAbstractButton*>("RescanButton")->isEnabled(); }));
    EXPECT_EQ(sondes->topLevelItem(0)->text(0), "COM5");
    EXPECT_EQ(sondes->topLevelItem(0)->text(1), "Fathomer / 0123   [19200]");
    ASSERT_EQ(logFiles->topLevelItemCount(), 1) << "a log file without scans gets no row";
    EXPECT_EQ(logFiles->topLevelItem(0)->text(1), "Harbour");
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);

    logFiles->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form.findChild<QAbstractButton*>("DownloadButton")->click();
    // The results are written while the event loop runs, so nothing below may be read before the
    // download has ended.
    ASSERT_TRUE(WaitFor([&] { return !form.Downloading(); }));
    EXPECT_EQ(logFiles->topLevelItem(0)->text(2), "Download complete");
    // The name joins the log file's name with the type and number shown in the sonde's row:
    // Harbour, Fathomer and 0123.
    EXPECT_TRUE(QFile::exists(ProgramOptions.LogFilePath + "Harbour [Fathomer - 0123].txt"));
    // The delete check box was left alone, so the sonde must not have been told to delete
    // anything.
    EXPECT_TRUE(sonde.DeletedIds().isEmpty());
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
}

// The overview leaves the sonde windows it opens usable, a press anywhere on a log-file row
// checks it, and Operate Sonde connects as the scan found the sonde.
TEST_F(SondeWindowsTest, OverviewRowsCheckByPressAndOperateSondeOpensTheScannedSonde)
{
    TSimLogFile file;
    file.Name = "Harbour";
    file.Parameters = {TSimLogParameter{}};
    file.Records = {TSimulatedSonde::DataRecord(1262347200, {{0, 1.5f}})};
    sonde.LogFiles = {file};
    sonde.Start();
    RegisterSondeWindows();
    Qt::WindowModality modality = Qt::NonModal;
    // Queued before the window is opened, because opening a modal window blocks in its own event
    // loop. The timer fires inside that loop, notes the modality and closes the window; without it
    // the call below would not return.
    QTimer::singleShot(0, [&modality] {
        modality = QApplication::activeModalWidget()->windowModality();
        QApplication::activeModalWidget()->close();
    });
    // A visible, active window for the overview to be modal to.
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    OpenShellWindow(TShellWindow::SondesOverview, {});
    EXPECT_EQ(modality, Qt::WindowModal) << "modal to its owner, not to the sonde windows it opens";

    // A second overview, shown directly and not modally, so the test can go on working with it.
    TQuorvaneSondesOverviewForm form;
    form.show();
    auto* sondes = form.findChild<QTreeWidget*>("SondesListView");
    auto* logFiles = form.findChild<QTreeWidget*>("LogFilesListView");
    ASSERT_TRUE(WaitFor([&] { return !form.Scanning() && logFiles->topLevelItemCount() == 1; }));
    // The pointer holds as long as the list is not filled again; no rescan is started after this.
    QTreeWidgetItem* row = logFiles->topLevelItem(0);
    const auto press = [logFiles, row] {
        // The rectangle spans all columns of the row, so its centre is away from the check box. It
        // is in viewport coordinates, and the events go to the viewport too, as that is where an
        // item view takes its mouse input.
        const QPoint at = logFiles->visualItemRect(row).center();
        QMouseEvent event(QEvent::MouseButtonPress, at, logFiles->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(logFiles->viewport(), &event);
        // The held buttons are empty here, since a release reports the state after the button has
        // gone up.
        QMouseEvent release(QEvent::MouseButtonRelease, at, logFiles->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(logFiles->viewport(), &release);
    };
    press();
    EXPECT_EQ(row->checkState(0), Qt::Checked) << "pressed on its name";
    press();
    EXPECT_EQ(row->checkState(0), Qt::Unchecked);

    // Finds the sonde window opened last by marking each one it returns: a window with the
    // property set is skipped, so a second call cannot hand out the first window again.
    const auto opened = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* sondeWindow = qobject_cast<TQuorvaneSondeForm*>(window); sondeWindow && !sondeWindow->property("seen").toBool()) {
                sondeWindow->setProperty("seen", true);
                return sondeWindow;
            }
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<TQuorvaneSondeForm*>(nullptr);
    };
    form.findChild<QAbstractButton*>("OperateSondeButton")->click();
    TQuorvaneSondeForm* operated = opened();
    ASSERT_TRUE(operated);
    // Copied out, as the window is deleted before the values are compared.
    const TSondeWindowInputs scanned = operated->State().Inputs;
    delete operated;
    EXPECT_EQ(scanned.Port, SondeTestPort);
    // The rate comes from the scan, which showed 19200 in the sonde's row, so the window need not
    // search for it.
    EXPECT_EQ(scanned.BaudRate, "19200");
    EXPECT_FALSE(scanned.BaudScan);
    EXPECT_EQ(scanned.Workspace, 1);
    // The signal is emitted directly instead of imitating a double click. This way of opening
    // passes on the port alone, in contrast to the button above.
    emit sondes->itemDoubleClicked(sondes->topLevelItem(0), 0);
    TQuorvaneSondeForm* doubleClicked = opened();
    ASSERT_TRUE(doubleClicked);
    const TSondeWindowInputs own = doubleClicked->State().Inputs;
    delete doubleClicked;
    EXPECT_EQ(own.Port, SondeTestPort);
    EXPECT_TRUE(own.BaudRate.isEmpty()) << "the window's own defaults";
    EXPECT_EQ(own.Workspace, 0);
}

// Uses a sonde that does not answer, so the form can be tried without any scan result.
TEST_F(SondeWindowsTest, OverviewControlsAreNamedAndDebugModeToggles)
{
    sonde.Silent = true;
    sonde.Start();
    // Handed over by address and therefore declared before the form: locals are destroyed in
    // reverse order, so the clock outlives its user.
    const TFastLinkClock fast(50);
    InstallLinkClock(&fast);
    TQuorvaneSondesOverviewForm form;
    for (const char* name : {"DownloadButton", "OperateSondeButton", "RescanButton", "TerminalModeButton", "AbortScanButton",
                             "EditButton"})
        EXPECT_NE(form.findChild<QAbstractButton*>(name), nullptr) << name;
    EXPECT_NE(form.findChild<QCheckBox*>("DeleteCheckBox"), nullptr);
    form.ToggleCommDebugMode();
    EXPECT_EQ(form.windowTitle(), "Communication Debugging ON");
    // The second call also leaves the debug mode off for the tests that follow.
    form.ToggleCommDebugMode();
    EXPECT_EQ(form.windowTitle(), "Communication Debugging OFF");
    // SetUp chose English, so one press has to lead to French. The event is sent straight to the
    // form and needs no keyboard focus.
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(&form, &f3);
    EXPECT_EQ(LanguageOffset(), FrenchOffset);
    // The button existed before the switch, so this shows that finished controls get their new
    // text too.
    EXPECT_EQ(form.findChild<QAbstractButton*>("DownloadButton")->text(), "Télécharger les fichiers sélectionnés");
    form.ScanPorts();
    // No events are handled between start and abort, so the abort meets the scan at its very
    // beginning.
    form.AbortScan();
    ASSERT_TRUE(WaitFor([&] { return !form.Scanning(); }));
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree) << "an aborted scan releases the port";
}

TEST_F(SondeWindowsTest, OverviewOpensTheOptionsOnTheSondeSheetAndShowsTheSplashAsInfo)
{
    sonde.Silent = true;
    sonde.Start();
    const TFastLinkClock fast(50);
    InstallLinkClock(&fast);
    TQuorvaneSondesOverviewForm form;
    RegisterOptionsDialog();
    QString sheet;
    // Runs inside the dialog's own event loop, as the trigger below blocks until the dialog is
    // closed. If no dialog comes up, the sheet name stays empty and the comparison fails.
    QTimer::singleShot(0, [&sheet] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            sheet = dialog->findChild<QTabWidget*>("PageControl1")->currentWidget()->objectName();
            dialog->findChild<QPushButton*>("CancelButton")->click();
        }
    });
    QAction* options = form.findChild<QAction*>("Options1");
    EXPECT_EQ(options->shortcut(), QKeySequence(Qt::Key_F2));
    options->trigger();
    // Replaces the registered opener with an empty one, so the dialog is not left registered for
    // later tests.
    RegisterShellWindow(TShellWindow::OptionsDialog, {});
    EXPECT_EQ(sheet, "FathomerTabSheet");

    form.findChild<QAction*>("Info1")->trigger();
    QWidget* splash = nullptr;
    // The action returns no window, so the splash is looked up by its object name.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "SplashForm" && widget->isVisible())
            splash = widget;
    ASSERT_TRUE(splash);
    // Searches afresh each time and does not use the pointer found above, which may be dangling
    // once the splash has closed.
    ASSERT_TRUE(WaitFor([] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "SplashForm" && widget->isVisible())
                return false;
        return true;
    }, 10000)) << "the splash closes itself";
    EXPECT_NE(form.findChild<QAction*>("Index1"), nullptr);
    EXPECT_EQ(form.property("helpContext").toInt(), 30500);
}

// A sonde in its TTY mode: it sends a menu, asks where the cursor is and keeps what it is sent.
TEST_F(SondeWindowsTest, TerminalAnswersTheCursorQueryAndShowsTheMenu)
{
    // The second argument is not a number; the window must start all the same.
    TQuorvaneTerminalForm form(SondeTestPort, "abc");
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.Running(); }));
    EXPECT_EQ(form.findChild<QLabel*>("StatusLabel")->text(), "Waiting for sonde startup communication...");
    // Takes out what the window sent on opening, so that later reads hold only the answers asked
    // for.
    pty.Read(200);
    // The menu's last sequence is shown one tick late, with the rest of the next read.
    pty.Write("\x1b[2J\x1b[4;11HMain Menu\x1b[4;11H");
    // The sequence counts from one and the screen from zero: row 4, column 11 is Line(3), Txt[10].
    ASSERT_TRUE(WaitFor([&] { return form.Emulator()->Screen().Line(3).Txt[10] == 'M'; }));
    EXPECT_EQ(QByteArray(form.Emulator()->Screen().Line(3).Txt.data() + 10, 9), "Main Menu");
    // After the nine letters the cursor stands at column 19; it is back at 10 only when the last
    // sequence has been handled. Asking earlier would get the wrong place.
    ASSERT_TRUE(WaitFor([&] { return form.Emulator()->Screen().Col == 10; }));
    pty.Write("\x1b[6n");
    QByteArray answer;
    // Collects the answer piece by piece up to the R that ends it. A timeout needs no check here,
    // as the comparison below would then fail.
    WaitFor([&] {
        answer += pty.Read(1);
        return answer.contains('R');
    });
    // The report carries the emulator's own numbers counted from zero, 3 and 10, for a cursor that
    // was placed with 4;11.
    EXPECT_EQ(answer, "\x1b[3;10R");

    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(form.Emulator(), &up);
    EXPECT_EQ(pty.Read(20000, "\x1b[A"), "\x1b[A");

    // The sonde's echo of one key, still unread when the next key goes out, is shown all the same.
    pty.Write("\x1b[6;1HEcho");
    // Not WaitFor, which turns the event loop: the terminal could then read the echo before the
    // key is sent, and the case would not arise.
    ASSERT_TRUE(WaitUntil([&] { return pty.SlaveInputWaiting(); }, 5000));
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(form.Emulator(), &x);
    EXPECT_EQ(pty.Read(20000, "x"), "x");
    EXPECT_TRUE(WaitFor([&] { return QByteArray(form.Emulator()->Screen().Line(5).Txt.data(), 4) == "Echo"; }, 5000));
    form.ExitTtyMode();
    QByteArray sent;
    WaitFor([&] {
        sent += pty.Read(1);
        return sent.contains('Q');
    });
    EXPECT_EQ(sent, " Q") << "a blank, then Q for the sonde's menu";
    form.close();
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
}

// The terminal's line runs with XON/XOFF; a file whose blocks hold the bytes 0x11 and 0x13 still
// comes whole, as the transfer pauses the flow control, and the line has it again afterwards.
TEST_F(SondeWindowsTest, TerminalDownloadsAFileHoldingFlowControlBytes)
{
    // Two of three bytes are flow control characters. The third runs through the low byte of i (2,
    // 5, 8 and so on) and over 3000 steps takes every byte value.
    QByteArray data;
    for (int i = 0; i < 3000; ++i)
        data += i % 3 == 0 ? char(0x11) : i % 3 == 1 ? char(0x13) : char(i);
    TQuorvaneTerminalForm form(SondeTestPort, "19200");
    form.show();
    ASSERT_TRUE(WaitFor([&] { return form.Running(); }));
    pty.Read(200);
    std::atomic<bool> sent{false};
    // The sending side needs a thread of its own, as the receiving window works only while this
    // thread turns the event loop.
    std::thread sender([&] { sent = SendAsSonde(data, 20000); });
    QTemporaryDir dir;
    const QString target = dir.path() + "/received.bin";
    form.TransferFile(target, 'R');
    auto* download = form.findChild<QAction*>("FileDownloadMenuItem");
    // The menu item is disabled during a transfer, so its coming back marks the end, whether the
    // transfer succeeded or not.
    const bool ended = WaitFor([&] { return download->isEnabled(); }, 40000);
    // Joined before the first assertion that can leave the test: destroying a thread that is still
    // joinable ends the whole process.
    sender.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(sent);
    QFile in(target);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), data);
    termios line{};
    // Line settings belong to the device and not to a descriptor, so a second one shows what the
    // window has set. The window must still be open for this. O_NOCTTY keeps the line from
    // becoming the process's controlling terminal.
    const int fd = ::open(pty.SlavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(::tcgetattr(fd, &line), 0);
    ::close(fd);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF)) << "XON/XOFF again after the transfer";
    form.close();
}

// A fixed border with the system menu and a minimise button: neither resized nor maximised.
TEST_F(SondeWindowsTest, TerminalWindowHasAFixedBorder)
{
    TQuorvaneTerminalForm form(SondeTestPort, "19200");
    // Equal minimum and maximum sizes are what keeps the window from being resized.
    EXPECT_EQ(form.minimumSize(), QSize(684, 405));
    EXPECT_EQ(form.maximumSize(), QSize(684, 405));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// An empty text can mean two things, and the optional last argument tells them apart: the key is
// taken but sends nothing, or the map does not know it.
TEST(EmulVT, FunctionKeyMaps)
{
    bool found = false;
    EXPECT_EQ(FunctionKeyText(1, 0x49, 0, true, &found), "\x1b[5~");
    EXPECT_EQ(FunctionKeyText(0, 0x3B, 4, false), "\x1b[k");
    EXPECT_EQ(FunctionKeyText(2, 0x44, 0, false, &found), "");
    EXPECT_TRUE(found) << "map 2 takes F10 and sends nothing";
    EXPECT_EQ(FunctionKeyText(1, 0x47, 0, true, &found), "");
    // The flag was true from the call before, so this also shows that the function clears it.
    EXPECT_FALSE(found);
    EXPECT_EQ(FunctionKeyText(7, 0x3B, 0, false), "\x1bOP") << "other maps use map 1";
}
