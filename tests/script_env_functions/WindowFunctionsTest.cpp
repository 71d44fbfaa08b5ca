// The window group's functions that need no window: month names, included text files, Execute's
// failures, Stop, the window functions of a program without windows, and a run nobody watches.

#include "tests/script_env_functions/FunctionScripts.h"

#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "script/engine/hostlib/ScriptDialogs.h"
#include "script/env/ScriptPreview.h"
#include "script/env/ScriptWindows.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "script/env/functions/WindowFunctions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <QUrl>

namespace {

using WindowFunctionsTest = FunctionScriptTest;

TEST_F(WindowFunctionsTest, MonthNames)
{
    // The expected names are taken from the system's locale, so the test holds whatever language
    // the machine runs in.
    const QLocale locale = QLocale::system();
    // Months outside 1 to 12 give empty text, with and without the length argument, so only the
    // brackets remain.
    RunTable({
        {"Print('[' + GetMonthName(0) + GetMonthName(13, 'LONG') + ']')", "[]"},
    });
    EXPECT_EQ(Run("Print(GetMonthName(1, 'long'))"), locale.monthName(1, QLocale::LongFormat).toStdString());
    EXPECT_EQ(Run("Print(GetMonthName(12))"), locale.monthName(12, QLocale::ShortFormat).toStdString());
}

TEST_F(WindowFunctionsTest, IncludeTextFileAppendsLinesWithCrLf)
{
    const QString path = workspace.WorkspaceFolder() + "/part.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\ntwo");
    file.close();
    // The file does not end in a line break, yet its last line gets one: the two lines come out as
    // 'one' CR LF 'two' CR LF between the printed brackets.
    EXPECT_EQ(Run(QString("Print('<'); IncludeTextFile('%1'); Print('>')").arg(path)), "<one\r\ntwo\r\n>");
    const QString missing = workspace.WorkspaceFolder() + "/none.txt";
    // Run's text is the script's output, a bar and then the error. The 'on' before the bar shows
    // that a missing file does not end the script: the Print behind it still runs.
    EXPECT_EQ(
        Run(QString("IncludeTextFile('%1'); Print('on')").arg(missing)),
        ("on|Runtime Error: File not found: " + missing + " [line: 1, column: 1, pos: 1]").toStdString());
}

TEST_F(WindowFunctionsTest, ExecuteReportsMissingFilesAndPaths)
{
    const QString folder = workspace.WorkspaceFolder();
    // The folder exists and just the file is missing; the next call names a missing folder too and
    // must get the message about the path.
    EXPECT_EQ(Run(QString("Execute('%1/none.exe')").arg(folder)),
              "|Runtime Error: The specified file was not found. [line: 1, column: 1, pos: 1]");
    EXPECT_EQ(Run(QString("Execute('%1/nofolder/none.exe')").arg(folder)),
              "|Runtime Error: The specified path was not found. [line: 1, column: 1, pos: 1]");
}

TEST_F(WindowFunctionsTest, StopEndsTheRunBeforeTheNextStatement)
{
    // Stop is called in the pass with i = 2, after the Print, so 1 and 2 come out. The bar
    // straight after '12' proves that the loop did not go on to print 3.
    const std::string out = Run("var i: Integer; for i := 1 to 5 do begin Print(i); if i = 2 then Stop; end;");
    EXPECT_EQ(out.substr(0, 3), "12|") << out;
    EXPECT_NE(out.find("Script was stopped."), std::string::npos) << out;
}

TEST_F(WindowFunctionsTest, WindowFunctionsWithoutWindowsDoNothing)
{
    // No window service in this program: nothing opens, and the readers write no result.
    EXPECT_EQ(Run("CreateWindow('Main', 'x', 100, 100); AddEditField('E', 0, 0, 10, 10, 'a');"
                  "Print('[' + GetEditText('E') + ']')"),
              "[]");
    EXPECT_TRUE(context->Windows.IsEmpty());
    // The window name is checked even when no window can open: a name such as '1 bad' keeps the
    // Print behind it from running.
    EXPECT_EQ(Run("CreateWindow('1 bad', 'x', 100, 100); Print('not reached')").find("not reached"),
              std::string::npos);
}

