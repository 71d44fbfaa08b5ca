/*
 * Runs the sonde's protocol class against the simulated sonde on the other end of the test port. A
 * test sets up what the simulated sonde holds, logs in and then asks the reader for settings,
 * parameters or log files. It checks the reader's fields, or the bytes the simulated sonde
 * recorded in Requests() and Writes(). Order counts: current values need the parameters read
 * first, and the log file tests read the directory before a file.
 */
#include "sonde/protocol/QuorvaneSonde.h"
#include "platform/port/TraceChannel.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

// gtest builds a new fixture for each test, so a reader carries no passwords, parameters or
// directory over from another test. It has no progress callback, which is why the update test
// builds its own.
class SondeProtocolTest : public SondeFixture {
protected:
    // Starts the simulated sonde and logs in on it.
    void LogIn()
    {
        sonde.Start();
        int level = 0;
        ASSERT_EQ(reader.Login(level, "4162-0"), "Fathomer / 0123");
    }
    TQuorvaneSonde reader{SondeTestPort, {}, {}};
};

TEST_F(SondeProtocolTest, LoginReadsTheLevelPasswords)
{
    LogIn();
    EXPECT_EQ(reader.LevelPasswords, (QStringList{"one", "two", "three"}));
}

// Every exchange that carries a password stays out of the port trace: the login, the level
// passwords read back and a level password written.
TEST_F(SondeProtocolTest, PasswordsOfEveryExchangeStayOutOfTheTrace)
{
    QTemporaryDir traces;
    SetPortTraceFolder(traces.path());
    CommDebugMode = true;
    sonde.LevelPasswords[0] = "LvOneSec";
    sonde.LevelPasswords[1] = "LvTwoSec";
    sonde.LevelPasswords[2] = "LvThrSec";
    LogIn();
    reader.LevelPasswords[1] = "LvNewSec";
    // Password 2 is LevelPasswords[1]: the call counts from 1, the list from 0.
    ASSERT_TRUE(reader.WritePassword(2));
    ASSERT_EQ(sonde.LevelPassword(2), "LvNewSec");
    reader.Logout();
    QFile trace(traces.path() + "/V3KTrace5.LOG");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray text = trace.readAll();
    for (const QByteArray secret : {"4162-0", "LvOneSec", "LvTwoSec", "LvThrSec", "LvNewSec"}) {
        EXPECT_FALSE(text.contains(secret)) << secret.constData();
        // A trace could also show the bytes as spaced upper-case hex, so that form is searched for
        // too.
        EXPECT_FALSE(text.contains(secret.toHex(' ').toUpper())) << secret.constData();
    }
    // An empty trace would pass the loop above; this shows that the replies did leave a line.
    EXPECT_TRUE(text.contains("R (")) << "the replies are traced as not traced";
}

TEST_F(SondeProtocolTest, SettingsAreBoundedAndFound)
{
    // Indexes 3 and 4 are settings 4 and 5, since FindSetting counts from 1 and keeps 0 for not
    // found. Without an item it gives the first setting of the group.
    for (int i = 0; i < 25; ++i)
        sonde.Settings << qMakePair(QByteArray(i == 3 || i == 4 ? "SDI-12" : "Audio"), QByteArray(i == 4 ? "Delay" : ""));
    LogIn();
    reader.ReadSettings();
    EXPECT_EQ(reader.Settings.size(), 20) << "a sonde reporting 25 settings gives 20";
    EXPECT_EQ(reader.FindSetting("SDI-12"), 4);
    EXPECT_EQ(reader.FindSetting("SDI-12", "Delay"), 5);
    EXPECT_EQ(reader.FindSetting("sdi-12"), 0) << "groups compare exactly";
}

TEST_F(SondeProtocolTest, ParametersTakeTheirCountsByHandle)
{
    sonde.ParameterHandles = {1, 45, 7, 7};
    sonde.CalibValueCount = 8;
    LogIn();
    reader.ReadParameters();
    ASSERT_EQ(reader.Parameters.size(), 4);
    EXPECT_EQ(reader.Parameters[0].VariableCount, 0);
    EXPECT_EQ(reader.Parameters[1].VariableCount, 0) << "handle 45 has no variables";
    EXPECT_EQ(reader.Parameters[2].VariableCount, 3);
    EXPECT_EQ(reader.Parameters[2].CalibValueCount, 8);
    EXPECT_EQ(reader.Parameters[2].FullName(), "Parameter 3");
    // With handle 7 present twice, the index is that of the last one, counted from 1, while
    // ParameterByHandle gives the first; -1 means no such handle.
    EXPECT_EQ(reader.ParameterIndexOfHandle(7), 4);
    EXPECT_EQ(reader.ParameterByHandle(7), &reader.Parameters[2]);
    EXPECT_EQ(reader.ParameterIndexOfHandle(9), -1);
}

