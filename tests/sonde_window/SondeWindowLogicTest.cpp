/*
 * Covers what the sonde window decides without its controls: login levels, revision gates,
 * translated option texts, setting values and the clock, then connecting and the session's worker.
 * The first groups are plain calls with fixed input. The connection tests need a simulated sonde,
 * which is set up first, then started, then read through a port; the requests it recorded show
 * what was asked. The session tests hand steps to a worker and must run the event loop themselves,
 * since the answers are delivered in this thread.
 */
#include "core/base/LangTexts.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/SondeConnect.h"
#include "sonde/window/SondeLevels.h"
#include "sonde/window/SondeSession.h"
#include "sonde/window/SondeSettingValues.h"
#include "sonde/window/SondeTextTranslation.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

TEST(SondeLevelsTest, InitialLevelFollowsTheMissingPasswords)
{
    struct Case {
        QStringList passwords;
        int level;
    };
    // The start level rises through leading empty passwords and stops at the first one that is
    // set. An empty second password is therefore no help when the first is set: the third case
    // stays at 0.
    for (const Case& c : {Case{{"", "", "x"}, 2}, Case{{"", "b", "x"}, 1}, Case{{"a", "", "x"}, 0}, Case{{"a", "b", "x"}, 0}})
        EXPECT_EQ(InitialLoginLevel(c.passwords), c.level) << c.passwords.join(',').toStdString();
}

TEST(SondeLevelsTest, MasterPasswordOpensEveryLevel)
{
    const QStringList passwords = {"one", "", "three"};
    // Entry n - 1 of the list belongs to level n, and level 0 needs none. Level 2 opens because
    // its entry is empty.
    EXPECT_TRUE(LevelOpensWithoutPassword(0, passwords));
    EXPECT_TRUE(LevelOpensWithoutPassword(2, passwords));
    EXPECT_FALSE(LevelOpensWithoutPassword(3, passwords));
    for (int level = 1; level <= 3; ++level)
        EXPECT_TRUE(PasswordOpensLevel(level, "4162-0", passwords, "4162-0"));
    EXPECT_TRUE(PasswordOpensLevel(3, "three", passwords, "4162-0"));
    // Only the level's own password or the master password opens it; that of a lower level does
    // not.
    EXPECT_FALSE(PasswordOpensLevel(3, "one", passwords, "4162-0"));
}

TEST(SondeLevelsTest, RevisionGatesCompareAbove)
{
    // A gate opens only for revisions above its bound, so 3.35 and 3.36 fall on different sides of
    // the same gate. The revision is read with a point or a comma, and text that is not a number
    // leaves the gates tried here closed.
    const TSondeVersionGates at335(SondeRevisionNumber("3.35"));
    EXPECT_TRUE(at335.CalibrationReset);
    EXPECT_FALSE(at335.DateFormatAndBattery) << "3.35 is not above 3.35";
    const TSondeVersionGates at336(SondeRevisionNumber("3,36"));
    EXPECT_TRUE(at336.DateFormatAndBattery);
    EXPECT_FALSE(at336.ManufactureDate);
    const TSondeVersionGates none(SondeRevisionNumber("x.y"));
    EXPECT_FALSE(none.SensorSlots || none.SoftwareUpdate || none.TtyMode);
    const TSondeLevelStates level3(3, at335), level1(1, at335);
    // What is offered depends on both the level and the gates. The button of the level already
    // reached is off: number 3 at level 3, number 1 at level 1.
    EXPECT_TRUE(level3.Battery && level3.SondeReset && level3.Passwords && !level3.LevelButton[3]);
    EXPECT_FALSE(level1.Operate || level1.MonitoringStart || level1.LevelButton[1]);
    EXPECT_TRUE(TSondeLevelStates(2, at335).MonitoringStart);
}

TEST(SondeTextTranslationTest, OptionLinesKeepTheirCode)
{
    TSondeTextTranslation translation;
    EXPECT_EQ(translation.Translate("  Audio "), "Audio") << "no list: the trimmed text";
    translation.SetLines({"Audio=Ton", "off=Aus", "Empty="});
    EXPECT_EQ(translation.Translate("AUDIO"), "Ton");
    // Only the text after the colon is looked up, without regard to case; the code in front stays,
    // since the option is still recognised by it. Text without a translation comes back unchanged.
    EXPECT_EQ(translation.Translate("0:Off"), "0:Aus");
    EXPECT_EQ(translation.Translate("0:Unknown"), "0:Unknown");
    EXPECT_EQ(translation.Translate("Empty"), "Empty") << "an empty translation falls back";
    EXPECT_TRUE(TSondeTextTranslation::FileName(EnglishOffset).isEmpty());
    EXPECT_EQ(TSondeTextTranslation::FileName(0), "QVTexts_de.txt");
}

