#include "core/base/ProgramOptions.h"
#include "sonde/download/LogFileDownload.h"
#include "tests/sonde_link/SondeFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>

namespace {

constexpr std::int32_t Noon = 1262347200;  // 2010-01-01 12:00:00

TSimLogFile TwoParameterFile(const QByteArray& name, int id)
{
    TSimLogFile file;
    file.Id = id;
    file.Name = name;
    file.Created = Noon - 3600;
    file.Parameters = {{1, "Temp", "\xF8" "C", "%.2f"}, {22, "Depth", "m", "%f"}};
    file.SetupRows = {{"Start DT", TSimulatedSonde::Bytes(Noon)}, {"Interval", TSimulatedSonde::Bytes(std::int32_t(900))}};
    return file;
}

// Collects what the workers report, from their threads.
class TEventLog {
public:
    void Add(const TLogFileEvent& event)
    {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
    QList<TLogFileState> StatesOf(int port) const
    {
        const std::lock_guard lock(mutex);
        QList<TLogFileState> states;
        for (const TLogFileEvent& e : events)
            if (e.Port == port && e.State != TLogFileState::Reading && (states.isEmpty() || states.last() != e.State))
                states << e.State;
        return states;
    }

private:
    mutable std::mutex mutex;
    std::vector<TLogFileEvent> events;
};

QByteArray Golden(const QString& name)
{
    QFile file(TestDataPath("sonde/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class LogFileDownloadTest : public SondeFixture {
protected:
    void SetUp() override
    {
        SondeFixture::SetUp();
        ASSERT_TRUE(secondPty.Valid());
        SetComPortDevice(SondeTestPort + 1, secondPty.SlavePath);
        saved = ProgramOptions;
        ProgramOptions.DateOrder = 2;
        ProgramOptions.YearDigits = 4;
        ProgramOptions.DateSeparator = 3;
        ProgramOptions.TimeSeparator = 2;

        TSimLogFile first = TwoParameterFile("Test:1", 4);
        first.Records = {TSimulatedSonde::DataRecord(Noon, {{0x00, 12.345678f}, {0x00, 3.5f}}),
                         TSimulatedSonde::Annotation("Cleaned \"probe\""),
                         TSimulatedSonde::DataRecord(Noon + 900, {{0x30, 12.5f}, {0x10, 0.0f}}),
                         QByteArray(91, '\0'),
                         TSimulatedSonde::DataRecord(Noon + 1800, {{0x00, -1.25f}, {0x00, 1234567.0f}})};
        sonde.LogFiles = {first};
        TSimLogFile broken = TwoParameterFile("Lake", 2);
        broken.Records = {TSimulatedSonde::DataRecord(Noon, {{0x00, 7.0f}, {0x00, 1.0f}}), QByteArray(25, '\x01'),
                          TSimulatedSonde::DataRecord(Noon + 900, {{0x00, 8.0f}, {0x00, 2.0f}})};
        other.Model = "Reef";
        other.Serial = "77";
        other.LogFiles = {broken};
        sonde.Start();
        other.Start();
    }
    void TearDown() override
    {
        other.Stop();
        SetComPortDevice(SondeTestPort + 1, {});
        SetComPortOwner(SondeTestPort + 1, ComPortFree);
        ProgramOptions = saved;
        SondeFixture::TearDown();
    }

    // Downloads log file 1 of both sondes and waits (generously) until both workers are done.
    void Download(int style, bool deleteAfter, const QString& password = QStringLiteral("4162-0"))
    {
        TLogFileDownloadManager manager({style, folder.path() + '/', password, deleteAfter},
                                        [this](const TLogFileEvent& e) { events.Add(e); });
        manager.AddRequest(SondeTestPort, {1, "Test:1", 0});
        manager.AddRequest(SondeTestPort + 1, {1, "Lake", 1});
        manager.Start();
        QElapsedTimer waited;
        waited.start();
        while (!manager.Idle() && waited.elapsed() < 60000)
            QThread::msleep(20);
        ASSERT_TRUE(manager.Idle());
    }

    QByteArray Written(const QString& name) const
    {
        QFile file(folder.path() + '/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TPtyPair secondPty;
    TSimulatedSonde other{secondPty};
    QTemporaryDir folder;
    TEventLog events;
    TProgramOptions saved;
};

TEST_F(LogFileDownloadTest, TwoSondesAtOnceInEveryStyle)
{
    for (const int style : {LogStylePrintable, LogStyleSpreadsheet, LogStylePlain}) {
        Download(style, false);
        const QString suffix = QStringLiteral("-%1.txt").arg(style);
        EXPECT_EQ(Written("Test1 [Fathomer - 0123].txt"), Golden("complete" + suffix)) << style;
        EXPECT_EQ(Written("Lake [Reef - 77].txt"), Golden("incomplete" + suffix)) << style;
    }
    EXPECT_EQ(events.StatesOf(SondeTestPort).last(), TLogFileState::Saved);
    EXPECT_EQ(events.StatesOf(SondeTestPort + 1).last(), TLogFileState::Failed);
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree);
    EXPECT_EQ(ComPortOwner(SondeTestPort + 1), ComPortFree);
}

TEST_F(LogFileDownloadTest, OnlyCompleteSavedFilesAreDeletedInTheSonde)
{
    Download(LogStylePlain, true);
    EXPECT_EQ(sonde.DeletedIds(), QList<int>{4});
    EXPECT_TRUE(other.DeletedIds().isEmpty()) << "an incomplete download keeps the sonde's file";
    EXPECT_EQ(events.StatesOf(SondeTestPort),
              (QList<TLogFileState>{TLogFileState::ReadingSetup, TLogFileState::Saved, TLogFileState::Deleting,
                                    TLogFileState::Deleted}));
}

TEST_F(LogFileDownloadTest, RefusedLoginReadsAndDeletesNothing)
{
    Download(LogStylePlain, true, QStringLiteral("nope"));
    EXPECT_TRUE(sonde.DeletedIds().isEmpty());
    EXPECT_TRUE(other.DeletedIds().isEmpty());
    EXPECT_EQ(events.StatesOf(SondeTestPort), QList<TLogFileState>{TLogFileState::Failed});
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ComPortOwner(SondeTestPort), ComPortFree) << "a refused login still releases the port";
}

TEST(LogFileText, FileNameLosesWhatCannotStandInIt)
{
    EXPECT_EQ(LogTextFileName("Test:1", "Fathomer / 0123"), "Test1 [Fathomer - 0123].txt");
    EXPECT_EQ(LogTextFileName("a*b?c<d>e|f\"g=h\\i", "M / S"), "abcdefghi [M - S].txt");
}
