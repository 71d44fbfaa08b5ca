/*
 * Checks the settings store and the protection of stored texts against real files in a temporary
 * folder. The fixture points the settings folder at a fresh directory before each test, so the
 * registry data and the user's key file land there and can be inspected, damaged or removed. The
 * registry tests write through one TRegistry and read back through the same or another one, where
 * a typed read yields an optional that is empty when the value is missing or of another type. The
 * protection tests make a stored text first, then change its key, its prefix or the folder and
 * expect UnprotectText to return either the exact text or nullopt.
 */
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder and
// sees no keys of another. TearDown runs before the members are destroyed, so the settings folder
// is reset before QTemporaryDir deletes the directory it named.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsFolder(folder.path()); }
    void TearDown() override { SetSettingsFolder({}); }
    QTemporaryDir folder;
};

// Written without a leading backslash; the first test opens the same key with one and in other
// letter case.
const QString generalKey = QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\General");

}  // namespace

// The first registry is destroyed before the second opens, so the values must come from what
// outlives an object.
TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndSurviveReopening)
{
    {
        TRegistry registry;
        // Without the create flag a missing key is not opened. This has to run before the next
        // line, which creates the key.
        EXPECT_FALSE(registry.OpenKey(generalKey, false));
        ASSERT_TRUE(registry.OpenKey(generalKey, true));
        registry.WriteInteger(QStringLiteral("Block_EMail"), 1);
        registry.WriteString(QStringLiteral("Separator"), QStringLiteral(","));
        // The line break and the bars must come back unchanged, so the storage has to keep a CR LF
        // inside a value from ending it.
        registry.WriteString(QStringLiteral("Header"), QStringLiteral("DEC|\r\nEMT|"));
        ASSERT_TRUE(registry.Flush());
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\zuv-caldrix\\VANTOR3\\general"), false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Block_Email")), 1);
    EXPECT_EQ(registry.ReadString(QStringLiteral("separator")), QStringLiteral(","));
    EXPECT_EQ(registry.ReadString(QStringLiteral("HEADER")), QStringLiteral("DEC|\r\nEMT|"));
    // Writing under another spelling replaces the value instead of adding a second one.
    registry.WriteInteger(QStringLiteral("BLOCK_EMAIL"), 0);
    // Block_EMail, Separator and Header make three; a store that told spellings apart would hold
    // four by now.
    EXPECT_EQ(registry.GetValueNames().size(), 3);
    // The comparison is with an optional, so a missing value would fail here too: only a stored 0
    // gives false.
    EXPECT_EQ(registry.ReadBool(QStringLiteral("block_email")), false);
}

TEST_F(RegistryTest, EmptyKeyExistsAndRootsAreSeparate)
{
    {
        // Nothing is written and Flush is not called, yet the key must be found by the objects
        // opened below.
        TRegistry registry(TRegRoot::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\ImportExtensions"), true));
    }
    TRegistry user(TRegRoot::CurrentUser);
    EXPECT_FALSE(user.KeyExists(QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\ImportExtensions")));
    TRegistry machine(TRegRoot::LocalMachine, true);
    ASSERT_TRUE(machine.OpenKey(QStringLiteral("software\\zuv-caldrix\\vantor3\\importextensions"), false));
    EXPECT_TRUE(machine.GetValueNames().isEmpty());
    EXPECT_FALSE(machine.WriteString(QStringLiteral("TXT"), QStringLiteral("x.vsc")));  // read-only
    // The create flag does not help a read-only registry: the key is not there, and making it
    // would be a write.
    EXPECT_FALSE(machine.OpenKey(QStringLiteral("Software\\New"), true));
}

TEST_F(RegistryTest, ValueOfAnotherTypeReadsAsMissing)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(generalKey, true));
    registry.WriteInteger(QStringLiteral("Int"), -5);
    // Digits on purpose: a text is not converted, so ReadInteger must find nothing here although
    // "12" would parse.
    registry.WriteString(QStringLiteral("Text"), QStringLiteral("12"));
    registry.WriteExpandString(QStringLiteral("Expand"), QStringLiteral("%HOME%"));
    registry.WriteFloat(QStringLiteral("Real"), 0.75);
    registry.WriteBinary(QStringLiteral("Short"), QByteArray("\x01\x02", 2));

    // One row for each stored value: the type it is reported as and which typed reads may return
    // something. ReadBool shares asInt because it reads the integer values.
    struct TCase {
        const char* name;
        TRegDataType type;
        bool asInt, asString, asFloat;
    };
    // A float is reported as Binary, so only the content tells Real from Short: two bytes are too
    // few for a double and ReadFloat must return nothing.
    for (const TCase& c : {TCase{"Int", TRegDataType::Integer, true, false, false},
                           TCase{"Text", TRegDataType::String, false, true, false},
                           TCase{"Expand", TRegDataType::ExpandString, false, true, false},
                           TCase{"Real", TRegDataType::Binary, false, false, true},
                           TCase{"Short", TRegDataType::Binary, false, false, false},
                           TCase{"Missing", TRegDataType::None, false, false, false}}) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(registry.GetDataType(name), c.type) << c.name;
        EXPECT_EQ(registry.ReadInteger(name).has_value(), c.asInt) << c.name;
        EXPECT_EQ(registry.ReadBool(name).has_value(), c.asInt) << c.name;
        EXPECT_EQ(registry.ReadString(name).has_value(), c.asString) << c.name;
        EXPECT_EQ(registry.ReadFloat(name).has_value(), c.asFloat) << c.name;
    }
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Int")), -5);
    // Any nonzero integer counts as true, here -5.
    EXPECT_EQ(registry.ReadBool(QStringLiteral("Int")), true);
    EXPECT_EQ(registry.ReadFloat(QStringLiteral("Real")), 0.75);
    // The text comes back as written; the variable in it is not replaced on reading.
    EXPECT_EQ(registry.ReadString(QStringLiteral("Expand")), QStringLiteral("%HOME%"));
}