TEST(SondeSettingValuesTest, ValuesAsTheControlsShowThem)
{
    // When the address is switched off, the number passed is ignored and X is written. The length
    // is given explicitly because a byte array made from a plain literal would end at the zero
    // byte.
    EXPECT_EQ(Sdi12AddressValue(false, 3).left(2), QByteArray("X\0", 2));
    EXPECT_EQ(Sdi12AddressValue(true, 3).left(2), QByteArray("3\0", 2));
    EXPECT_FALSE(Sdi12Enabled("X"));
    EXPECT_EQ(Sdi12Address("7"), 7);
    EXPECT_EQ(Sdi12Address("X"), 0);
    // The blanks are trimmed first, then the 17 letters are cut to 15, so the value with its zero
    // byte is 16 bytes long.
    const QByteArray id = InstrumentIdValue(" ABCDEFGHIJKLMNOPQ ");
    EXPECT_EQ(id, QByteArray("ABCDEFGHIJKLMNO") + QByteArray(1, '\0')) << "15 characters and the zero byte";
    const QStringList lines = SettingOptionLines("1: 9600\n2: 19200\n", 131);
    // The line break at the end of the text does not produce an empty last option.
    EXPECT_EQ(lines, (QStringList{"1: 9600", "2: 19200"}));
    EXPECT_EQ(OptionLineOfCode(lines, '2'), 1);
    EXPECT_EQ(OptionLineOfCode(lines, '5'), -1);
    EXPECT_EQ(OptionLineStartingWith({"1 file", "9 files"}, "9"), 1);
    // An empty prefix would match any line, so it is treated as not found.
    EXPECT_EQ(OptionLineStartingWith({"1 file"}, ""), -1);
    const TDateTime t = EncodeDate(2024, 3, 15) + EncodeTime(10, 20, 30, 0);
    // The tolerance is in days, a little under a tenth of a second. The time takes the first four
    // bytes of the value and the remaining twelve are zero.
    EXPECT_NEAR(SondeClockTime(SondeClockValue(t)), t, 1e-6);
    EXPECT_EQ(SondeClockValue(t).mid(4), QByteArray(12, '\0'));
}

TEST(SondeSettingValuesTest, ClockIsAskedAgainAfterAMinute)
{
    TSondeClock clock;
    const TDateTime now = EncodeDate(2024, 3, 15);
    // Before the first reading there is nothing to go on, so the clock is not fresh.
    EXPECT_FALSE(clock.Fresh(now));
    // The sonde runs one hour ahead here. The clock keeps that difference and adds it to the
    // computer's time, so 30 seconds later it gives one hour and 30 seconds past the reading,
    // without asking the sonde again.
    clock.Take(now + 1.0 / 24, now);
    EXPECT_TRUE(clock.Fresh(now + 30.0 / 86400));
    EXPECT_NEAR(clock.SondeTime(now + 30.0 / 86400), now + 1.0 / 24 + 30.0 / 86400, 1e-9);
    EXPECT_FALSE(clock.Fresh(now + 61.0 / 86400));
}

// Connects to the simulated sonde of the fixture. What it should report has to be set before it is
// started.
class SondeConnectTest : public SondeFixture {
protected:
    // The reader ends with this call, so a test using this overload can look only at the returned
    // connection and the recorded requests. A test that needs the reader's own state creates one
    // and uses the overload below.
    TSondeConnection Connect(const QByteArray& revision)
    {
        sonde.Revision = revision;
        sonde.Start();
        TQuorvaneSonde reader(SondeTestPort, {}, {});
        return Connect(reader);
    }
    TSondeConnection Connect(TQuorvaneSonde& reader)
    {
        TSondeConnectOptions options;
        options.BaudScan = false;
        options.MasterPassword = "4162-0";
        options.DepthUnit = 1;
        return ConnectSonde(reader, options);
    }
    // The function code is the second byte of each request. It is taken as unsigned, since a plain
    // char may be signed and codes above 127 would come out negative.
    QList<int> Functions() const
    {
        QList<int> functions;
        for (const QByteArray& request : sonde.Requests())
            functions << std::uint8_t(request[1]);
        return functions;
    }
};

