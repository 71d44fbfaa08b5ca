// The main menu built offscreen: items of later subsystems are disabled until their window is
// registered, node-dependent items follow the selection, rights are checked, the Telmara item is
// French only, the sonde port items match whole port names, and F3 cycles the language.

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "core/base/ProgramState.h"
#include "shell/ExampleWorkspace.h"
#include "shell/ProgramLanguage.h"
#include "shell/ShellState.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/MainMenu.h"
#include "shell/ui/StationTreePanel.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

// Stands in for an evaluation window: Arrange finds the windows it places by their class.
class TCorrelGraphForm : public QWidget {
    Q_OBJECT
};

namespace {

// Each test builds its own tree, window and menu, but the selection, rights, port list, language
// and workspace paths are program-wide variables. TearDown puts those back. Window registrations
// and further options are outside its reach, so a test that changes them undoes this at its own
// end.
class MainMenuTest : public ::testing::Test {
protected:
    // Declared before the window because members are destroyed in reverse order: the window goes
    // first and takes with it the panel that was given this tree.
    TStationTree tree;
    QMainWindow window;
    TStationTreePanel* panel = nullptr;
    TMainMenu* menu = nullptr;
    TMessageCapture messages;
    // Tells TearDown whether a workspace path was entered, so that tests without a workspace leave
    // the path table and the current number alone.
    bool usesExampleWorkspace = false;

    void SetUp() override
    {
        // The ports are set before the menu is built, because the port test reads its items
        // without first sending aboutToShow. COM1 is a prefix of COM12, so a match on part of a
        // name would be noticed.
        ComPortList = {"COM1", "COM12"};
        ProgramOptions.ScanMode = 0;
        panel = new TStationTreePanel(tree, &window);
        // From here on the window owns the panel and deletes it, so the raw pointer needs no
        // delete.
        window.setCentralWidget(panel);
        menu = new TMainMenu(window, *panel);
    }
    void TearDown() override
    {
        if (usesExampleWorkspace) {
            WorkspacePaths[ExampleWorkspaceNumber].clear();
            CurrentWorkspace = 0;
        }
        ComPortList.clear();
        // The node belongs to the tree of this test, which is destroyed right after TearDown;
        // without this line the next test would start with a dangling selection.
        SelectedNode = nullptr;
        CurrentRights = TAccessRights();
        SetLanguageOffset(GermanOffset);
    }
    // The example workspace made in dir is the current workspace until the test ends.
    void UseExampleWorkspace(const QTemporaryDir& dir)
    {
        // Set before the assertion, because a failing ASSERT leaves the function at once and
        // TearDown must still clean up.
        usesExampleWorkspace = true;
        ASSERT_TRUE(CreateExampleWorkspace(dir.path(), EncodeDate(2024, 5, 1)));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir.path());
        CurrentWorkspace = ExampleWorkspaceNumber;
    }
    // Searches by object name through all levels below the window, so items of submenus are found
    // too. An unknown name gives nullptr.
    QAction* Item(const char* name) { return window.findChild<QAction*>(name); }
    // A submenu shows its visibility and enabled state in its parent through menuAction(), which
    // is why the tests ask that action and not the menu itself.
    QMenu* Menu(const char* name) { return window.findChild<QMenu*>(name); }
    // Evaluation windows shown a step apart, as the user opened them.
    static std::vector<std::unique_ptr<TCorrelGraphForm>> ShowWindows(int count)
    {
        // The forms have no parent, so the returned vector owns them: they stay open until the
        // test lets go of it.
        std::vector<std::unique_ptr<TCorrelGraphForm>> forms;
        for (int i = 0; i < count; ++i) {
            forms.push_back(std::make_unique<TCorrelGraphForm>());
            // The left edges are at 40, 70 and 100 with a width of 300, so the windows overlap
            // until they are arranged.
            forms.back()->setGeometry(40 + 30 * i, 40, 300, 200);
            forms.back()->show();
        }
        return forms;
    }
    // The frames of the windows against the places Arrange gives them, both top to bottom, left to right.
    static bool FramesInPlaces(const std::vector<std::unique_ptr<TCorrelGraphForm>>& forms)
    {
        QList<QRect> places =
            ArrangedWindowPlaces(int(forms.size()), QGuiApplication::primaryScreen()->availableGeometry());
        QList<QRect> frames;
        // frameGeometry() includes the title bar and borders, geometry() does not; the places are
        // meant for the whole frame.
        for (const auto& form : forms)
            frames << form->frameGeometry();
        // Compares y first and x only for equal y, so a place at (500, 0) comes before one at (0,
        // 400). Sorting both lists this way makes it irrelevant which window took which place,
        // while position and size must still match exactly.
        auto byPlace = [](const QRect& a, const QRect& b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); };
        std::sort(frames.begin(), frames.end(), byPlace);
        std::sort(places.begin(), places.end(), byPlace);
        return frames == places;
    }
};

}  // namespace

