// Monitored series stored in a fixture workspace: merged with the stored days, or into a station
// and sensor made after the user's consent.

#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"
#include "sonde/window/LogFileTransfer.h"
#include "sonde/window/MonitoringTransferJob.h"
#include "sonde/window/OnlineMonitoringManager.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using seriestest::At;

namespace {
// The stored values of a sensor as (time, value) pairs.
std::vector<std::pair<double, float>> StoredValues(const QString& stationFolder, const QString& sensor)
{
    // Reads the series from the files again, so the tests see what was really stored and not what
    // the manager holds in memory.
    std::vector<std::pair<double, float>> values;
    TBinSensorData series(stationFolder, sensor, TDisplayChainParams{}, TWorkspaceFixture::Workspace);
    series.First();
    while (!series.AtEnd) {
        values.emplace_back(series.CurTime, series.CurValue);
        series.MoveBy(1);
    }
    return values;
}

// Runs the event loop until the condition holds, at most a generous time.
bool WaitWithEvents(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Gives -1 for a missing time, which no test here stores as a value. Times are compared with
// SameTime, as fractions of a day seldom match exactly.
float ValueAt(const std::vector<std::pair<double, float>>& values, double t)
{
    for (const auto& [time, value] : values)
        if (SameTime(time, t))
            return value;
    return -1;
}

// Each test gets its own workspace, made with the fixture object and gone with it, and English
// texts, as one question is compared word for word.
class MonitoringTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        language = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
    }
    void TearDown() override { SetLanguageOffset(language); }
    // A run over sensor 1 with readings at 10:00 and 10:30.
    std::unique_ptr<TOnlineMonitoringManager> Run(const QString& station)
    {
        auto manager = std::make_unique<TOnlineMonitoringManager>(TWorkspaceFixture::Workspace, station);
        // The order counts: sensors first, then the table, then for each time the reading followed
        // by its row.
        manager->AddSensor("1", "Level", "cm", 0, 100, 1);
        manager->CreateTable("4");
        for (auto [t, v] : {std::pair{At(2024, 6, 3, 10, 0), 99.0f}, std::pair{At(2024, 6, 3, 10, 30), 77.0f}}) {
            manager->NewValue("1", false, v, t, 0x100);
            manager->AppendRow(t);
        }
        return manager;
    }
    // The window's two steps: the copy prepared in its thread, then stored.
    static bool Transfer(TOnlineMonitoringManager& manager, const QString& sensor, const TTransferQuestions& ask)
    {
        // Without a copy (sensor not monitored, or consent refused) nothing is stored and the
        // result is false.
        const std::optional<TMonitoredSeriesCopy> copy = manager.PrepareTransfer(sensor, ask);
        if (copy)
            StoreMonitoredSeries(*copy);
        return copy.has_value();
    }
    TWorkspaceFixture workspace;
    int language = 0;
    // The questions put to the user, so a test can check their text or that there were none.
    QStringList asked;
};
} // namespace

// Stored hours and monitored readings meet at 10:00, where both have a value, while 10:30 exists
// only in the monitoring.
TEST_F(MonitoringTransferTest, MonitoredValuesJoinTheStoredDayAndWinWhereBothHaveOne)
{
    const QString folder = workspace.StationFolder("0000000001");
    CreateSensorDataStore(folder, "0001", TWorkspaceFixture::Workspace);
    // Each stored value equals its hour, so 9:00 holds 9 and the following midnight 24; a 10 left
    // at 10:00 would show that the old value had stayed.
    seriestest::WriteStoreRows(folder, "0001", seriestest::HourlyDay(At(2024, 6, 3), [](int hour) { return float(hour); }));
    auto manager = Run("1");
    // The run offered the name Level for this sensor, but the stored name has priority.
    EXPECT_EQ(manager->SensorRecord("0001")->Name, "Pegel") << "the station's sensor keeps its stored record";
    // Agrees to everything and notes the text. The callback for typing a station number stays
    // empty, as the run has a station.
    TTransferQuestions ask{[this](const QString& text) { asked << text; return true; }, {}};
    ASSERT_TRUE(Transfer(*manager, "0001", ask));
    EXPECT_TRUE(asked.isEmpty()) << "the station exists";

    const auto values = StoredValues(folder, "0001");
    EXPECT_EQ(ValueAt(values, At(2024, 6, 3, 10, 0)), 99) << "monitoring wins";
    EXPECT_EQ(ValueAt(values, At(2024, 6, 3, 10, 30)), 77);
    EXPECT_EQ(ValueAt(values, At(2024, 6, 3, 9, 0)), 9) << "stored values stay";
    EXPECT_EQ(ValueAt(values, At(2024, 6, 4, 0, 0)), 24);
    EXPECT_FALSE(Transfer(*manager, "0007", ask)) << "not monitored";
}