TEST_F(SondeConnectTest, RevisionGatesDecideWhatIsRead)
{
    // The handles are chosen so that each rule has something to drop: 7 is reported twice, 19 is a
    // depth in the unit not selected, and 300 has no decimals entry.
    sonde.ParameterHandles = {1, 7, 16, 7, 19, 22, 300};
    sonde.ParameterFormat = "%6.3f";
    const TSondeConnection at335 = Connect("3.35");
    ASSERT_TRUE(at335.Ok);
    EXPECT_FLOAT_EQ(at335.Revision, 3.35f);
    EXPECT_FALSE(Functions().contains(103)) << "3.35 reads no SDI-12 order";
    EXPECT_FALSE(Functions().contains(105));
    EXPECT_TRUE(Functions().contains(78));
    EXPECT_EQ(at335.Decimals.value(7), 3);
    EXPECT_FALSE(at335.Decimals.contains(300));
    // The repeated 7 appears once in the lists; the repetition itself is reported through the
    // duplicate lines.
    EXPECT_EQ(at335.SetupHandles, (QList<int>{7, 300})) << "16 and the fixed handles have no setup page";
    EXPECT_EQ(at335.CalibrationHandles, (QList<int>{1, 7, 16, 22, 300})) << "depth in feet is not calibrated in meters";
    EXPECT_EQ(at335.DepthHandles, QList<int>{}) << "19 is the second variant";
    EXPECT_EQ(at335.DuplicateLines, QStringList{"Parameter 2 [u]"});
    EXPECT_TRUE(DuplicateParametersText(at335.DuplicateLines).contains("reported twice:\n\nParameter 2 [u]\nMake sure"));
}

TEST_F(SondeConnectTest, AboveThreeThirtyFiveReadsOrderAndDateFormat)
{
    sonde.ParameterHandles = {18};
    sonde.Revision = "3.37";
    sonde.Start();
    // Created here rather than in the helper because the date order, delimiter and manufacture
    // date are left in the reader, not in the returned connection.
    TQuorvaneSonde reader(SondeTestPort, {}, {});
    const TSondeConnection connection = Connect(reader);
    ASSERT_TRUE(connection.Ok);
    EXPECT_TRUE(Functions().contains(103));
    EXPECT_EQ(reader.DateOrder, 1);
    EXPECT_EQ(reader.DateDelimiter, 1);
    EXPECT_NE(reader.Link.ManufactureDate, 0);
    EXPECT_EQ(connection.DepthHandles, QList<int>{18});
}

TEST_F(SondeConnectTest, SilentSondeFails)
{
    // A sonde that does not answer must give a connection that is not Ok, rather than leave the
    // call waiting.
    sonde.Silent = true;
    EXPECT_FALSE(Connect("3.21").Ok);
}

TEST_F(SondeConnectTest, SessionAnswersInTheReceiversThread)
{
    sonde.Start();
    // Declared before the session so that it outlives it: answers are delivered to this object's
    // thread.
    QObject receiver;
    TSondeSession session(&receiver, SondeTestPort, {}, {});
    TSondeConnection connection;
    QStringList order;
    bool answered = false;
    // The first function runs in the worker, the second in this thread once the first is done. The
    // result is written in the worker and read here only after the answer has arrived.
    session.Run([&](TQuorvaneSonde& s) { connection = Connect(s); }, [&] { order << "connected"; });
    session.Run([&](TQuorvaneSonde& s) { s.ReadSettingCount(); }, [&] {
        order << "second";
        answered = true;
    });
    // Both steps are still unanswered, however fast the worker was, because the event loop has not
    // run yet.
    EXPECT_TRUE(session.Busy());
    QElapsedTimer waited;
    waited.start();
    // The answers arrive only while events are processed, so a plain wait would never see them.
    // The limit of one minute turns a lost answer into a failed test instead of a hang.
    while (!answered && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(session.Busy());
    EXPECT_TRUE(connection.Ok);
    EXPECT_EQ(order, (QStringList{"connected", "second"}));
    // The sonde object is touched from this thread only after the session is no longer busy, when
    // the worker is done with it.
    EXPECT_EQ(session.Sonde().LevelPasswords, (QStringList{"one", "two", "three"}));
    session.EndWithLogout = true;
}

// A step that throws (say, out of memory for what a sonde reported) ends there: its answer still
// comes and the next step runs.
TEST(SondeSessionTest, StepThatThrowsStillAnswersAndTheWorkerGoesOn)
{
    QObject receiver;
    TSondeSession session(&receiver, SondeTestPort, {}, {});
    QStringList order;
    // The exception must not leave the worker's thread, where it would end the whole program.
    session.Run([](TQuorvaneSonde&) { throw std::bad_alloc(); }, [&] { order << "first"; });
    session.Run([](TQuorvaneSonde&) {}, [&] { order << "second"; });
    QElapsedTimer waited;
    waited.start();
    while (order.size() < 2 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    EXPECT_FALSE(session.Busy());
}
