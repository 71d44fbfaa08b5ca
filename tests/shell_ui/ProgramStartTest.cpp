// The programs started as processes: command line, program folder problems, first start.

#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// An exit code of -1 stands for a program that crashed or did not end in time.
struct TRun {
    int exitCode = -1;
    QString out, err;
};

// Each test has its own temporary folder for settings, runtime files and working directory, so the
// started programs neither see nor change the user's own settings. The folder is removed with the
// fixture.
class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(SettingsDir()));
        ASSERT_TRUE(QDir().mkpath(RuntimeDir()));
        // A runtime folder has to belong to its user alone. Qt writes a warning to stderr when the
        // permissions are wider, and the tests read stderr.
        QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString SettingsDir() const { return scratch.filePath(QStringLiteral("settings")); }
    QString RuntimeDir() const { return scratch.filePath(QStringLiteral("runtime")); }

    // Starts from the environment of the test run and replaces what would make the result depend
    // on the machine. LC_ALL overrides LANG and the other locale variables; both are set to the
    // same value.
    QProcessEnvironment Environment(const QString& locale = QStringLiteral("C.UTF-8")) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the programs run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VANTOR_SETTINGS_DIR"), SettingsDir());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QStringLiteral("LANG"), locale);
        return environment;
    }

    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const
    {
        // Environment and working directory count only for a process started afterwards. Relative
        // arguments, such as the "x" after --home, are resolved in the scratch folder.
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(scratch.path());
        process.start(program, arguments);
    }

    // Runs a program to its end and collects its answer, waiting at most 20 seconds. It is meant
    // for calls that end by themselves; a program that stays open is started with Start instead.
    TRun Run(const QStringList& arguments, const QProcessEnvironment& environment,
             const QString& program = BuiltProgramPath(QStringLiteral("vantor3"))) const
    {
        QProcess process;
        Start(process, program, arguments, environment);
        TRun run;
        if (!process.waitForFinished(20000)) {
            // The killed process is waited for as well, since a QProcess must not be destroyed
            // while its program runs. ADD_FAILURE is used because FAIL would need a function
            // without a return value.
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "did not end: " << arguments.join(' ').toStdString();
            return run;
        }
        // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned
        // into -1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    TRun Run(const QStringList& arguments) const { return Run(arguments, Environment()); }

    QTemporaryDir scratch;
};

}  // namespace

TEST_F(ProgramStartTest, CommandLineAnswersWithoutStarting)
{
    // Each case gives the start of stdout and a part of stderr. Help is answered even when --home
    // stands before it, and a mistake in the arguments ends with 2, apart from the 1 of an
    // unusable folder.
    struct TCase {
        QStringList arguments;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: vantor3 [--home FOLDER]", ""},
        {{"-h"}, 0, "Usage: vantor3 [--home FOLDER]", ""},
        {{"--home", "x", "--help"}, 0, "Usage: vantor3", ""},
        {{"--version"}, 0, "vantor3 2.10.0 RC1", ""},
        {{"--bogus"}, 2, "", "vantor3: unknown option --bogus"},
        {{"NETDIR=/net", "-x"}, 2, "", "vantor3: unknown option -x"},
        {{"--home"}, 2, "", "vantor3: option --home needs a folder"},
    };
    for (const TCase& c : cases) {
        const TRun run = Run(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        // A case without an output text demands that stdout stays empty, so errors must not be
        // written there.
        EXPECT_TRUE(*c.out ? run.out.startsWith(QLatin1String(c.out)) : run.out.isEmpty())
            << what << ": " << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << what << ": " << run.err.toStdString();
        // An error in the arguments also repeats the usage text, on stderr.
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.err.contains(QLatin1String("Usage: vantor3"))) << what;
        }
    }
    // Only files are counted, because SetUp has already made the settings and runtime folders
    // here.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), 0);  // nothing was started

    const TRun example = Run({"--help"}, Environment(), BuiltProgramPath(QStringLiteral("vantor3-example")));
    EXPECT_EQ(example.exitCode, 0);
    EXPECT_TRUE(example.out.startsWith(QLatin1String("Usage: vantor3-example"))) << example.out.toStdString();
    // The example program must read --help as an option and not create a file or folder of that
    // name in its working directory.
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("--help"))));
    EXPECT_EQ(Run({"--bogus"}, Environment(), BuiltProgramPath(QStringLiteral("vantor3-example"))).exitCode,
              2);
}