TEST_F(RegistryTest, FileThatCannotBeWrittenIsReported)
{
    // A plain file where a folder is needed makes creating the path fail even for root, which
    // removing write permission would not.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetSettingsFolder(folder.filePath(QStringLiteral("blocked/sub")));  // a file stands in the way
    TRegistry registry;
    // Opening and creating the key still succeeds; the failure shows up only when Flush has to
    // reach the disk.
    ASSERT_TRUE(registry.OpenKey(generalKey, true));
    registry.WriteInteger(QStringLiteral("Left"), 3);
    EXPECT_FALSE(registry.Flush());
    EXPECT_FALSE(registry.LastError().isEmpty());
}

TEST_F(RegistryTest, ProtectedTextRoundTripsAndIsNotStoredInTheClear)
{
    const QString secret = QStringLiteral("pässwörd secret");
    const std::optional<QString> stored = ProtectText(secret);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->contains(QStringLiteral("secret")));
    // The complemented form needs no key to undo, so the protected text must differ from it.
    EXPECT_NE(*stored, ComplementText(secret));
    EXPECT_NE(*stored, ProtectText(secret));  // a fresh nonce each time
    EXPECT_EQ(UnprotectText(*stored), secret);
    EXPECT_EQ(ProtectText(QString()), QString());
    EXPECT_EQ(UnprotectText(QString()), QString());

    const QFileInfo key(folder.filePath(QStringLiteral("secret.key")));
    ASSERT_TRUE(key.exists());
    // Only the bits of group and others are masked out of the permissions and compared with none;
    // what the owner may do is left open.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // Another key (the key file lost) cannot open the value: it reads as nothing, not as garbage.
    QFile::remove(key.filePath());
    // Comparing with nullopt keeps a failed read apart from a password that is an empty text.
    EXPECT_EQ(UnprotectText(*stored), std::nullopt);
}

// The second argument names the folder that holds the installation's key, so the value depends on
// that folder and not on the user's settings folder.
TEST_F(RegistryTest, InstallationFormUsesTheInstallationsKeyOnly)
{
    QTemporaryDir programFolder;
    const std::optional<QString> stored = ProtectTextForInstallation(QStringLiteral("8642"), programFolder.path());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->startsWith(QStringLiteral("{sb2}")));
    const QFileInfo key(programFolder.filePath(QStringLiteral("installation.key")));
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("secret.key"))));  // no user key needed

    // Another user (another settings folder) of the same installation reads it; another
    // installation does not.
    QTemporaryDir otherUser;
    SetSettingsFolder(otherUser.path());
    // The settings folder now belongs to a user without any key, so the text can only have been
    // opened with installation.key.
    EXPECT_EQ(UnprotectText(*stored, programFolder.path()), QStringLiteral("8642"));
    QTemporaryDir otherInstallation;
    EXPECT_EQ(UnprotectText(*stored, otherInstallation.path()), std::nullopt);
    // Without the program folder the read fails as well; it does not fall back to a key of the
    // user.
    EXPECT_EQ(UnprotectText(*stored), std::nullopt);
}