TEST_F(MainMenuTest, WindowItemsAreEnabledOnceTheirWindowIsRegistered)
{
    EXPECT_TRUE(Item("NeuerArbeitsbereichMenuItem")->isEnabled());
    EXPECT_FALSE(Item("JobManagerMenuItem")->isEnabled());
    EXPECT_FALSE(Item("MultiImportMenuItem")->isEnabled());

    TShellWindowRequest seen;
    int opened = 0;
    // Counts the calls, so that the test can tell a window request that was passed on from one
    // that was refused.
    auto opener = [&](const TShellWindowRequest& request) {
        seen = request;
        ++opened;
        return true;
    };
    RegisterShellWindow(TShellWindow::JobManager, opener);
    RegisterShellWindow(TShellWindow::MultiImport, opener);
    RegisterShellWindow(TShellWindow::ScriptEditor, opener);
    // Qt sends this signal just before a menu opens. No menu is opened here, so the tests emit it
    // by hand and look at the item states afterwards.
    emit Menu("KommunikationMenu")->aboutToShow();
    EXPECT_TRUE(Item("JobManagerMenuItem")->isEnabled());
    Item("JobManagerMenuItem")->trigger();
    EXPECT_EQ(opened, 1);

    // The script editor needs a selected node.
    emit Menu("ScriptMenuItem")->aboutToShow();
    EXPECT_FALSE(Item("ScriptEditorMenuItem")->isEnabled());

    // Multiple import needs a selected node and the import right.
    SelectedNode = tree.AddChild(nullptr, QStringLiteral("Workspace"));
    emit Menu("ExtrasMenu")->aboutToShow();
    // Clears the import bit alone and leaves the other rights set. It happens after the menu was
    // refreshed, so the item is still enabled and trigger() reaches the rights check; a disabled
    // QAction would ignore the call and no message would appear.
    CurrentRights = TAccessRights::FromValue(AllRights & ~RightImportBit);
    Item("MultiImportMenuItem")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(messages.Messages(), QStringList({LangText(629)}));
    // Default-constructed rights include importing, so the same item now opens the window and the
    // count goes from 1 to 2.
    CurrentRights = TAccessRights();
    Item("MultiImportMenuItem")->trigger();
    EXPECT_EQ(opened, 2);

    // An empty opener withdraws the registration. It is kept outside the fixture, so a leftover
    // one would enable items that a later test expects to be disabled.
    for (TShellWindow window : {TShellWindow::JobManager, TShellWindow::MultiImport, TShellWindow::ScriptEditor})
        RegisterShellWindow(window, {});
}

