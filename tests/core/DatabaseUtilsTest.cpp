/*
 * Calls the text, number, colour, serial port, file and presence log helpers with small inputs and
 * compares exact results, so each expectation doubles as the rule the helper follows. Tests that
 * touch the disk work inside a QTemporaryDir, which removes itself at the end of its scope. Some
 * helpers take part of their input from process-wide variables such as WorkspacePaths and
 * InstallationId. The tests that replace those two or the port probe save the old value and put it
 * back as their last step, because later tests in the same process would see the change.
 */
#include "core/db/DatabaseUtils.h"
#include "platform/port/Vport.h"
#include "tests/support/PtyPair.h"

#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test. The bytes are flushed when
// the local QFile is destroyed on return, so the file can be read right after the call. No text
// mode is set, so CR LF is written as given.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(DatabaseUtils, ReplaceAllNeverRescansItsReplacement)
{
    // Replacing "a" by "aa" would never end if the result were searched again. "aaaa" has two
    // matches of "aa" and gives "aa", not "a". An empty search text leaves the input as it is.
    struct TCase {
        const char *text, *search, *replacement, *expected;
    } cases[] = {
        {"aba", "a", "aa", "aabaa"},
        {"aaaa", "aa", "a", "aa"},
        {"abc", "", "x", "abc"},
        {"abcabc", "bc", "", "aa"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text;
}

TEST(DatabaseUtils, NumberTextHelpers)
{
    // Only the first separator is exchanged: the second comma in "1,234,5" stays.
    EXPECT_EQ(NormalizeDecimalSeparator("1,234,5", '.'), "1.234,5");
    EXPECT_EQ(NormalizeDecimalSeparator("1.5", ','), "1,5");
    EXPECT_EQ(NormalizeDecimalSeparator("15", '.'), "15");
    // Fields count from 1. A run of spaces acts as one separator, so field 2 of "a  b c" is "b",
    // while two semicolons enclose an empty field. A field past the end is empty too.
    EXPECT_EQ(GetSeparatedField("a  b c", ' ', 2), "b");
    EXPECT_EQ(GetSeparatedField("a;;c", ';', 2), "");
    EXPECT_EQ(GetSeparatedField("a;;c", ';', 3), "c");
    EXPECT_EQ(GetSeparatedField("a;b", ';', 3), "");
    // Positions count from 1 and 0 means not found. Starting at 3 skips the "b" at position 2 and
    // finds the one at 4.
    EXPECT_EQ(PosFrom("b", "abab", 3), 4);
    EXPECT_EQ(PosFrom("x", "abab", 1), 0);
}

TEST(DatabaseUtils, HmsTextsRoundTrip)
{
    // 90061 seconds, more than a day, shows that hours run past 24 instead of wrapping.
    const qint64 seconds = 25 * 3600 + 61;
    EXPECT_EQ(SecondsToHms(seconds), "25:01:01");
    EXPECT_EQ(HmsToSeconds("25:01:01"), seconds);
    // Hours need two digits, so "1:00:00" gives 0. Unreadable minutes also drop what follows:
    // "01:xx:05" keeps the hour, 3600, without the 5 seconds.
    EXPECT_EQ(HmsToSeconds("1:00:00"), 0);
    EXPECT_EQ(HmsToSeconds("01:xx:05"), 3600);
    EXPECT_EQ(SecondsToHms(5), "00:00:05");
}

TEST(DatabaseUtils, TagValues)
{
    // With upper set, the tag is raised to upper case before the search; without it "text" does
    // not match <TEXT>. Both ends must be present, the first pair wins, and a closing tag ahead of
    // the opening one is passed over.
    struct TCase {
        const char* tag;
        const char* text;
        bool upper;
        const char* expected;
    } cases[] = {
        {"text", "<TEXT>cm</TEXT>", true, "cm"},
        {"text", "<TEXT>cm</TEXT>", false, ""},
        {"TEXT", "<TEXT>cm", true, ""},
        {"TEXT", "cm</TEXT>", true, ""},
        {"A", "x<A></A>y", false, ""},
        {"A", "<A>1</A><A>2</A>", false, "1"},
        {"TEXT", "</TEXT>x<TEXT>~ cm</TEXT>", true, "~ cm"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetTagValue(c.tag, c.text, c.upper), c.expected) << c.text;

    // Extracting cuts the first block, tags included, out of the text passed in and leaves the
    // second CMD block for a later call. A tag that is not found leaves the text unchanged.
    QString text = "head<CMD>run</CMD>tail<CMD>2</CMD>";
    EXPECT_EQ(ExtractTagValue("cmd", text, true), "run");
    EXPECT_EQ(text, "headtail<CMD>2</CMD>");
    EXPECT_EQ(ExtractTagValue("none", text, true), "");
    EXPECT_EQ(text, "headtail<CMD>2</CMD>");
}

TEST(DatabaseUtils, TagBlockLines)
{
    const QStringList lines = {"<JOB>", "<NAME>other</NAME>", "</JOB>", "<JOB>", "  <name>Nightly</name> ",
                               "<CMD>x</CMD>", "</JOB>", "<JOB>"};
    // The first JOB block is passed over because its name differs. The name matches regardless of
    // case and outer spaces, yet the lines come back unaltered, each ended by CR LF.
    EXPECT_EQ(GetTagBlockLines(lines, "job", "nightly"),
              "<JOB>\r\n  <name>Nightly</name> \r\n<CMD>x</CMD>\r\n</JOB>\r\n");
    EXPECT_EQ(GetTagBlockLines(lines, "JOB", "missing"), "");
    // A block that is never closed gives nothing, even though its name matches.
    EXPECT_EQ(GetTagBlockLines({"<JOB>", "<NAME>A</NAME>", "x"}, "JOB", "A"), "");
}

TEST(DatabaseUtils, ColoursAndLimitColorsFile)
{
    // 16711680 is 0xFF0000, one full channel, and counts as dark; 65535 is 0x00FFFF, two full
    // channels, and counts as light.
    EXPECT_TRUE(IsDarkColor(16711680));
    EXPECT_FALSE(IsDarkColor(65535));
    EXPECT_TRUE(IsDarkColor(0));

    QTemporaryDir dir;
    // LoadLimitColors takes no path, so this scope must exist before the call for the file written
    // below to be the one read.
    const TProgramDirScope programDir(dir.path());
    WriteFile(dir.filePath("LimitColors.TXT"), "color1=1\r\ncolor2=2\r\ncolor3=bad\r\ncolor4=4\r\n");
    LoadLimitColors();
    EXPECT_EQ(AlarmLevelColors[1], 1);
    EXPECT_EQ(AlarmLevelColors[2], 2);
    // The unreadable value leaves level 3 at its default, and level 4 as well although its own
    // line is valid. Levels 1 and 2, read before it, are kept.
    EXPECT_EQ(AlarmLevelColors[3], DefaultAlarmLevelColors[3]);
    EXPECT_EQ(AlarmLevelColors[4], DefaultAlarmLevelColors[4]);
    QFile::remove(dir.filePath("LimitColors.TXT"));
    // Without the file the whole table returns to the defaults, so the 1 and 2 loaded before do
    // not linger.
    LoadLimitColors();
    EXPECT_EQ(AlarmLevelColors, DefaultAlarmLevelColors);
}

TEST(DatabaseUtils, ComPortLists)
{
    QStringList list;
    ParseComPortList("1-3;7", list);
    EXPECT_EQ(list, QStringList({"COM1", "COM2", "COM3", "COM7"}));
    // The list is replaced, not extended: an out-of-range number empties the four entries from
    // before.
    ParseComPortList("300", list);
    EXPECT_TRUE(list.isEmpty());
    // A range starting at 0 is refused whole, otherwise COM1 would appear. The reversed range, the
    // letter and the empty last part are skipped, leaving the single 2.
    ParseComPortList("0-2;5-4;x;2;", list);
    EXPECT_EQ(list, QStringList({"COM2"}));

    // A fixed probe makes the result independent of the ports of the machine running the test.
    TComPortProbe previous = SetComPortProbe([](int n) { return n == 2 || n == 16; });
    list.clear();
    ListComPorts(list);
    EXPECT_EQ(list, QStringList({"COM2", "COM16"}));
    SetComPortProbe(previous);
}

// A port set to another device (a USB adapter) is listed by that device, not by /dev/ttyS<n-1>.
TEST(DatabaseUtils, ComPortsAreProbedOnTheirConfiguredDevice)
{
    // The slave path names a real terminal device only while this object lives, so it must outlast
    // the checks.
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    const auto listed = [](int port) {
        QStringList list;
        ListComPorts(list);
        return list.contains(QStringLiteral("COM%1").arg(port));
    };
    SetComPortDevice(16, pty.SlavePath);
    EXPECT_TRUE(listed(16));
    SetComPortDevice(16, QStringLiteral("/nonexistent/tty"));
    EXPECT_FALSE(listed(16));
    SetComPortDevice(16, QStringLiteral("tcp://192.0.2.1:4001"));
    EXPECT_TRUE(listed(16)) << "a device server is listed without being reached";
    SetComPortDevice(16, {});
}

TEST(DatabaseUtils, ScramblerRoundTrips)
{
    // The text mixes line ends, punctuation, digits and non-ASCII letters, and all 81 pairs of a
    // and b must bring it back.
    const QString text = "User=admin\r\nPass=~{}| 0123456789 äöü\n";
    for (int a = 0; a <= 8; ++a) {
        for (int b = 0; b <= 8; ++b) {
            const QString scrambled = ScrambleText(text, a, b);
            // The two digits in front carry a and b, which is why UnscrambleText needs no further
            // arguments.
            EXPECT_EQ(scrambled.left(2), QString::number(a) + QString::number(b));
            EXPECT_FALSE(scrambled.contains('\r'));
            EXPECT_EQ(UnscrambleText(scrambled), text);
        }
    }
    EXPECT_EQ(UnscrambleText(ScrambleText("random key")), "random key");
    // mid(2) skips those digits, so only the body is compared.
    EXPECT_NE(ScrambleText("abcdefghijk", 3, 5).mid(2), "abcdefghijk");
}

TEST(DatabaseUtils, TextFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    // An empty return means success, anything else is the error text. The last argument chooses
    // between appending and replacing.
    EXPECT_EQ(WriteTextFile(QByteArray("one"), path, true), "");
    EXPECT_EQ(WriteTextFile(QByteArray("two"), path, true), "");
    EXPECT_EQ(LoadFileToString(path), "onetwo");
    EXPECT_EQ(WriteTextFile(QByteArray("three"), path, false), "");
    EXPECT_EQ(LoadFileToString(path), "three");
    EXPECT_FALSE(WriteTextFile(QByteArray("x"), dir.filePath("no/such/file"), false).isEmpty());
    EXPECT_THROW(LoadFileToString(dir.filePath("missing")), std::runtime_error);
    // Writing to this device fails as on a full disk; systems without it skip the check.
    if (QFile::exists("/dev/full")) {
        EXPECT_EQ(WriteTextFile(QByteArray("x"), "/dev/full", false), "Not enough drive space!");
    }

    // A lone 0xE4 is not valid UTF-8 and is read as a single-byte character, while C3 A4 is taken
    // as UTF-8. Both give the same letter.
    EXPECT_EQ(ReadSystemTextLines("a\r\n\xe4\r\nb"), QStringList({"a", QString::fromUtf8("\xc3\xa4"), "b"}));
    EXPECT_EQ(ReadSystemTextLines("\xc3\xa4\n"), QStringList({QString::fromUtf8("\xc3\xa4")}));
    // Line ends: CR LF, LF and CR alone each end one line; only a last empty line is dropped.
    const std::pair<QByteArray, QStringList> lineEnds[] = {
        {"", {}},
        {"\xef\xbb\xbf", {}},
        {"\xef\xbb\xbf\x61\rb", {"a", "b"}}, // 0x61 "a" after the byte order mark
        {"a\r\r\nb\n\r", {"a", "", "b", ""}},
        {"\n\na\n\n", {"", "", "a", ""}},
    };
    // In "a\r\r\nb\n\r" the first CR ends "a", CR LF ends an empty line, LF ends "b" and the last
    // CR ends another empty line.
    for (const auto& [bytes, lines] : lineEnds)
        EXPECT_EQ(ReadSystemTextLines(bytes), lines) << bytes.toStdString();

    // Key=value files: keys in upper case, the first line of a key counts, lines without a key are
    // left out; a missing file reads as empty.
    WriteFile(dir.filePath("values.txt"), "Zoom=5\r\n=x\r\nzoom=6\r\nplain line\r\nName=a=b\r\n");
    const QHash<QString, QString> values = ReadKeyValueFile(dir.filePath("values.txt"));
    // "Zoom" and "zoom" become one key, so 5 stays and 6 is ignored. The split is at the first
    // equals sign, hence the value "a=b".
    EXPECT_EQ(values, (QHash<QString, QString>{{"ZOOM", "5"}, {"NAME", "a=b"}}));
    EXPECT_TRUE(ReadKeyValueFile(dir.filePath("missing.txt")).isEmpty());
    EXPECT_TRUE(ReadSystemTextFile(dir.filePath("missing.txt")).isEmpty());

    // A file to be changed and written back: missing is empty, but one that is there and cannot
    // be read is an error, never empty (its other lines would be written away).
    QStringList lines{"stale"};
    // The list starts with an entry to prove that the call clears it.
    EXPECT_EQ(ReadSystemTextFileToChange(dir.filePath("missing.txt"), lines), "");
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(ReadSystemTextFileToChange(dir.filePath("values.txt"), lines), "");
    // All five lines are kept here, also the two that ReadKeyValueFile leaves out.
    EXPECT_EQ(lines.size(), 5);
    ASSERT_TRUE(QDir(dir.path()).mkdir("unreadable.txt")); // root reads every plain file
    EXPECT_NE(ReadSystemTextFileToChange(dir.filePath("unreadable.txt"), lines), "");
    EXPECT_TRUE(lines.isEmpty());
}

TEST(DatabaseUtils, AReplacingWriteThatFailsKeepsTheOldContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("limittexts.txt");
    const QByteArray old = "0001_1=High\r\n0001_2=Warn\r\n";
    WriteFile(path, old);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // A file size limit makes the write fail part-way, as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. Ignoring it, before the limit is set, turns the
    // oversized write into an ordinary error.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. 16 bytes is
    // less than the 26 bytes of old content and the 200 to be written.
    limited.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString error = WriteTextFile(QByteArray(200, 'x'), path, false);
    // The limit covers the whole process, so it is lifted before any check can produce output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(LoadFileToString(path), old);
    // No half-written helper file may stay behind in the folder either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"limittexts.txt"}));

    EXPECT_EQ(WriteTextFile(QByteArray("new"), path, false), "");
    EXPECT_EQ(LoadFileToString(path), "new");
    // The User bits depend on who runs the test, so they are masked out before the permissions are
    // compared with those set above.
    const QFileDevice::Permissions ownerGroupOther = QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    if (geteuid() != 0) {  // a read-only file stays refused (root may write any file)
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
        // Renaming a new file over an old one needs rights on the folder only, so this checks that
        // the file's own permission still counts.
        EXPECT_FALSE(WriteTextFile(QByteArray("other"), path, false).isEmpty());
        EXPECT_EQ(LoadFileToString(path), "new");
    }
}

TEST(DatabaseUtils, StationDirGoesThroughTheNumberCheck)
{
    const QString saved = WorkspacePaths[3];
    WorkspacePaths[3] = "/data/ws3/";
    // The ten digits are split after the eighth and appended to the workspace path.
    EXPECT_EQ(GetStationDir(3, "0000004711"), "/data/ws3/00000047.11/");
    EXPECT_THROW(GetStationDir(3, "../../etc"), EInvalidNumber);
    WorkspacePaths[3] = saved;
}

TEST(DatabaseUtils, UserPresenceLogKeepsOneLinePerKey)
{
    QTemporaryDir dir;
    const QString savedPath = WorkspacePaths[4];
    const QString savedId = InstallationId;
    WorkspacePaths[4] = dir.path() + '/';
    InstallationId = "STATION-PC-1234";
    UserLogNetDir = "/srv/netdir";
    UserLogVersion = "2.10.0 RC1";
    // The log is not created on demand; a missing file is reported by an exception.
    EXPECT_THROW(LogUserActive(4), std::runtime_error);  // the file must exist

    WriteFile(dir.filePath("Userlist.Log"), "<USER>OTHER</USER><PC>X</PC><KEY>Y</KEY>=<STATUS>Active</STATUS>\r\n");
    LogUserActive(4);
    LogUserInactive(4);
    // Both calls share one key, so the second rewrites the line of the first, and with the foreign
    // line the file has two.
    const QStringList lines = ReadSystemTextLines(LoadFileToString(dir.filePath("Userlist.Log")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("<USER>OTHER</USER>"));
    const QString key = GetUserKey();
    // Of the 15 characters in the installation id, the key holds the first 11.
    EXPECT_TRUE(key.endsWith("<KEY>STATION-PC-</KEY>"));
    // The time differs from run to run, so only the text on both sides of it is compared.
    EXPECT_TRUE(lines[1].startsWith(key + "=<TIME>"));
    EXPECT_TRUE(lines[1].contains("</TIME><NETDIR>/srv/netdir</NETDIR><STATUS>Inactive</STATUS><IP></IP>"
                                  "<VERSION>2.10.0 RC1</VERSION>"));
    WorkspacePaths[4] = savedPath;
    InstallationId = savedId;
}
