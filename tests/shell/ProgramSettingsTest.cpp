/*
 * Checks how options travel between the global ProgramOptions and the two settings files,
 * CurrentUser.ini and LocalMachine.ini. Tests fill the store through SaveSettings or by hand
 * through TRegistry, usually reset the global, and then call LoadSettings, so that what they
 * compare has come from the store. A missing key, a missing value and a value of the wrong type
 * can lead to different results, and much of the checking is about those differences. The settings
 * folder is a temporary one, which keeps the tests apart from the machine's real settings and from
 * each other.
 */
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsFolder(folder.path());
        // A default LogFilePath is built on this folder, which is why a case below expects
        // /opt/v3/LogFiles/.
        SetProgramDir(QStringLiteral("/opt/v3"));
        ProgramOptions = TProgramOptions();
        // An offset of 0 counts as not yet set, which lets LoadSettings take the language from the
        // store.
        SetLanguageOffset(0);
        // The lambda reads dialUp when it is called, so a test can still switch it on after SetUp.
        SetDialUpAvailableCheck([this] { return dialUp; });
    }
    void TearDown() override
    {
        SetSettingsFolder({});
        SetDialUpAvailableCheck({});
        SetLanguageOffset(0);
        ProgramOptions = TProgramOptions();
    }

    // Opens (creating) a section key of the given root for writing stored values by hand.
    static TRegistry& Key(TRegistry& registry, const QString& section)
    {
        // The section stays open on the registry passed in, so later writes through the same
        // object land there until another section is opened.
        EXPECT_TRUE(registry.OpenKey(SettingsRootKey + QLatin1Char('\\') + section, true));
        return registry;
    }

    QTemporaryDir folder;
    TMessageCapture messages;
    bool dialUp = false;
};

// Both formats depend on the machine's locale, so they are worked out here and not written down as
// fixed texts.
TProgramOptions ExpectedDefaults()
{
    TProgramOptions expected;
    expected.Date_String = QLocale::system().dateFormat(QLocale::ShortFormat);
    expected.Time_String = LongTimeFormatWithoutZone(QLocale::system());
    return expected;
}

}  // namespace

TEST_F(ProgramSettingsTest, WithoutAnyKeyEveryOptionHasItsDefault)
{
    ProgramOptions.Last_N_Days = 55;  // stale values are replaced
    ProgramOptions.RAS_Name = QStringLiteral("old");
    TStoredWindowBounds bounds;
    // A leftover value that loading has to clear, since no bounds are stored.
    bounds.Left = 5;
    LoadSettings(&bounds);
    EXPECT_TRUE(ProgramOptions == ExpectedDefaults());
    // The default port list applies because the whole key is missing; an existing key without
    // ScanString gives an empty list instead.
    EXPECT_EQ(ProgramOptions.ScanString, QStringLiteral("1;2"));
    EXPECT_EQ(ProgramOptions.Prefix, QString());
    EXPECT_EQ(ProgramOptions.LogFilePath, QString());
    EXPECT_FALSE(bounds.Maximized.has_value());
    EXPECT_FALSE(bounds.Left.has_value());
    EXPECT_EQ(ProgramOptions.PrintOrientation, -1);
    EXPECT_EQ(LanguageOffset(), 0);
}