TEST_F(MainMenuTest, SondeMenusSitInTheCommunicationMenuAndFollowTheirSetting)
{
    QMenu* communication = Menu("KommunikationMenu");
    // The first associated object of an action is the menu it was first added to. value(0) gives
    // nullptr for an action that sits nowhere, so the comparison fails instead of reading past the
    // list.
    EXPECT_EQ(Menu("TestSondeMenuItem")->menuAction()->associatedObjects().value(0), communication);
    EXPECT_EQ(Item("OperateDeltairMenuItem")->associatedObjects().value(0), communication);
    // Takes the item directly before the test sonde submenu, by position, since a separator has no
    // name to look up here. The submenu must not be the first item, because at() does not accept
    // -1.
    const auto separatorBeforeSondes = [&] {
        const QList<QAction*> items = communication->actions();
        return items.at(items.indexOf(Menu("TestSondeMenuItem")->menuAction()) - 1);
    };
    ASSERT_TRUE(separatorBeforeSondes()->isSeparator());

    const struct {
        bool sondes, deltair;
    } cases[] = {{true, false}, {false, false}, {false, true}};
    // The two settings act independently on their own items, while the separator depends on both:
    // with {false, false} it has to disappear, as it would otherwise separate nothing.
    for (const auto& c : cases) {
        ProgramOptions.QUORVANE_Support = c.sondes;
        DeltairProgramPresent = c.deltair;
        emit communication->aboutToShow();
        EXPECT_EQ(Menu("TestSondeMenuItem")->menuAction()->isVisible(), c.sondes) << c.sondes << c.deltair;
        EXPECT_EQ(Item("OperateDeltairMenuItem")->isVisible(), c.deltair) << c.sondes << c.deltair;
        EXPECT_EQ(separatorBeforeSondes()->isVisible(), c.sondes || c.deltair) << c.sondes << c.deltair;
    }
    // TearDown does not touch these two settings, so the test puts them back for the tests that
    // follow.
    ProgramOptions.QUORVANE_Support = true;
    DeltairProgramPresent = false;
}

TEST_F(MainMenuTest, EvaluationAndExchangeItemsOfTheExtrasMenuWaitForASelectedNode)
{
    // All windows concerned are registered first, which leaves the selected node as the one
    // condition that changes between the two rounds below.
    for (TShellWindow window : {TShellWindow::Isolines, TShellWindow::MultiImport, TShellWindow::MultiColumnImport,
                                TShellWindow::MultiColumnExport, TShellWindow::AutoPollingJobs})
        RegisterShellWindow(window, [](const TShellWindowRequest&) { return true; });
    const char* const extrasItems[] = {"IsolinienMenuItem", "DatenreportMenuItem", "MultiImportMenuItem",
                                       "MultiImp1", "MultiColumExportMenuItem"};
    QMenu* extras = Menu("ExtrasMenu");
    for (const char* name : extrasItems)
        EXPECT_EQ(Item(name)->associatedObjects().value(0), extras) << name;
    EXPECT_EQ(Menu("MultipleExportMenuItem")->menuAction()->associatedObjects().value(0), extras);

    for (const bool selected : {false, true}) {
        // The unselected round comes first. A node added under nullptr is a top-level node, and
        // the tree of the fixture keeps it.
        SelectedNode = selected ? tree.AddChild(nullptr, QStringLiteral("Workspace")) : nullptr;
        emit extras->aboutToShow();
        for (const char* name : extrasItems)
            EXPECT_EQ(Item(name)->isEnabled(), selected) << name;
        EXPECT_EQ(Menu("MultipleExportMenuItem")->menuAction()->isEnabled(), selected);
        // Checked apart from the list above, because only its state is of interest and not the
        // menu it sits in; the signal of the Extras menu refreshes it as well.
        EXPECT_EQ(Item("AutomZyklischerAbruf")->isEnabled(), selected);
    }
    for (TShellWindow window : {TShellWindow::Isolines, TShellWindow::MultiImport, TShellWindow::MultiColumnImport,
                                TShellWindow::MultiColumnExport, TShellWindow::AutoPollingJobs})
        RegisterShellWindow(window, {});
}

TEST_F(MainMenuTest, TelmaraImportIsFrenchOnly)
{
    emit Menu("File1")->aboutToShow();
    EXPECT_FALSE(Item("ImportTelmaraXMLMenuItem")->isVisible());
    // The signal is sent again after the change of language, since the item is judged as it would
    // look the next time the menu opens. TearDown returns to German.
    SetLanguageOffset(FrenchOffset);
    emit Menu("File1")->aboutToShow();
    EXPECT_TRUE(Item("ImportTelmaraXMLMenuItem")->isVisible());
    EXPECT_FALSE(Item("ImportTelmaraXMLMenuItem")->isEnabled());  // no node selected
}