// Counts what a run asks of windows, previews and the printer.
class TCountingWindows : public IScriptWindowService, public IScriptPreviewService {
public:
    IScriptWindow* CreateScriptWindow(const std::shared_ptr<TScriptContext>&, TProgramRun&, const QString&,
                                      const QString&, int, int) override
    {
        ++Asked;
        return nullptr;
    }
    void Beep() override { ++Asked; }
    IScriptPreview* CreatePreview(const std::shared_ptr<TScriptContext>&, TProgramRun&,
                                  const std::optional<QSize>&) override
    {
        ++Asked;
        return nullptr;
    }
    int Asked = 0;
};

// A run nobody watches (a web page, a job) builds no window, preview or print job, asks nothing of
// the printer, and lets the user interface handle its messages without ending.
TEST_F(WindowFunctionsTest, AnUnattendedRunBuildsNoWindowPreviewOrPrintJob)
{
    TCountingWindows windows;
    // With both services in place, a count of zero must come from the unattended flag and not from
    // there being no service to ask. They are registered by pointer to a local, so they are
    // unregistered before the test returns.
    ScriptWindowService::Register(&windows);
    ScriptPreviewService::Register(&windows);
    // A copy of the global dialog hooks, put back after the run because the replacement below
    // refers to the local printJobs.
    const TScriptFileDialogs saved = ScriptFileDialogs();
    int printJobs = 0;
    ScriptFileDialogs().PrintJob = [&printJobs]() -> TScriptPrintJob {
        ++printJobs;
        return {};
    };
    // Other top-level widgets may already exist in the test program, so the count is compared with
    // the one before the run.
    const qsizetype windowsBefore = QApplication::topLevelWidgets().size();
    context->Unattended = true;
    // ShowPrinterSetupDialog answers False without asking, and ' done' after it shows that
    // ProcessMessages and the graphic blocks did not end the script.
    EXPECT_EQ(Run("CreateWindow('Main', 'x', 100, 100); AddButton('B', 'ok', 'OnB', 0, 0, 10, 10); Beep;"
                  "BeginGraphic('PREVIEW'); Line(0, 0, 100, 100); EndGraphic;"
                  "BeginGraphic('PRINT'); Line(0, 0, 100, 100); EndGraphic;"
                  "ProcessMessages; Print(ShowPrinterSetupDialog); Print(' done')"),
              "False done");
    ScriptFileDialogs() = saved;
    ScriptPreviewService::Register(nullptr);
    ScriptWindowService::Register(nullptr);
    EXPECT_EQ(windows.Asked, 0);
    EXPECT_EQ(printJobs, 0);
    EXPECT_TRUE(context->Windows.IsEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

// Records every way a run could reach the operator's desktop: graph windows and their rulers,
// script windows, previews, dialogs, printer setup and the desktop's programs.
class TDesktopRecorder : public QObject,
                         public IGraphWindowService,
                         public IScriptWindowService,
                         public IScriptPreviewService,
                         public IScriptDialogService {
    Q_OBJECT
public:
    bool CloseAllGraphWindows() override { return true; }
    bool OpenSensorGraph(int, const QString& station, const QString& sensor, bool, bool, double,
                         double) override
    {
        Asked << "graph " + station + "/" + sensor;
        return true;
    }
    bool MoveGraphRuler(QObject*, bool, double) override
    {
        Asked << QStringLiteral("ruler");
        return true;
    }
    IScriptWindow* CreateScriptWindow(const std::shared_ptr<TScriptContext>&, TProgramRun&,
                                      const QString& name, const QString&, int, int) override
    {
        Asked << "window " + name;
        return nullptr;
    }
    void Beep() override { Asked << QStringLiteral("beep"); }
    IScriptPreview* CreatePreview(const std::shared_ptr<TScriptContext>&, TProgramRun&,
                                  const std::optional<QSize>&) override
    {
        Asked << QStringLiteral("preview");
        return nullptr;
    }
    bool ShowDialog(TScriptDialogKind, const QString& text) override
    {
        Asked << "dialog " + text;
        return true;
    }
    QString InputBox(const QString&, const QString& prompt, const QString&) override
    {
        Asked << "input " + prompt;
        return QString();
    }
    QObject Window; // the graph window the run's context belongs to
    QStringList Asked;

public slots:
    // QDesktopServices calls this by its name through the meta-object, so it must stay a slot
    // taking a QUrl. Just the file name is kept, which leaves the workspace folder out of the
    // expected text.
    void OpenUrl(const QUrl& url) { Asked << "desktop " + url.fileName(); }
};

// A script page or a job runs unattended: none of the functions that open or change a window
// reaches the desktop, each says so in no window and the run goes on to its end.
TEST_F(WindowFunctionsTest, AnUnattendedPageOpensOrChangesNoWindow)
{
    TStationTree tree;
    // The global pointer refers to the local tree and is cleared again at the end, before the tree
    // goes away.
    SetMainStationTree(&tree);
    ProgramOptions.Load_Cfg_On_Demand = false;
    AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    TDesktopRecorder desktop;
    TService<IGraphWindowService>::Register(&desktop);
    ScriptWindowService::Register(&desktop);
    ScriptPreviewService::Register(&desktop);
    ScriptDialogService::Register(&desktop);
    // Files opened through QDesktopServices now come to the recorder instead of starting a program
    // on the machine.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "OpenUrl");
    const TScriptFileDialogs saved = ScriptFileDialogs();
    // The hooks answer as if a user had picked a file or agreed, so a script that did ask would go
    // on and leave its entry.
    ScriptFileDialogs().AskFile = [&desktop](const TScriptFileRequest&) {
        desktop.Asked << QStringLiteral("file dialog");
        return QStringLiteral("/tmp/x");
    };
    ScriptFileDialogs().AskPrinterSetup = [&desktop] {
        desktop.Asked << QStringLiteral("printer setup");
        return true;
    };
    ScriptFileDialogs().PrintJob = [&desktop]() -> TScriptPrintJob {
        desktop.Asked << QStringLiteral("print job");
        return {};
    };
    const QString file = workspace.WorkspaceFolder() + "/shown.txt";
    // Makes an empty file, so ShowFile and Execute in the last entry cannot stop short on an error
    // about a missing file.
    QFile(file).open(QIODevice::WriteOnly);
    const qsizetype windowsBefore = QApplication::topLevelWidgets().size();
    // 10 January 2024 is day 45301 counted from 30 December 1899, so the ruler times below,
    // 45301.2 (04:48) and 45301.8 (19:12), lie inside this period.
    const QString period = "EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), ";
    const std::vector<QString> calls = {
        "OpenGraphWindow(" + period + "'1', '1')",
        "OpenGraphWindow(" + period + "'1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1')",
        "SetGlobalVar('_LEFTRULERTIME', 45301.2); SetGlobalVar('_RIGHTRULERTIME', 45301.8)",
        "CreateWindow('Main', 'x', 100, 100); AddButton('B', 'ok', 'OnB', 0, 0, 10, 10)",
        "SelectWindow('Main'); SetProperty('B', 'Caption', 'x'); SetFocus('B'); CloseWindow('Main')",
        "AddTimer('T', 'OnT', 10); SetTimerInterval('T', 5)",
        "Beep",
        "BeginGraphic('PREVIEW'); Line(0, 0, 100, 100); EndGraphic",
        "BeginGraphic('PRINT'); Line(0, 0, 100, 100); EndGraphic",
        "ShowMessage('m'); InputBox('c', 'p', 'd'); QuestionDlg('q')",
        "ShowSaveDialog('a.txt'); ShowLoadDialog('b.shp'); SelectFileToOpen; SelectFileToSave",
        "ShowPrinterSetupDialog",
        "ShowFile('" + file + "'); Execute('" + file + "')",
    };
    for (const QString& call : calls) {
        // A fresh context for each entry keeps windows or timers of one from affecting the next,
        // and the unattended flag has to be set again on it. Its third argument ties it to the
        // recorder's graph window, so the ruler variables have a window they could act on.
        context = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(),
                                                   &desktop.Window, workspace.WorkspaceFolder());
        context->Unattended = true;
        const std::string out = Run(call + "; Print('end')");
        // Only the start is compared: an entry may report an error behind the bar, but the closing
        // Print must have run.
        EXPECT_EQ(out.substr(0, 3), "end") << call.toStdString() << ": " << out;
        EXPECT_TRUE(context->Windows.IsEmpty()) << call.toStdString();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ScriptFileDialogs() = saved;
    ScriptDialogService::Register(nullptr);
    ScriptPreviewService::Register(nullptr);
    ScriptWindowService::Register(nullptr);
    TService<IGraphWindowService>::Register(nullptr);
    SetMainStationTree(nullptr);
    EXPECT_EQ(desktop.Asked.join(", ").toStdString(), "");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

// The desktop's opener starts whether or not a program takes the file, so Execute asks first:
// a document no program is registered for is reported and not handed to the opener.
TEST_F(WindowFunctionsTest, ExecuteOfADocumentNoProgramTakesReportsItAndOpensNothing)
{
    const QString file = workspace.WorkspaceFolder() + "/notes.zzq";
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    TDesktopRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "OpenUrl");
    const TDesktopHandlerLookup saved = DesktopHandlerLookup();
    // Captured by reference, so setting it later changes the lookup's answer without installing a
    // new function; the machine's own file associations play no part.
    bool handled = false;
    DesktopHandlerLookup() = [&handled](const QString&) { return handled; };

    EXPECT_EQ(Run("Execute('" + file + "'); Print('on')"),
              "on|Runtime Error: There is no application associated with the given filename extension. "
              "[line: 1, column: 1, pos: 1]");
    EXPECT_TRUE(desktop.Asked.isEmpty());
    handled = true;
    EXPECT_EQ(Run("Execute('" + file + "'); Print('on')"), "on");
    EXPECT_EQ(desktop.Asked, QStringList{"desktop notes.zzq"});

    DesktopHandlerLookup() = saved;
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// The default lookup asks the desktop's own table of default applications.
TEST(DesktopHandlerLookup, FollowsTheDesktopsDefaultApplications)
{
    QTemporaryDir home;
    const QByteArray names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"};
    // qgetenv gives a null array for a variable that is not set, which the loop at the end uses to
    // tell unset from empty.
    std::vector<QByteArray> before;
    for (const QByteArray& name : names)
        before.push_back(qgetenv(name.constData()));
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    // The system's type database stays in sight, its programs out of it.
    const QStringList typeDatabases =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "mime", QStandardPaths::LocateDirectory);
    // The type database was looked up before XDG_DATA_DIRS changes, as afterwards the system's
    // folders are no longer searched. This folder gets just a link to it, so no installed program
    // can be found through it.
    QDir().mkpath(home.filePath("system"));
    if (!typeDatabases.isEmpty())
        QFile::link(typeDatabases.first(), home.filePath("system/mime"));
    qputenv("XDG_DATA_DIRS", home.filePath("system").toUtf8());
    // The current desktop's name can bring in a mimeapps list of its own, which would add defaults
    // the test did not write.
    qunsetenv("XDG_CURRENT_DESKTOP");
    QDir().mkpath(home.filePath("config"));
    QDir().mkpath(home.filePath("data/applications"));
    const QString text = home.filePath("level.txt");
    QFile(text).open(QIODevice::WriteOnly);

    EXPECT_FALSE(DesktopHandlerLookup()(text));
    QFile viewer(home.filePath("data/applications/viewer.desktop"));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    viewer.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=text/plain;\n");
    viewer.close();
    QFile list(home.filePath("config/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\ntext/plain=viewer.desktop\n");
    list.close();
    // The same call in the same process now has to say yes, so an answer kept from the first call
    // would fail here.
    EXPECT_TRUE(DesktopHandlerLookup()(text));

    // Later tests in this process read the same environment, so each variable goes back to its old
    // value or is removed.
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i].isNull())
            qunsetenv(names[i].constData());
        else
            qputenv(names[i].constData(), before[i]);
    }
}

} // namespace

#include "WindowFunctionsTest.moc"