// Variables and calibration values of which no record arrived are not marked read: the next
// call asks the sonde again.
TEST_F(SondeProtocolTest, ValueRecordsThatNeverArriveAreNotMarkedRead)
{
    sonde.ParameterHandles = {7};
    LogIn();
    reader.ReadParameters();
    ASSERT_EQ(reader.Parameters.size(), 1);
    const auto asked = [this](int function) {
        int count = 0;
        for (const QByteArray& request : sonde.Requests())
            count += std::uint8_t(request[1]) == function && request[5] != 0;
        return count;
    };
    // Function 73 reads variables and 75 calibration values. A first count above zero shows that
    // the call failed after asking, and a higher second count that the failure was not remembered
    // as an answer.
    for (int function : {73, 75}) {
        const auto read = [&] { return function == 73 ? reader.ReadVariables(0) : reader.ReadCalibValues(0); };
        EXPECT_FALSE(read()) << function;
        const int first = asked(function);
        EXPECT_GT(first, 0) << function;
        EXPECT_FALSE(read()) << function;
        EXPECT_GT(asked(function), first) << function << ": asked again";
    }
    EXPECT_FALSE(reader.Parameters[0].VariablesRead);
    EXPECT_FALSE(reader.Parameters[0].CalibValuesRead);
}

TEST_F(SondeProtocolTest, TooManyParametersCountAsNone)
{
    sonde.ParameterHandles = {1, 2};
    // Overrides the count of the two handles. A count above the limit is dropped to 0, not cut
    // down as the number of settings is.
    sonde.ReportedParameters = 101;
    LogIn();
    reader.ReadParameters();
    EXPECT_EQ(reader.ReportedParameterCount, 0);
    EXPECT_TRUE(reader.Parameters.isEmpty());
}

TEST_F(SondeProtocolTest, ManufactureDateIsAskedUntilKnown)
{
    sonde.ManufactureDigits = "000000";
    LogIn();
    EXPECT_EQ(reader.ReadManufactureDate(), 0);
    EXPECT_EQ(reader.ReadManufactureDate(), 0);
    // Function 107 asks for the date; two calls must make two requests, because 0 is not kept as
    // an answer.
    int asked = 0;
    for (const QByteArray& request : sonde.Requests())
        asked += std::uint8_t(request[1]) == 107;
    EXPECT_EQ(asked, 2) << "an unknown date is asked for again";
}

TEST_F(SondeProtocolTest, LogFileDirectoryAndRecordSearch)
{
    TSimLogFile file;
    file.Id = 6;
    file.Name = "Pier";
    file.Records = {TSimulatedSonde::DataRecord(0, {})};
    sonde.LogFiles = {file};
    LogIn();
    // Entry 0 is the directory, from which the number of log files comes; the files themselves
    // count from 1.
    ASSERT_TRUE(reader.ReadLogFileInfo(0));
    EXPECT_EQ(reader.LogFileCount, 1);
    EXPECT_FALSE(reader.ReadLogFileInfo(12)) << "the sonde has no log file 9";
    EXPECT_EQ(std::uint8_t(sonde.Requests().last()[3]), 9) << "above 9 asks for log file 9";
    ASSERT_TRUE(reader.ReadLogFileInfo(1));
    EXPECT_EQ(reader.LogFileId(1), 6);
    EXPECT_EQ(reader.LogFileById(6), 1);
    EXPECT_EQ(reader.LogFileName(1), "Pier");
    EXPECT_EQ(reader.FindLogRecordByTime(1, 0), 0);
    EXPECT_TRUE(reader.WriteAnnotation(1, "  Cleaned probe "));
    EXPECT_EQ(sonde.Writes(83), QList<QByteArray>{QByteArray(1, 6) + "Cleaned probe" + QByteArray(68, '\0')})
        << "the file's identifier, the trimmed text padded to 81 bytes";
}

TEST_F(SondeProtocolTest, LongAnnotationFillsAll81Bytes)
{
    TSimLogFile file;
    file.Id = 6;
    sonde.LogFiles = {file};
    LogIn();
    ASSERT_TRUE(reader.ReadLogFileInfo(0));
    ASSERT_TRUE(reader.ReadLogFileInfo(1));
    const QString text = QString(80, 'a') + "bc";
    EXPECT_TRUE(reader.WriteAnnotation(1, text));
    EXPECT_EQ(sonde.Writes(83), QList<QByteArray>{QByteArray(1, 6) + QByteArray(80, 'a') + 'b'})
        << "cut at 81 characters, no zero byte in place of the last";
}

// A record count from the sonde is bounded by what a record index addresses and by the log
// memory the directory reports.
TEST_F(SondeProtocolTest, RecordCountIsBoundedByIndexAndMemory)
{
    TSimLogFile file;
    file.ReportedScans = 0x7FFFFFFF;
    sonde.LogFiles = {file};
    sonde.MemoryBytes = 40;
    LogIn();
    ASSERT_TRUE(reader.ReadLogFileInfo(0));
    ASSERT_TRUE(reader.ReadLogFileInfo(1));
    // 40 bytes of memory at 4 bytes a scan leave 10 of the 0x7FFFFFFF scans reported.
    EXPECT_EQ(reader.LogFileScans(1), 10) << "a scan takes at least its 4-byte time";
    // Clears the memory size in the reader's own copy of the directory, so no new exchange is
    // needed. Three index bytes address 2^24 records.
    reader.Directory.replace(7, 4, QByteArray(4, '\0'));
    EXPECT_EQ(reader.LogFileScans(1), 1 << 24) << "no memory reported: the index's three bytes";
}