TEST_F(MainMenuTest, SondePortItemsMatchWholePortNames)
{
    // The submenu can hold hidden items besides those for the ports present, so the visible ones
    // are picked out before their texts are compared.
    const QList<QAction*> operate = Menu("OperateSondeMenuItem")->actions();
    QStringList shown;
    for (QAction* item : operate)
        if (item->isVisible())
            shown << item->text();
    EXPECT_EQ(shown, QStringList({"COM1", "COM12"}));

    // Without the sonde windows no port item can open one.
    emit Menu("OperateSondeMenuItem")->aboutToShow();
    EXPECT_FALSE(operate[0]->isEnabled());
    for (TShellWindow window : {TShellWindow::SondeWindow, TShellWindow::SondeTerminal})
        RegisterShellWindow(window, [](const TShellWindowRequest&) { return true; });

    // An open sonde window on COM12 does not mark COM1 as in use.
    QWidget sondeWindow;
    // A plain widget that is never shown counts as an open sonde window once it has this property;
    // its value is the port number, 12 for COM12.
    sondeWindow.setProperty("sondePort", 12);
    emit Menu("OperateSondeMenuItem")->aboutToShow();
    EXPECT_TRUE(operate[0]->isEnabled());

    // Now COM1 is the occupied port. The check uses the terminal submenu, so a port in use is
    // blocked there too; both window kinds are registered, so a missing registration cannot be the
    // cause.
    sondeWindow.setProperty("sondePort", 1);
    emit Menu("TerminalModeMenuItem")->aboutToShow();
    EXPECT_FALSE(Menu("TerminalModeMenuItem")->actions()[0]->isEnabled());
    for (TShellWindow window : {TShellWindow::SondeWindow, TShellWindow::SondeTerminal})
        RegisterShellWindow(window, {});
}

TEST_F(MainMenuTest, F3CyclesTheLanguageAndTranslatesTheMenus)
{
    QAction* key = Item("CycleLanguageKey");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->shortcut(), QKeySequence(Qt::Key_F3));
    // The action is triggered directly, which needs no keyboard focus; that it belongs to F3 was
    // checked on its own just above.
    key->trigger();
    EXPECT_EQ(LanguageOffset(), EnglishOffset);
    // The cycle is German, English, French, Spanish and back to German. One step is done, so three
    // more close the circle.
    for (int i = 0; i < 3; ++i)
        key->trigger();
    EXPECT_EQ(LanguageOffset(), GermanOffset);
    EXPECT_EQ(Menu("File1")->title(), LangMenuText(65));
    EXPECT_EQ(TMainMenu::GraphWindowCount(), 0);
}

TEST_F(MainMenuTest, F3SwitchesQtsOwnTextsToo)
{
    QAction* key = Item("CycleLanguageKey");
    key->trigger();  // English
    key->trigger();  // French
    // This text comes from Qt's own translations and not from the program's language table.
    // Checking French and later German shows that a loaded translation is also replaced again.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    key->trigger();  // Spanish
    key->trigger();  // German
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    SetProgramLanguage(GermanOffset);
}

TEST_F(MainMenuTest, WebServerAndAliveCheckAreShownOnlyWithTheServerOnAndWatchedPeers)
{
    int peers = 0;
    // Captures the counter by reference, so each case changes the answer by assigning peers,
    // without installing a new function.
    menu->AlivePeerCount = [&peers] { return peers; };
    const struct {
        bool webServer;
        int peers;
    } cases[] = {{false, 0}, {true, 0}, {false, 2}, {true, 1}};
    // {false, 2} and {true, 0} show that neither item depends on the other's condition: watched
    // peers are enough for the alive check, even with the web server off.
    for (const auto& c : cases) {
        ProgramOptions.Web_Server = c.webServer;
        peers = c.peers;
        emit Menu("KommunikationMenu")->aboutToShow();
        EXPECT_EQ(Item("WebServerMenuItem")->isVisible(), c.webServer) << c.webServer << " " << c.peers;
        EXPECT_EQ(Item("AliveCheckMenuItem")->isVisible(), c.peers > 0) << c.webServer << " " << c.peers;
    }
    ProgramOptions.Web_Server = false;
}