// A program folder that cannot be used ends the program with a message naming the folder and the
// reason, in the language of a first start: the system's.
TEST_F(ProgramStartTest, UnusableProgramFolderEndsWithAClearMessage)
{
    const QString file = scratch.filePath(QStringLiteral("a file"));
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    // A home that is itself a file and one below a file fail for different reasons: the second has
    // nothing in its own place, but its parent is no folder. The locale picks the language of the
    // message.
    struct TCase {
        QString home;
        const char* locale;
        const char* reason;
    } cases[] = {
        {file, "C.UTF-8", "A file of that name is in its place."},
        {file + QStringLiteral("/sub"), "C.UTF-8", "It cannot be created ("},
        {file, "de_DE.UTF-8", "An seiner Stelle steht eine Datei dieses Namens."},
        {file, "fr_FR.UTF-8", "Un fichier de ce nom se trouve à sa place."},
    };
    for (const TCase& c : cases) {
        const TRun run = Run({"--home", c.home}, Environment(QLatin1String(c.locale)));
        EXPECT_EQ(run.exitCode, 1) << c.locale;
        EXPECT_TRUE(run.err.contains(c.home)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
    }

    // A stored language always wins over the system's.
    {
        // The test writes the setting itself, into the same folder that the program gets through
        // VANTOR_SETTINGS_DIR.
        SetSettingsFolder(SettingsDir());
        TRegistry user;
        ASSERT_TRUE(user.OpenKey(SettingsRootKey + QStringLiteral("\\Language"), true));
        user.WriteInteger(QStringLiteral("Offset"), 30000);
        // The value has to be on disk before the program starts, as that is another process and
        // reads only the file.
        ASSERT_TRUE(user.Flush());
        SetSettingsFolder({});
    }
    // The system asks for German but the stored offset 30000 is Spanish, so a Spanish message
    // shows which of the two won.
    const TRun spanish = Run({"--home", file}, Environment(QStringLiteral("de_DE.UTF-8")));
    EXPECT_TRUE(spanish.err.contains(QString::fromUtf8("En su lugar hay un archivo con ese nombre.")))
        << spanish.err.toStdString();
}

TEST_F(ProgramStartTest, ReadOnlyProgramFolderEndsWithAClearMessage)
{
    // The folder exists and can be read and entered but not written to, so the program gets past
    // the creation step and must fail on writing.
    QString home = scratch.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(home));
    QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Root writes into any folder whatever its permissions say, but nobody creates files in /proc.
    if (geteuid() == 0)
        home = QStringLiteral("/proc");
    const TRun run = Run({"--home", home});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(home)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("It cannot be written to."))) << run.err.toStdString();
}

TEST_F(ProgramStartTest, MissingProgramFolderIsCreatedAndLogged)
{
    // Neither "new" nor "home" exists, so the program has to create two levels.
    const QString home = scratch.filePath(QStringLiteral("new/home"));
    QProcess process;
    Start(process, BuiltProgramPath(QStringLiteral("vantor3")), {"--home", home}, Environment());
    const QString log = home + QStringLiteral("/LogFiles/Vantor3.log");
    bool started = false;
    // Looks up to 400 times at intervals of 50 ms, 20 seconds in all, and stops as soon as the
    // alarm file is there. That file is taken as the sign that the start has got far enough for
    // the log to be read.
    for (int wait = 0; wait < 400 && !started && process.state() != QProcess::NotRunning; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started = QFileInfo::exists(home + QStringLiteral("/NEWALARM.DB"));
    }
    // A started program would stay open, so it is ended by force, and waited for before its output
    // and its log are read.
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(started) << process.readAllStandardError().toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log is compared as raw bytes, so the path is encoded the way Qt encodes file names.
    EXPECT_TRUE(file.readAll().contains("Program folder " + QFile::encodeName(home) + " created"));
}