// A value without a prefix is read as the older form, in which each character code c is stored as
// 255 - c. 'G' is 71 and becomes 184; applying it twice gives 71 again, which is why
// ComplementText undoes itself.
TEST_F(RegistryTest, OlderComplementedPasswordStillReads)
{
    QString older;
    for (QChar c : QStringLiteral("Geheim42"))
        older += QChar(static_cast<char16_t>(255 - c.unicode()));
    EXPECT_EQ(UnprotectText(older), QStringLiteral("Geheim42"));
    EXPECT_EQ(ComplementText(ComplementText(QStringLiteral("abc"))), QStringLiteral("abc"));
}

TEST_F(RegistryTest, ProtectedValueWithADamagedPrefixIsUndecryptable)
{
    const std::optional<QString> stored = ProtectText(QStringLiteral("Geheim42"));
    ASSERT_TRUE(stored.has_value());
    // Drops the five characters of the "{sb1}" prefix, leaving the protected part to be joined to
    // damaged prefixes.
    const QString body = stored->mid(5);
    // The cases are a lost opening brace, the prefix of the installation form, a changed letter
    // case, no prefix at all and a lost closing brace. None may pass as an older complemented
    // password, which would return garbage instead of nothing.
    for (const QString& damaged : {QStringLiteral("sb1}") + body, QStringLiteral("{sb2}") + body,
                                   QStringLiteral("{Sb1}") + body, body, QStringLiteral("{sb1") + body}) {
        EXPECT_EQ(UnprotectText(damaged), std::nullopt) << damaged.toStdString();
    }
    // The intact value still opens, so the failures above came from the prefix and not from the
    // key.
    EXPECT_EQ(UnprotectText(*stored), QStringLiteral("Geheim42"));
}

TEST_F(RegistryTest, ReadingNeverCreatesAKey)
{
    // The prefix is right but nothing was protected in this folder, so no key exists. A key made
    // now could not open the value anyway.
    const QString stored = QStringLiteral("{sb1}") + QString(QByteArray(60, 'A'));
    EXPECT_EQ(UnprotectText(stored), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("secret.key"))));
}

// A key file that is not a regular file (a FIFO nobody writes to) fails the read at once instead
// of hanging the settings load, and no key is made in its place.
TEST_F(RegistryTest, KeyFileThatIsNoRegularFileFailsWithoutWaiting)
{
    const std::optional<QString> stored = ProtectText(QStringLiteral("pw"));
    ASSERT_TRUE(stored.has_value());
    // mkfifo takes the path in the file system's encoding, hence encodeName here and decodeName
    // wherever Qt uses it again.
    const QByteArray key = QFile::encodeName(folder.filePath(QStringLiteral("secret.key")));
    ASSERT_TRUE(QFile::remove(QFile::decodeName(key)));
    // A plain open for reading blocks on a FIFO until someone opens it for writing, so a reader
    // that did not check first would hang this test.
    ASSERT_EQ(::mkfifo(key.constData(), 0600), 0);
    EXPECT_EQ(UnprotectText(*stored), std::nullopt);
    // Protecting must fail too: replacing the odd file with a new key would leave the values
    // stored earlier unreadable.
    EXPECT_EQ(ProtectText(QStringLiteral("pw")), std::nullopt);
    EXPECT_FALSE(QFileInfo(QFile::decodeName(key)).isFile());
}