TEST_F(MainMenuTest, F5BelongsToArrangingTheWindowsAlone)
{
    QStringList owners;
    // Collects every action with the key instead of asking one item, because Qt treats a shortcut
    // shared by several active actions as ambiguous and triggers none of them.
    for (QAction* action : window.findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(Qt::Key_F5))
            owners << action->objectName();
    EXPECT_EQ(owners, QStringList{"AnordnenMenuItem"});
}

TEST_F(MainMenuTest, ArrangedWindowsHaveTheirWholeFramesOnTheScreen)
{
    const auto forms = ShowWindows(3);
    // The two rectangles differ only once the frame is known. Waiting for that separates this test
    // from the next ones, where Arrange runs before the frames are reported.
    ASSERT_TRUE(PumpUntil([&] { return forms.back()->frameGeometry() != forms.back()->geometry(); }, 5000));
    Item("AnordnenMenuItem")->trigger();
    QCoreApplication::processEvents();
    ShowForALook(*forms.front());
    EXPECT_TRUE(FramesInPlaces(forms));
}

// Arrange pressed as soon as the windows opened, before their window manager reported their frames:
// once the frames are known, each whole frame stands in its place.
TEST_F(MainMenuTest, ArrangeRightAfterOpeningPutsEachWholeFrameInItsPlace)
{
    const auto forms = ShowWindows(3);
    Item("AnordnenMenuItem")->trigger();
    // Polls instead of checking once, because the frames may arrive, and the windows be placed
    // again, only after trigger() has returned.
    EXPECT_TRUE(PumpUntil([&] { return FramesInPlaces(forms); }, 5000));
}

// A window manager that reports its frame only a moment after Arrange placed the windows, and a
// frame other than any the windows had (the frame the widgets remember is stale): each whole
// frame still ends in its place, none above the screen or larger than its place.
TEST_F(MainMenuTest, ArrangeBeforeTheWindowManagerReportsFramesPutsEachWholeFrameInItsPlace)
{
    // Left 5, top 27, right 5, bottom 5: in a place of 400 x 300 at (0, 0) the window itself must
    // end at (5, 27) with 390 x 268.
    const QMargins managerFrame(5, 27, 5, 5);
    bool reported = false;
    // The callback answers with empty margins until reported is set, which imitates a window
    // manager that is late. The returned object is owned here and ends with the test, before the
    // variables its callback refers to.
    std::unique_ptr<QObject> manager(
        KeepWindowsOnScreen(*qApp, [&](const QWidget&) { return reported ? managerFrame : QMargins(); }));
    const auto forms = ShowWindows(3);
    Item("AnordnenMenuItem")->trigger();
    // Set only after Arrange has run, so the first placement had to work without this frame.
    reported = true;
    const QList<QRect> places =
        ArrangedWindowPlaces(int(forms.size()), QGuiApplication::primaryScreen()->availableGeometry());
    const auto inPlaces = [&] {
        return std::all_of(forms.begin(), forms.end(), [&](const auto& form) {
            // The frame is added by hand, because frameGeometry() knows the platform's own frame
            // and not the one made up for this test.
            return places.contains(form->geometry().marginsAdded(managerFrame));
        });
    };
    EXPECT_TRUE(PumpUntil(inPlaces, 5000));
}

// A maximized window is shown normal and placed like the others, its whole frame in its place.
TEST_F(MainMenuTest, ArrangeTakesAMaximizedWindowOutOfItsMaximizedState)
{
    const auto forms = ShowWindows(2);
    forms.front()->showMaximized();
    // Showing a window maximized may take effect later; without the wait, Arrange could meet a
    // window that is still normal and the test would prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return forms.front()->isMaximized(); }, 5000));
    Item("AnordnenMenuItem")->trigger();
    const QList<QRect> places = ArrangedWindowPlaces(2, QGuiApplication::primaryScreen()->availableGeometry());
    // Frames the platform reports late are placed again; which window takes which place follows
    // their order on the screen.
    const auto inPlaces = [&] {
        const QList<QRect> frames{forms.front()->frameGeometry(), forms.back()->frameGeometry()};
        return frames == places || frames == QList<QRect>{places[1], places[0]};
    };
    EXPECT_TRUE(PumpUntil(inPlaces, 5000));
    EXPECT_FALSE(forms.front()->isMaximized());
}