TEST_F(ProgramSettingsTest, SavedOptionsReadBackUnchanged)
{
    // Without dial-up the Internet_Access_Type of 1 set below would read back as 0.
    dialUp = true;
    TProgramOptions& o = ProgramOptions;
    o = ExpectedDefaults();
    o.DepthUnit = 2;
    o.ScanString = QStringLiteral("1;3;8-12");
    o.ProfileDirection = true;
    o.Last_N_Days = 30;
    o.Tree_Text_Sort = false;
    o.Tolerance_Percent = 75;
    o.Nodes_Colored = true;
    o.Map_Marker_Color = 0x123456;
    // 0.5 is exact in single precision, so the comparison after loading does not depend on
    // rounding.
    o.XScale = 0.5f;
    o.PrintFontHeight = 370;
    o.PrinterPath = {QStringLiteral("/dev/lp0"), QString(), QStringLiteral("lp2")};
    o.Ctrl_Size = 13;
    o.GraphicsFontHeight = 300;
    o.Separator = QStringLiteral(",");
    // An empty text has to come back empty and must not be taken for a missing one.
    o.Delimiter = QString();
    o._00_As_24 = true;
    o.Date_String = QStringLiteral("dd.MM.yyyy");
    o._2DigitYear = true;
    o.Header = QStringLiteral("A|\r\nB|");
    o.Prefix = QStringLiteral("P");
    o.ImportSeparator = QStringLiteral("\t");
    o.ImportWith_Date = false;
    o.Internet_Access_Type = 1;
    o.RAS_Password = QStringLiteral("dial secret");
    o.Mailserver_address = QStringLiteral("OutLook");
    o.Mailserver_password = QStringLiteral("smtp secret");
    o.POP3_Password = QStringLiteral("pop secret");
    o.Block_Email = true;
    o.Send_SMS_Port = 4;
    o.Send_SMS_InitString = QStringLiteral("AT&F");
    o.FTPHost = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    o.FTPPWD = {QStringLiteral("p1"), QString(), QStringLiteral("ftp secret 3")};
    o.ImportScripts = QStringList{QStringLiteral("CSV=csv.vsc"), QStringLiteral("DAT=dat.vsc")};
    SetLanguageOffset(FrenchOffset);
    ASSERT_TRUE(SaveSettings());
    EXPECT_TRUE(messages.Messages().isEmpty());

    // The name o refers to ProgramOptions itself, so the copy must be taken before the reset
    // below. The next four fields are derived from others on loading: 75 percent gives 0.75, a
    // handle size of 13 halves to 6, OutLook matches whatever its case, and access type 1 with
    // dial-up available turns on UseRasDialUp.
    TProgramOptions expected = o;
    expected.ToleranceFraction = 0.75f;
    expected.HalfCtrlSize = 6;
    expected.MailViaOutlook = true;
    expected.UseRasDialUp = true;
    ProgramOptions = TProgramOptions();
    // Back to 0, because LoadSettings leaves an offset alone that is already set.
    SetLanguageOffset(0);
    LoadSettings();
    EXPECT_TRUE(ProgramOptions == expected);
    EXPECT_EQ(ProgramOptions.RAS_Password, QStringLiteral("dial secret"));
    EXPECT_EQ(ProgramOptions.FTPPWD[2], QStringLiteral("ftp secret 3"));
    EXPECT_EQ(ProgramOptions.ImportScripts, expected.ImportScripts);
    EXPECT_EQ(LanguageOffset(), FrenchOffset);

    // Stored forms: font sizes as their small numbers, passwords never in the clear.
    TRegistry user(TRegRoot::CurrentUser, true);
    ASSERT_TRUE(user.OpenKey(SettingsRootKey + QStringLiteral("\\Print"), false));
    // The height 370 is stored as 4; a case further down reads the same pair the other way round.
    EXPECT_EQ(user.ReadInteger(QStringLiteral("FontHeight")), 4);
    QFile machineFile(SettingsFile(TRegRoot::LocalMachine));
    ASSERT_TRUE(machineFile.open(QIODevice::ReadOnly));
    const QByteArray stored = machineFile.readAll();
    // Searches the raw bytes of the file, so a password in plain text would be found under
    // whatever name it was stored.
    for (const char* secret : {"dial secret", "smtp secret", "pop secret", "ftp secret 3"})
        EXPECT_FALSE(stored.contains(secret)) << secret;
    // Proves that the bytes searched are saved settings; on an empty file the loop above would
    // pass without showing anything.
    EXPECT_TRUE(stored.contains("AppPath"));
}