TEST_F(MonitoringTransferTest, AMissingStationIsMadeOnlyWithConsentAndATypedNumberIsChecked)
{
    {
        auto manager = Run("9");
        // Notes the question and refuses.
        TTransferQuestions no{[this](const QString& text) { asked << text; return false; }, {}};
        EXPECT_FALSE(Transfer(*manager, "0001", no));
        EXPECT_EQ(asked.value(0), "Station 0000000009 has not been entered! Create new entry?");
        EXPECT_FALSE(QDir(workspace.StationFolder("0000000009")).exists()) << "nothing written";
    }
    // With no station number the manager has to ask for one, which the second callback answers.
    auto manager = Run("");
    TTransferQuestions typed{[](const QString&) { return true; }, [](QString& answer) {
                                 answer = "../x";
                                 return true;
                             }};
    ASSERT_TRUE(Transfer(*manager, "0001", typed));
    // Of the typed text only the letter survives, in upper case and padded with zeros to ten
    // characters.
    EXPECT_EQ(manager->StationNo, "000000000X") << "kept as an identifier, never as a path";
    TSsParameter record;
    ASSERT_TRUE(ReadSensorParams(nullptr, workspace.StationFolder("000000000X"), "0001", TWorkspaceFixture::Workspace, record));
    // This sensor is new, so here the name given to the run is used.
    EXPECT_EQ(record.Name, "Level");
    const auto values = StoredValues(workspace.StationFolder("000000000X"), "0001");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].second, 77);
}

TEST_F(MonitoringTransferTest, ADownloadedLogIsImportedThroughAFileOfItsOwnThatIsRemoved)
{
    // Names and units stand in two heading lines. The assignment keys join them in upper case with
    // a colon, so Temp with C becomes TEMP:C, and pH, which has no unit, becomes PH: with nothing
    // after it.
    const QStringList log = {"Device : QV-5", "", "Date;Time;Temp;pH", "YYYY/MM/DD;hh:mm:ss;C;", "2021/03/12;10:00:00;12.5;7.1",
                             "2021/03/12;10:15:00;12.7;7.2"};
    const TMultiColumnOutcome outcome = ImportDownloadedLog(TWorkspaceFixture::Workspace, "77", log, {{"TEMP:C", 1}, {"PH:", 7}},
                                                            SondeParameterList({"1=Temperature;TEMP;C;-5;40", "7=pH;PH;;0;14"}));
    EXPECT_EQ(outcome.Station, "0000000077");
    EXPECT_TRUE(outcome.Protocol.last().startsWith("+[0000000077/0007] ")) << outcome.Protocol.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(workspace.ProgramFolder() + "/Monitoring/TmpLogFile.txt")) << "no shared file";
    // Here a station number with path characters is refused with an exception, unlike the typed
    // one above, which is reduced to an identifier.
    EXPECT_THROW(ImportDownloadedLog(TWorkspaceFixture::Workspace, "../x", log, {}, {}), EInvalidNumber);
}

// Covers three ways a job can fail: a step without a copy, an exception while preparing, and an
// error while storing.
TEST_F(MonitoringTransferTest, AJobStoresSensorsInAWorkerAndStopsAtTheFirstThatFails)
{
    auto manager = Run("1");
    QStringList progress;
    std::optional<std::pair<bool, QString>> end;
    // Runs one job to its end. Progress and result are cleared first so nothing is left from the
    // job before, and both callbacks are set before Start, so that no report is missed.
    const auto job = [&](QList<TMonitoringTransferJob::TStep> steps, std::function<std::optional<TMonitoredSeriesCopy>(const QString&)> prepare) {
        progress.clear();
        end.reset();
        auto transfer = std::make_unique<TMonitoringTransferJob>(steps, prepare);
        transfer->Progress = [&](int k, int count, const QString& name) { progress << QStringLiteral("%1/%2 %3").arg(k).arg(count).arg(name); };
        transfer->Finished = [&](bool stored, const QString& error) { end = {stored, error}; };
        transfer->Start();
        // The job object must live until Finished has been called, so the wait stands here, before
        // it is handed back to a caller that drops it.
        EXPECT_TRUE(WaitWithEvents([&] { return end.has_value(); }));
        return transfer;
    };
    TTransferQuestions ask{[](const QString&) { return true; }, {}};
    const auto fromManager = [&](const QString& sensor) { return manager->PrepareTransfer(sensor, ask); };

    // The second sensor is not monitored, so its step yields no copy and the job ends there, with
    // the first sensor already stored.
    job({{"0001", "Level"}, {"0007", "pH"}, {"0001", "Again"}}, fromManager);
    EXPECT_EQ(progress, (QStringList{"1/3 Level", "2/3 pH"})) << "no third step after a failure";
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->first);
    EXPECT_TRUE(end->second.isEmpty()) << "not monitored: no error to show";
    EXPECT_EQ(ValueAt(StoredValues(workspace.StationFolder("0000000001"), "0001"), At(2024, 6, 3, 10, 30)), 77) << "the first is stored";

    // The exception's text must arrive as the error of the job instead of leaving it.
    job({{"0001", "Level"}}, [](const QString&) -> std::optional<TMonitoredSeriesCopy> { throw std::runtime_error("disk full"); });
    EXPECT_EQ(end, (std::pair<bool, QString>{false, "disk full"}));

    // The copy is made by hand and the station folder removed, so preparing succeeds and the error
    // can only come from storing.
    TMonitoredSeriesCopy unwritable{TWorkspaceFixture::Workspace, "0000000001", "0001", true, {{0x100, At(2024, 6, 3, 11, 0), 5}}};
    QDir(workspace.StationFolder("0000000001")).removeRecursively();
    job({{"0001", "Level"}}, [&](const QString&) { return std::optional(unwritable); });
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->first);
    EXPECT_FALSE(end->second.isEmpty()) << "a store error from the worker is reported";
}