// Three windows that cannot be a third of the screen high are tiled in columns, none over another.
TEST_F(MainMenuTest, ArrangedWindowsTooTallForAThirdOfTheScreenDoNotOverlap)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::vector<std::unique_ptr<TCorrelGraphForm>> forms;
    for (int i = 0; i < 3; ++i) {
        forms.push_back(std::make_unique<TCorrelGraphForm>());
        // On an area of 1200 x 900 the minimum is 580 x 320. Three stacked windows would need a
        // height of 960, but two columns of 580 and two rows of 320 fit.
        forms.back()->setMinimumSize(area.width() / 2 - 20, area.height() / 3 + 20);
        // The size asked for is below the minimum on a usual screen, and Qt then enlarges the
        // window to its minimum.
        forms.back()->setGeometry(40 + 30 * i, 40, 300, 200);
        forms.back()->show();
    }
    Item("AnordnenMenuItem")->trigger();
    QCoreApplication::processEvents();
    for (size_t i = 0; i < forms.size(); ++i) {
        const QRect frame = forms[i]->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << i;
        // Starting at i + 1 compares each pair once and never a window with itself.
        for (size_t j = i + 1; j < forms.size(); ++j)
            EXPECT_FALSE(frame.intersects(forms[j]->frameGeometry())) << i << " and " << j;
    }
}

TEST_F(MainMenuTest, DataReportGoesToTheChosenFile)
{
    QTemporaryDir dir;
    UseExampleWorkspace(dir);
    const QString file = dir.path() + "/report.txt";
    int chosen = 0;
    // The first call names the file, later calls return an empty string, which stands for a
    // cancelled dialog.
    menu->AskReportFile = [&] { return ++chosen == 1 ? file : QString(); };
    int asked = 0;
    // The comma operator counts the question first and then gives the answer.
    menu->AskReplaceReport = [&] { return ++asked, TExistingFileAnswer::Append; };
    QAction* report = Item("DatenreportMenuItem");
    ASSERT_TRUE(report);
    // No node is selected and the menu was not opened, so the item is enabled by hand; trigger()
    // does nothing on a disabled action.
    report->setEnabled(true);
    report->trigger();
    QFile written(file);
    // Opened without QIODevice::Text, so line ends are not converted and the number of bytes read
    // can be compared with the file size below.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("/0001: Daten ab: "));
    EXPECT_EQ(asked, 0);
    report->trigger(); // cancelled in the file dialog: nothing asked, nothing written
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(QFileInfo(file).size(), text.size());
}

TEST_F(MainMenuTest, AStrayEnterOnTheDataReportsReplaceQuestionAppends)
{
    QTemporaryDir dir;
    UseExampleWorkspace(dir);
    const QString file = dir.path() + "/report.txt";
    {
        // The inner block closes the file, and so writes it out, before the report is added to it.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier report\r\n");
    }
    // Only the file dialog is replaced here. AskReplaceReport keeps its normal behaviour, so the
    // real question appears.
    menu->AskReportFile = [&] { return file; };
    QAction* report = Item("DatenreportMenuItem");
    ASSERT_TRUE(report);
    report->setEnabled(true);
    int defaultButton = 0;
    // Must be arranged before trigger(), which does not return until the message box has been
    // answered.
    PressEnterInNextMessageBox(defaultButton);
    report->trigger();
    EXPECT_EQ(defaultButton, QMessageBox::No);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // The old text at the start together with the new lines shows that the report was added and
    // did not overwrite the file.
    EXPECT_TRUE(text.startsWith("earlier report\r\n"));
    EXPECT_TRUE(text.contains("/0001: Daten ab: "));
}

#include "MainMenuTest.moc"

TEST_F(MainMenuTest, TheAlarmLevelBrowserIsOpenedFromTheExtrasMenu)
{
    EXPECT_EQ(Item("AlarmLevelsBrowserMenuItem")->associatedObjects().value(0), Menu("ExtrasMenu"));
}
