// Macros sent over a private session bus (the suite runs under dbus-run-session) to the desktop
// command service, as another program on the desktop sends them.

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "platform/ipc/IpcServer.h"
#include "shell/command/SelectTopic.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

class DesktopCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        station17 = tree.AddChild(nullptr, "Station 17");
        station18 = tree.AddChild(nullptr, "Station 18");
        sensorNode = tree.AddChild(station18, "Sensor 1");
        topic.FindStation = [this](int workspace, const QString& station) -> TTreeNode* {
            looked << QString::number(workspace) + '/' + station;
            return station.endsWith("17") ? station17 : station.endsWith("18") ? station18 : nullptr;
        };
        topic.Select = [this](TTreeNode* node) { selected << (node ? node->Text() : QStringLiteral("none")); };
        topic.Evaluate = [this](TTreeNode* node) { evaluated << node->Text(); };
        server.MacroHandler = [this](const QStringList& lines) {
            topic.ExecuteMacro(lines);
            server.SetServerItem(topic.ServerItem());
        };
        QString error;
        ASSERT_TRUE(server.Start(error)) << error.toStdString();
    }

    // Calls a method of the service from a connection of its own, as another program would.
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
        QDBusMessage message = QDBusMessage::createMethodCall(IpcServiceName, IpcObjectPath, IpcInterfaceName, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(PumpUntil([&] { return pending.isFinished(); }));
        return pending.reply();
    }
    void Macro(const QString& lines) { EXPECT_EQ(Call("ExecuteMacro", {lines}).type(), QDBusMessage::ReplyMessage); }
    QString Item() { return Call("ServerItem").arguments().value(0).toString(); }

    TStationTree tree;
    TTreeNode* station17 = nullptr;
    TTreeNode* station18 = nullptr;
    TTreeNode* sensorNode = nullptr;
    TSelectTopic topic;
    TIpcServer server;
    QStringList looked, selected, evaluated;
};

}  // namespace

TEST_F(DesktopCommandsTest, StationMacrosSelectAndEvaluate)
{
    Macro("mn:17");
    EXPECT_EQ(looked, QStringList({"1/0000000017"}));
    EXPECT_EQ(selected, QStringList({"Station 17"}));

    Macro("MN+:17");  // a station without sensors: nothing selected, nothing opened
    EXPECT_EQ(selected.last(), "none");
    EXPECT_TRUE(evaluated.isEmpty());

    Macro("Mn+:18\nMN:17");  // only the first line counts
    EXPECT_EQ(selected.last(), "Sensor 1");
    EXPECT_EQ(evaluated, QStringList({"Sensor 1"}));
    EXPECT_EQ(looked.size(), 3);

    Macro("MN:../17");  // not a station number: selects nothing
    EXPECT_EQ(selected.last(), "none");
}

TEST_F(DesktopCommandsTest, ReadJobTriggersTheNamedReadingJob)
{
    struct TScheduler : IJobSchedulerService {
        void LoadJobs() override {}
        void Tick() override {}
        bool AllJobsIdle() override { return true; }
        void Shutdown() override {}
        void RunRawDataConversion(int, bool) override {}
        void TriggerJobByName(int kind, const QString& name) override { triggered << QString::number(kind) + ':' + name; }
        QStringList triggered;
    } scheduler;
    TService<IJobSchedulerService>::Register(&scheduler);
    Macro("readjob:Pegel Nord");
    TService<IJobSchedulerService>::Register(nullptr);
    EXPECT_EQ(scheduler.triggered, QStringList({"1:Pegel Nord"}));
}

TEST_F(DesktopCommandsTest, AliveLeavesItsAnswerInTheServerItem)
{
    const TClockScope clock([] { return EncodeDate(2026, 12, 15) + EncodeTime(14, 7, 9); });
    EXPECT_EQ(Item(), "");
    Macro("alive");
    EXPECT_EQ(Item(), "ALIVE: " + FormatTimeUser(EncodeDate(2026, 12, 15) + EncodeTime(14, 7, 9)));
}

// The answer is in the system's time format, whatever the user's separator of the sonde display.
TEST_F(DesktopCommandsTest, AliveAnswersInTheSystemsTimeFormatWithTheUserSeparatorSetToNone)
{
    const TGermanFormats german;
    const TClockScope clock([] { return EncodeDate(2026, 12, 15) + EncodeTime(21, 7, 53); });
    const int separator = ProgramOptions.TimeSeparator;
    ProgramOptions.TimeSeparator = 1;  // none
    Macro("ALIVE");
    ProgramOptions.TimeSeparator = separator;
    EXPECT_EQ(Item(), "ALIVE: 21:07:53");
}