TEST_F(ProgramSettingsTest, StoredValuesReadByTheRules)
{
    // One stored situation: store writes raw values by hand, check looks at the options loaded
    // from them, and what names the case when it fails.
    struct TCase {
        const char* what;
        std::function<void(TRegistry& user, TRegistry& machine)> store;
        std::function<void(const TProgramOptions&)> check;
    };
    auto S = [](const char* text) { return QString::fromUtf8(text); };
    const std::vector<TCase> cases{
        {"existing Quorvane key without ScanString gives an empty port list",
         [&](TRegistry& u, TRegistry&) { Key(u, S("Quorvane")).WriteInteger(S("DepthUnit"), 1); },
         [](const TProgramOptions& o) {
             EXPECT_EQ(o.ScanString, QString());
             EXPECT_EQ(o.DepthUnit, 1);
             EXPECT_EQ(o.SondeBaudrate, 19200);
         }},
        {"ScanString, LogFilePath and DepthIncrement of another type",
         [&](TRegistry& u, TRegistry&) {
             // A ScanString of the wrong type falls back to 1;2, whereas the case above shows a
             // missing one reading as empty.
             Key(u, S("Quorvane")).WriteInteger(S("ScanString"), 3);
             u.WriteBinary(S("LogFilePath"), "x");
             u.WriteInteger(S("DepthIncrement"), 5);
             u.WriteString(S("TempUnit"), S("2"));  // an int stored as text is missing
         },
         [](const TProgramOptions& o) {
             EXPECT_EQ(o.ScanString, QStringLiteral("1;2"));
             EXPECT_EQ(o.LogFilePath, QStringLiteral("/opt/v3/LogFiles/"));
             EXPECT_EQ(o.DepthIncrement, QStringLiteral("1"));
             EXPECT_EQ(o.TempUnit, 0);
         }},
        {"SANDRE Prefix as a number gives CPZ",
         [&](TRegistry& u, TRegistry&) { Key(u, S("Export\\SANDRE")).WriteInteger(S("Prefix"), 1); },
         [](const TProgramOptions& o) {
             EXPECT_EQ(o.Prefix, QStringLiteral("CPZ"));
             EXPECT_EQ(o.Header, QString());  // a missing text of an existing key is empty
         }},
        {"an older General key without Kom_GlobalTimeOut",
         [&](TRegistry& u, TRegistry&) {
             Key(u, S("General")).WriteInteger(S("Kom_AZA_MaxDayRange"), 12);
             u.WriteBool(S("Close_Query"), false);
             u.WriteInteger(S("tolerance_percent"), 25);
         },
         [](const TProgramOptions& o) {
             // The timeout is absent from the key and takes its default of 1800, while the values
             // beside it are read as stored. 25 percent becomes the fraction 0.25.
             EXPECT_EQ(o.Kom_GlobalTimeOut, 1800);
             EXPECT_EQ(o.Kom_AZA_MaxDayRange, 12);
             EXPECT_FALSE(o.Close_Query);
             EXPECT_FLOAT_EQ(o.ToleranceFraction, 0.25f);
         }},
        {"days of the first period below 1 read as 1",
         [&](TRegistry& u, TRegistry&) { Key(u, S("General")).WriteInteger(S("Last_N_Days"), -1); },
         [](const TProgramOptions& o) { EXPECT_EQ(o.Last_N_Days, 1); }},
        {"days of the first period above 90 read as 90",
         [&](TRegistry& u, TRegistry&) { Key(u, S("General")).WriteInteger(S("Last_N_Days"), 100000); },
         [](const TProgramOptions& o) { EXPECT_EQ(o.Last_N_Days, 90); }},
        {"font sizes and handle size",
         [&](TRegistry& u, TRegistry&) {
             Key(u, S("Print")).WriteInteger(S("FontHeight"), 4);
             u.WriteInteger(S("Orientation"), 7);
             Key(u, S("Graphics")).WriteInteger(S("FontHeight"), 1);
             u.WriteInteger(S("Ctrl_Size"), 9);
         },
         [](const TProgramOptions& o) {
             // The stored 4 stands for a height of 370 and 1 for 300. The handle size 9 halves to
             // 4 in whole numbers, and the stored Orientation 7 reads as 1.
             EXPECT_EQ(o.PrintFontHeight, 370);
             EXPECT_EQ(o.GraphicsFontHeight, 300);
             EXPECT_EQ(o.HalfCtrlSize, 4);
             EXPECT_EQ(o.PrintOrientation, 1);
         }},
        {"empty Date_String of an existing key is the system format upper-cased",
         [&](TRegistry& u, TRegistry&) { Key(u, S("Export\\Text")).WriteString(S("Date_String"), QString()); },
         [](const TProgramOptions& o) {
             // With no key at all the system format is taken as it is; once the key exists, an
             // empty text gives the upper-cased form. Time_String was not stored and follows the
             // same rule.
             EXPECT_EQ(o.Date_String, QLocale::system().dateFormat(QLocale::ShortFormat).toUpper());
             EXPECT_EQ(o.Time_String, LongTimeFormatWithoutZone(QLocale::system()).toUpper());
         }},
        {"mail server named Outlook in mixed case, dial-up unavailable",
         [&](TRegistry&, TRegistry& m) {
             Key(m, S("Communication")).WriteString(S("Mailserver_address"), S("Outlook"));
             m.WriteInteger(S("Internet_Access_Type"), 1);
         },
         [](const TProgramOptions& o) {
             EXPECT_TRUE(o.MailViaOutlook);
             // The fixture leaves dialUp false, so the stored access type 1 falls back to 0 and
             // UseRasDialUp stays off.
             EXPECT_EQ(o.Internet_Access_Type, 0);
             EXPECT_FALSE(o.UseRasDialUp);
         }},
        {"a server name merely containing the word",
         [&](TRegistry&, TRegistry& m) {
             // The server name is compared as a whole, so a host that merely starts with the word
             // is an ordinary mail server.
             Key(m, S("Communication")).WriteString(S("Mailserver_address"), S("outlook.example.com"));
         },
         [](const TProgramOptions& o) { EXPECT_FALSE(o.MailViaOutlook); }},
        {"Send_SMS_Port without Send_SMS_Protocol resets the group",
         [&](TRegistry&, TRegistry& m) {
             Key(m, S("Communication")).WriteInteger(S("Send_SMS_Port"), 5);
             for (const char* name : {"Send_SMS_Line_Type", "Send_SMS_Flow_Ctrl", "Send_SMS_Baudrate"})
                 m.WriteInteger(S(name), 2);
             m.WriteString(S("Send_SMS_InitString"), S("ATZ"));
             m.WriteInteger(S("KVR7000_AdrCommune"), 9);
         },
         [](const TProgramOptions& o) {
             // With the protocol missing, the stored port 5 is dropped along with the rest of the
             // group in favour of defaults. KVR7000_AdrCommune lies in the same section but
             // outside the group and keeps its 9.
             EXPECT_EQ(o.Send_SMS_Port, 1);
             EXPECT_EQ(o.Send_SMS_Line_Type, 0);
             EXPECT_EQ(o.Send_SMS_Flow_Ctrl, 1);
             EXPECT_EQ(o.Send_SMS_InitString, QString());
             EXPECT_EQ(o.KVR7000_AdrCommune, 9);
         }},
        {"a missing Send_SMS_InitString alone keeps the other seven",
         [&](TRegistry&, TRegistry& m) {
             Key(m, S("Communication"));
             for (const char* name : {"Send_SMS_Line_Type", "Send_SMS_Port", "Send_SMS_Flow_Ctrl", "Send_SMS_Baudrate",
                                      "Send_SMS_Protocol"})
                 m.WriteInteger(S(name), 2);
             m.WriteString(S("Send_SMS_Dial_Prefix"), S("0"));
         },
         [](const TProgramOptions& o) {
             // The protocol is present this time, so the stored values stand and the init string
             // alone reads as empty.
             EXPECT_EQ(o.Send_SMS_Port, 2);
             EXPECT_EQ(o.Send_SMS_Protocol, 2);
             EXPECT_EQ(o.Send_SMS_Dial_Prefix, QStringLiteral("0"));
             EXPECT_EQ(o.Send_SMS_InitString, QString());
         }},
        {"passwords in the older complemented form",
         [&](TRegistry&, TRegistry& m) {
             // Passwords stored in this older form have to stay readable. The stored name FTPPWD2
             // belongs to index 1, as the stored names count from 1.
             Key(m, S("Communication")).WriteString(S("RAS_Password"), ComplementText(S("alt")));
             m.WriteString(S("FTPPWD2"), ComplementText(S("ftp")));
             m.WriteString(S("POP3_Password"), QString());
         },
         [](const TProgramOptions& o) {
             EXPECT_EQ(o.RAS_Password, QStringLiteral("alt"));
             EXPECT_EQ(o.FTPPWD[1], QStringLiteral("ftp"));
             EXPECT_EQ(o.POP3_Password, QString());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed so that a case does not see values left by the one before it.
        QFile::remove(SettingsFile(TRegRoot::CurrentUser));
        QFile::remove(SettingsFile(TRegRoot::LocalMachine));
        {
            // These two go out of scope before LoadSettings runs, so the keys written by hand are
            // closed by the time it reads them.
            TRegistry user(TRegRoot::CurrentUser);
            TRegistry machine(TRegRoot::LocalMachine);
            c.store(user, machine);
        }
        ProgramOptions = TProgramOptions();
        LoadSettings();
        c.check(ProgramOptions);
    }
}

TEST_F(ProgramSettingsTest, MainWindowBoundsStopAtTheFirstMissingValue)
{
    {
        TRegistry user;
        Key(user, QStringLiteral("General")).WriteBool(QStringLiteral("Maximized"), false);
        user.WriteInteger(QStringLiteral("Left"), 20);
        user.WriteInteger(QStringLiteral("Top"), 30);
        // Stored but not read back: Width comes before Height in the reading order, and its
        // absence ends the reading.
        user.WriteInteger(QStringLiteral("Height"), 400);
    }
    TStoredWindowBounds bounds;
    LoadSettings(&bounds);
    // The field is an optional, so this holds for a stored false but not for a missing value.
    EXPECT_EQ(bounds.Maximized, false);
    EXPECT_EQ(bounds.Left, 20);
    EXPECT_EQ(bounds.Top, 30);
    EXPECT_FALSE(bounds.Width.has_value());
    EXPECT_FALSE(bounds.Height.has_value());

    // The same bounds object is loaded again, still holding Left 20 from before. A maximized
    // window brings back no position, so Left has to end up empty.
    ASSERT_TRUE(SaveMainWindowBounds(1, 2, 800, 600, true));
    LoadSettings(&bounds);
    EXPECT_EQ(bounds.Maximized, true);
    EXPECT_FALSE(bounds.Left.has_value());
}

TEST(StoredWindowGeometry, StoredPartsReplaceTheDesignedOnes)
{
    const QRect designed(5, 6, 1024, 700);
    TStoredWindowBounds none;
    // With nothing stored there is no rectangle at all, not the designed one, so a caller can tell
    // the two apart.
    EXPECT_FALSE(StoredWindowGeometry(none, designed).has_value());
    TStoredWindowBounds leftTop;
    leftTop.Left = 20;
    leftTop.Top = 30;
    // The stored corner moves the window, while the designed size of 1024 by 700 stays.
    EXPECT_EQ(StoredWindowGeometry(leftTop, designed), QRect(20, 30, 1024, 700));
    TStoredWindowBounds all = leftTop;
    all.Width = 800;
    all.Height = 600;
    EXPECT_EQ(StoredWindowGeometry(all, designed), QRect(20, 30, 800, 600));
}

TEST_F(ProgramSettingsTest, LanguageOffsetAlreadySetIsNotReadAgain)
{
    {
        TRegistry user;
        Key(user, QStringLiteral("Language")).WriteInteger(QStringLiteral("Offset"), SpanishOffset);
        Key(user, QStringLiteral("General")).WriteBool(QStringLiteral("Load_Cfg_On_Demand"), false);
    }
    EXPECT_EQ(ReadSplashSettings().LanguageOffset, SpanishOffset);
    EXPECT_FALSE(ReadSplashSettings().Load_Cfg_On_Demand);
    // The offset set by hand wins over the stored Spanish one. After it is put back to 0, the same
    // store yields Spanish.
    SetLanguageOffset(EnglishOffset);
    LoadSettings();
    EXPECT_EQ(LanguageOffset(), EnglishOffset);
    SetLanguageOffset(0);
    LoadSettings();
    EXPECT_EQ(LanguageOffset(), SpanishOffset);
}

TEST_F(ProgramSettingsTest, SettingsThatCannotBeWrittenAreReportedOnce)
{
    // A plain file takes the place of the settings folder, so neither settings file can be created
    // beneath it.
    QFile blocker(folder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetSettingsFolder(folder.filePath(QStringLiteral("blocked")));  // a file, not a folder
    ProgramOptions.RAS_Password = QStringLiteral("x");
    EXPECT_FALSE(SaveSettings());
    // Both files fail to be written, yet a single message names the two.
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().first().contains(QStringLiteral("CurrentUser.ini")));
    EXPECT_TRUE(messages.Messages().first().contains(QStringLiteral("LocalMachine.ini")));
}

// A key file that is damaged (or unreadable) makes the passwords read as empty; saving the options
// then must keep them as stored, so that they read again once the key is back.
TEST_F(ProgramSettingsTest, DamagedKeyFileLeavesStoredPasswordsIntactThroughASave)
{
    // Returns the protected values in file order, with their {sb1} mark, so that two snapshots can
    // be compared text for text. The lambda returns a list, so it uses EXPECT_TRUE; a failing
    // ASSERT_TRUE returns without a value and would not compile here.
    auto protectedValues = [] {
        QFile file(SettingsFile(TRegRoot::LocalMachine));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList values;
        const QRegularExpression pattern(QStringLiteral("\\{sb1\\}[A-Za-z0-9+/=]+"));
        for (const QRegularExpressionMatch& match : pattern.globalMatch(QString::fromLatin1(file.readAll())))
            values << match.captured();
        return values;
    };
    ProgramOptions.Mailserver_password = QStringLiteral("smtp secret");
    ProgramOptions.FTPPWD = {QStringLiteral("p1"), QString(), QStringLiteral("p3")};
    ASSERT_TRUE(SaveSettings());
    const QStringList stored = protectedValues();
    // The mail password, p1 and p3 make three; the empty second FTP password leaves no protected
    // value.
    ASSERT_EQ(stored.size(), 3);

    QFile key(folder.filePath(QStringLiteral("secret.key")));
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray goodKey = key.readAll();
    key.close();
    // The key file stays in place but its contents are spoiled; the good bytes are kept in goodKey
    // for putting back later.
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("damaged");
    key.close();

    ProgramOptions = TProgramOptions();
    LoadSettings();
    EXPECT_TRUE(ProgramOptions.Mailserver_password.isEmpty());
    EXPECT_TRUE(ProgramOptions.FTPPWD[0].isEmpty());
    ProgramOptions.Last_N_Days = 12;  // the user changes some other option
    SaveSettings();
    // The passwords in ProgramOptions are empty at this point, and saving them must not replace
    // what is stored: the protected texts have to be the very same as before.
    EXPECT_EQ(protectedValues(), stored);

    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(goodKey);
    key.close();
    ProgramOptions = TProgramOptions();
    LoadSettings();
    EXPECT_EQ(ProgramOptions.Mailserver_password, QStringLiteral("smtp secret"));
    EXPECT_EQ(ProgramOptions.FTPPWD[2], QStringLiteral("p3"));
    // Shows that the save made under the damaged key still wrote the other options.
    EXPECT_EQ(ProgramOptions.Last_N_Days, 12);

    // A password entered anew replaces the kept one.
    ProgramOptions.FTPPWD[0] = QStringLiteral("new p1");
    // With the key readable again, a password that was changed is written in place of the stored
    // one.
    ASSERT_TRUE(SaveSettings());
    ProgramOptions = TProgramOptions();
    LoadSettings();
    EXPECT_EQ(ProgramOptions.FTPPWD[0], QStringLiteral("new p1"));
}

// The print scales are kept in single precision but stored as doubles: a scale read from the
// store and saved unchanged is stored as the same decimal again.
TEST_F(ProgramSettingsTest, AStoredPrintScaleIsSavedAgainUnchanged)
{
    TRegistry registry(TRegRoot::CurrentUser);
    // 0.57 has no exact single-precision form. The nearest is about 0.569999993, and writing that
    // out as a double would store a different number from the one read.
    Key(registry, QStringLiteral("Print")).WriteFloat(QStringLiteral("XScale"), 0.57);
    registry.CloseKey();
    LoadSettings();
    ASSERT_TRUE(SaveSettings());
    TRegistry reread(TRegRoot::CurrentUser);
    ASSERT_TRUE(reread.OpenKey(SettingsRootKey + QStringLiteral("\\Print"), false));
    // An exact comparison, since a tolerance would hide the drift away from 0.57.
    EXPECT_EQ(reread.ReadFloat(QStringLiteral("XScale")), std::optional<double>(0.57));
}