TEST_F(SondeProtocolTest, SettingsAreWrittenBackWithTheirGroupAndItem)
{
    sonde.Settings = {{"SDI-12", "Address"}, {"SiteID", ""}};
    sonde.SettingValues[0] = "X";
    sonde.SettingChoices[1] = "0=Off\n1=On";
    LogIn();
    reader.ReadSettings();
    const int sdi = reader.FindSetting("SDI-12", "Address");
    ASSERT_EQ(sdi, 1);
    EXPECT_EQ(SettingValue(reader.Settings[0]).left(2), QByteArray("X\0", 2));
    EXPECT_EQ(SettingChoices(reader.Settings[1]), "0=Off\n1=On");
    // Changes only the reader's copy; WriteSetting then sends it, with group and item in 9 bytes
    // each and the value in 16.
    SetSettingValue(reader.Settings[0], "3");
    ASSERT_TRUE(reader.WriteSetting(sdi));
    EXPECT_EQ(sonde.Writes(71).value(0), PadField("SDI-12", 9) + PadField("Address", 9) + PadField("3", 16));
    EXPECT_EQ(sonde.SettingValue(0), PadField("3", 16));
    EXPECT_FALSE(reader.WriteSetting(3)) << "no stored setting 3";
}

TEST_F(SondeProtocolTest, CurrentValuesAndFormatsAreRead)
{
    sonde.ParameterHandles = {1, 7};
    sonde.Readings = {12.5f, -3.25f};
    sonde.ReadingStatus = {0, 0x10};
    LogIn();
    // Readings are stored in the parameters, so without them there is nowhere to put a value.
    EXPECT_FALSE(reader.ReadCurrentValues()) << "no parameters read yet";
    reader.ReadParameters();
    ASSERT_TRUE(reader.ReadCurrentValues());
    // 12.5 and -3.25 are exact in binary, so the floats can be compared for equality.
    EXPECT_EQ(ReplyFloat(reader.Parameters[0].Reading, 0), 12.5f);
    EXPECT_EQ(ReplyFloat(reader.Parameters[1].Reading, 0), -3.25f);
    EXPECT_EQ(reader.Parameters[1].ReadingStatus, 0x10);
    EXPECT_EQ(reader.Parameters[0].PrecisionFormat(), "%.2f");
    ASSERT_TRUE(reader.ReadSdi12Order());
    EXPECT_EQ(reader.Sdi12Order, QByteArray("\x02\x01\x05", 3));
    ASSERT_TRUE(reader.ReadDateFormat());
    EXPECT_EQ(reader.DateOrder, 1);
    ASSERT_TRUE(reader.WriteDateFormat(2, false));
    // The length is given because the second byte is zero, at which a plain C string would end.
    EXPECT_EQ(sonde.Writes(105).value(0), QByteArray("\x02\x00", 2));
    ASSERT_TRUE(reader.WriteBatterySettings(1, 10.0f, 12.0f, 10.5f));
    EXPECT_EQ(sonde.Writes(102).value(0), QByteArray(1, '\1') + TSimulatedSonde::Bytes(10.0f) + TSimulatedSonde::Bytes(12.0f) +
                                              TSimulatedSonde::Bytes(10.5f));
    EXPECT_TRUE(reader.EnterTerminalMode());
}

// A sonde that takes the update request but never asks for the file: the update fails once the
// transfer's time-out of 15 s has passed (not after ten of them), and the progress shows nothing,
// as no block was taken.
TEST_F(SondeProtocolTest, AnUpdateWhoseFileTheSondeNeverAsksForEndsAtItsTimeOut)
{
    QTemporaryDir dir;
    const QString firmware = WriteFirmware(dir.path(), 600);
    QList<int> percents;
    TQuorvaneSonde updater{SondeTestPort, {}, {}, [&percents](const QString&, int percent, int, int) {
                               percents << percent;
                           }};
    sonde.Start();
    int level = 0;
    ASSERT_FALSE(updater.Login(level, "4162-0").isEmpty());
    // Drops what the login may have reported, so that the list holds the update's progress alone.
    percents.clear();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(updater.UpdateSoftware(0, 0, firmware));
    // About 17 s are expected; ten tries would take 150 s, far above the limit.
    EXPECT_LT(clock.elapsed(), 30000) << "the 2 s pause and the 15 s time-out, not ten tries of it";
    // The request did arrive, once, so the failure comes from the file that was never asked for.
    EXPECT_EQ(sonde.Writes(98).size(), 1);
    EXPECT_TRUE(percents.isEmpty());
}