// Processes that protect their first password at the same moment all end up with one key, and
// none of them reads a half-written one.
TEST_F(RegistryTest, KeyFileIsCreatedAtomicallyBySimultaneousProcesses)
{
    const int processes = 6;
    // The children wait for this file. Without such a gate the first one could finish its key
    // before the last had started, and nothing would collide.
    const QString go = folder.filePath(QStringLiteral("go"));
    std::vector<int> children;
    for (int i = 0; i < processes; ++i) {
        // i is captured by value so that each child keeps its own number for its text and its
        // output file.
        children.push_back(StartChildProcess([&, i] {
            while (!QFileInfo::exists(go))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            const std::optional<QString> stored = ProtectText(QStringLiteral("secret %1").arg(i));
            QFile out(folder.filePath(QStringLiteral("out%1").arg(i)));
            // A nonzero exit code carries the failure to the parent, which expects 0 from each
            // child.
            if (!stored || !out.open(QIODevice::WriteOnly))
                return 3;
            out.write(stored->toLatin1());
            return 0;
        }));
    }
    // Opening for writing creates the file and releases the children; this must come after the
    // loop that starts them all.
    QFile(go).open(QIODevice::WriteOnly);
    for (int pid : children)
        EXPECT_EQ(WaitChildProcess(pid), 0);
    // The parent opens all six values with the one key left on disk. Had two children used
    // different keys, at least one value would read as nothing.
    for (int i = 0; i < processes; ++i) {
        QFile in(folder.filePath(QStringLiteral("out%1").arg(i)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(UnprotectText(QString::fromLatin1(in.readAll())), QStringLiteral("secret %1").arg(i));
    }
    // The wildcard also finds leftovers beside the key, such as a temporary file; the key alone
    // may remain.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("secret.key*")}, QDir::Files),
              QStringList{QStringLiteral("secret.key")});
}

TEST_F(RegistryTest, KeyFileReadableByOthersIsReportedOnce)
{
    QStringList lines;
    // The sink refers to the local list, so it is taken away again before the list goes out of
    // scope.
    SetProtectionLogSink([&](const QString& line) { lines << line; });
    const std::optional<QString> stored = ProtectText(QStringLiteral("pw"));
    ASSERT_TRUE(stored.has_value());
    // A key just created is closed to others and gives no line.
    EXPECT_TRUE(lines.isEmpty());
    QFile key(folder.filePath(QStringLiteral("secret.key")));
    ASSERT_TRUE(key.setPermissions(key.permissions() | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(UnprotectText(*stored), QStringLiteral("pw"));  // still used
    EXPECT_EQ(UnprotectText(*stored), QStringLiteral("pw"));
    SetProtectionLogSink({});
    // Two reads with the open key have produced one line, which must name the file.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(key.fileName()));
}

TEST_F(RegistryTest, HandWrittenValuesKeepTheirSemicolons)
{
    QFile file(SettingsFile(TRegRoot::LocalMachine));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written as someone would type it: the first part of the key path is the section, the rest
    // stands in the name with single backslashes.
    file.write("[Software]\n"
               "Zuv-Caldrix\\Vantor3\\Communication\\Command_Allowed_Hosts=hostA;hostB; 192.0.2.7 \n"
               "Zuv-Caldrix\\Vantor3\\Communication\\Tagged=sz:a, b;c\n"
               "Zuv-Caldrix\\Vantor3\\Communication\\Quoted=\"q;r\";s\n"
               "Zuv-Caldrix\\Vantor3\\Communication\\Count=dword:5\n"
               "Zuv-Caldrix\\Vantor3\\Communication\\Spaced%20Name=x;y\n"
               "Zuv-Caldrix\\Vantor3\\Communication\\Plain=one\n");
    file.close();
    TRegistry registry(TRegRoot::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\Communication"), false));
    // The space after a semicolon stays while the one at the line's end goes. "sz:a, b;c" loses
    // its tag and the space after the comma, quotes are dropped, and %20 in a name becomes a
    // space.
    const std::pair<const char*, const char*> cases[] = {
        {"Command_Allowed_Hosts", "hostA;hostB; 192.0.2.7"},
        {"Tagged", "a,b;c"},
        {"Quoted", "q;r;s"},
        {"Spaced Name", "x;y"},
        {"Plain", "one"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(registry.ReadString(QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Count")), 5);
    // A value written back is the written one, and it reads whole after a flush as well.
    ASSERT_TRUE(registry.WriteString(QStringLiteral("Command_Allowed_Hosts"), QStringLiteral("c;d")));
    // Read before the flush: the new text must already win over the line in the file.
    EXPECT_EQ(registry.ReadString(QStringLiteral("Command_Allowed_Hosts")), QStringLiteral("c;d"));
    ASSERT_TRUE(registry.Flush());
    TRegistry reread(TRegRoot::LocalMachine, true);
    ASSERT_TRUE(reread.OpenKey(QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\Communication"), false));
    EXPECT_EQ(reread.ReadString(QStringLiteral("Command_Allowed_Hosts")), QStringLiteral("c;d"));
    // Quoted was not written again, so this shows that the flush kept the untouched values whole.
    EXPECT_EQ(reread.ReadString(QStringLiteral("Quoted")), QStringLiteral("q;r;s"));
}