namespace {

// A workspace with the import station and a folder of files that a desktop command names.
struct TDropFolder {
    TDropFolder()
    {
        AddImportStation(ws);
        QDir().mkpath(Path);
    }
    // A file of values for sensor 0003 of the station (station 12 unless told).
    void Write(const QString& name, const QByteArray& values, const QByteArray& station = "12")
    {
        QFile file(Path + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<STATION>" + station + "</STATION><SENSOR>3</SENSOR>\r\n" + values);
    }

    const TGermanFormats formats;
    TWorkspaceFixture ws;
    const QString Path = ws.ProgramFolder() + "/Drop";
};

}  // namespace

TEST_F(DesktopCommandsTest, ImportBlocksImportEveryFileInOrder)
{
    TDropFolder drop;
    const TWorkspaceFixture& ws = drop.ws;
    const QString& folder = drop.Path;
    drop.Write("First.txt", "12.03.2021;10:00;1\r\n");
    drop.Write("Second.txt", "12.03.2021;11:00;2\r\n12.03.2021;12:00;3\r\n");
    // Lower-case tags, a block without WORKSPACE, and a path that an old client sent in upper case.
    Macro("<import><file>" + folder + "/First.txt</file><workspace>1</workspace></import>"
          "<IMPORT><FILE>" + folder.toUpper() + "/SECOND.TXT</FILE></IMPORT>");
    EXPECT_EQ(StoredValues(ws, "0003").size(), 3u);
    EXPECT_TRUE(QFile::exists(folder + "/First.txt"));  // an imported file stays where it is

    drop.Write("Third.txt", "12.03.2021;13:00;4\r\n");
    Macro("<IMPORT><FILE>" + folder + "/Third.txt</FILE><WORKSPACE>100</WORKSPACE></IMPORT>");
    EXPECT_EQ(StoredValues(ws, "0003").size(), 3u);  // no workspace 100: skipped
}

TEST_F(DesktopCommandsTest, ImportBlocksMoveAFailedFileToErrorAndLeaveAnImportedOne)
{
    TDropFolder drop;
    const QString& folder = drop.Path;
    drop.Write("Good.txt", "12.03.2021;10:00;1\r\n");
    drop.Write("Bad.txt", "12.03.2021;10:00;1\r\n", "99"); // no such station
    Macro("<IMPORT><FILE>" + folder + "/Bad.txt</FILE></IMPORT><IMPORT><FILE>" + folder +
          "/Good.txt</FILE></IMPORT>");
    EXPECT_EQ(StoredValues(drop.ws, "0003").size(), 1u);
    EXPECT_TRUE(QFile::exists(folder + "/Good.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/Bad.txt"));
    EXPECT_TRUE(QFile::exists(folder + "/Error/Bad.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/Error/Good.txt"));
}

// A command sent again after its file failed and went to "Error": the log says the file is not
// there, and nothing is copied or created.
TEST_F(DesktopCommandsTest, ImportOfAFileNoLongerThereSaysSo)
{
    TDropFolder drop;
    const QString& folder = drop.Path;
    drop.Write("Bad.txt", "12.03.2021;10:00;1\r\n", "99");
    const QString command = "<IMPORT><FILE>" + folder + "/Bad.txt</FILE></IMPORT>";
    Macro(command);
    ASSERT_TRUE(QFile::exists(folder + "/Error/Bad.txt"));
    QStringList logged;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { logged << line; });
    Macro(command);
    SetProgramLogSink(previous);
    EXPECT_EQ(logged,
              QStringList{"Desktop command: " + folder + "/Bad.txt does not exist, nothing imported"});
    EXPECT_EQ(QDir(folder + "/Error").entryList(QDir::Files), QStringList{"Bad.txt"});
}

TEST(FindPathIgnoringCaseTest, MatchesEveryPartOrGivesThePathBack)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Data/Sub"));
    QFile file(dir.filePath("Data/Sub/Values.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(FindPathIgnoringCase(dir.filePath("DATA/SUB/VALUES.TXT")), dir.filePath("Data/Sub/Values.txt"));
    EXPECT_EQ(FindPathIgnoringCase(dir.filePath("Data/Sub/Values.txt")), dir.filePath("Data/Sub/Values.txt"));
    EXPECT_EQ(FindPathIgnoringCase(dir.filePath("DATA/NONE.TXT")), dir.filePath("DATA/NONE.TXT"));
}
