#include "comm/alarms/AlarmRunObj.h"
#include "comm/alarms/AlarmTriggerGroups.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "shell/ShellState.h"
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/SimulatedLogger.h"

#include <QFile>

namespace {

class TRecordingAlarmList : public IAlarmListService {
public:
    void AddAlarmListEntry(int alarmType, int, double, int workspace, const QString& station, const QString& sensor,
                           const QString& message, int, int notifyAddress, int) override
    {
        entries << QStringLiteral("%1|%2|%3|%4|%5").arg(alarmType).arg(workspace).arg(station, sensor).arg(notifyAddress);
        messages << message;
    }
    QStringList entries, messages;
};

// A station behind a Hayes modem reports a limit alarm of its configured sensor 0001 and a
// status-bit alarm of sensor 0009, which the configuration does not name.
class AlarmCallTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        savedDataDir = ProgramDataDir;
        ProgramDataDir = dataFolder.path();
        TService<IAlarmListService>::Register(&alarmList);

        TAlmObj c;
        c.Params.Name = "Weirs";
        TAlmEntry e;
        e.Workspace = " 1";
        e.StationNumber = "0012345678";
        e.SensorNumber = "0001";
        e.MessageAddress = 100001;
        e.TriggerGroups = 2;
        c.Entries = {e};
        WriteAlarmConfig(c, 3);
        TTriggerGroups groups = LoadTriggerGroups();
        AddToTriggerGroup(groups, 1, "North");
        AddToTriggerGroup(groups, 2, "South");

        logger.Speed = 0;
        logger.DataBits = 0;
        logger.ModemInFront = true;
        logger.AlarmItems = "K06 00000001K20        1000125K13140326070K13101530071K52 35 00150"
                            "K06 97000009K52 70 00001";
        logger.Start();
    }
    void TearDown() override
    {
        logger.Stop();
        TService<IAlarmListService>::Register(nullptr);
        ProgramDataDir = savedDataDir;
        LinkTest::TearDown();
    }
    std::unique_ptr<TKAlmRunObj> NewRun()
    {
        auto run = std::make_unique<TKAlmRunObj>(3);
        run->SetPathReader([this](int) {
            TKomPortParameter path = DeliveredCommPaths()[pathKind];
            path.COMNR = Com;
            return path;
        });
        run->Init();
        return run;
    }
    QStringList ModemCommands() const
    {
        QStringList lines;
        for (const QByteArray& line : logger.Commands())
            if (line.contains("AT"))
                lines << QString::fromLatin1(line);
        return lines;
    }

    QTemporaryDir dataFolder;
    QString savedDataDir;
    int pathKind = pkHayesModem;
    TSimulatedLogger logger{pty};
    TRecordingAlarmList alarmList;
};

}  // namespace

TEST_F(AlarmCallTest, CallIsAnsweredListedLoggedAndTriggersTheGroupsOfConfiguredSensors)
{
    auto run = NewRun();
    EXPECT_FALSE(run->CheckCall());
    EXPECT_EQ(run->RunTexts().StatusText, LangText(5602));
    EXPECT_EQ(ComPortOwner(Com), AlmOwnerCode(3));
    EXPECT_EQ(ModemCommands(), (QStringList{"AT", "AT&FE0V1", "ATS0=1"}));

    logger.Ring();
    ASSERT_TRUE(WaitUntil([&] { return run->CheckCall(); }));
    EXPECT_EQ(run->RunTexts().StatusText, LangText(5601));
    run->ExecuteCall();

    ASSERT_EQ(alarmList.entries.size(), 2);
    EXPECT_EQ(alarmList.entries[0], "100|1|0012345678|0001|100001");
    EXPECT_TRUE(alarmList.messages[0].contains("(Gavrel) >= 15.0"));
    EXPECT_FALSE(alarmList.messages[0].contains(LangText(8750)));
    // Not configured: listed as unknown, workspace 0, no message.
    EXPECT_EQ(alarmList.entries[1], "100|0|0012345678|0009|0");
    EXPECT_TRUE(alarmList.messages[1].contains(LangText(8750)));

    QFile protocol(run->Config().Params.ProtocolFile);
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(protocol.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("0012345678/0001       ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("0012345678/0009/01-1")) << lines[1].toStdString();
    EXPECT_GT(run->LastAlarmTime(), 0);

    // Group B only (the unknown sensor adds none); the port stays ready for the next call.
    EXPECT_EQ(run->Finish(false), QStringList{"North"});
    EXPECT_EQ(run->RunTexts().StatusText, LangText(5603));
    EXPECT_TRUE(run->Kom().PortOpen);

    // Giving up the line switches the modem's auto-answer off and releases the port.
    run->CloseAlarmLink(true);
    EXPECT_EQ(ModemCommands().last(), ModemAutoAnswerOff);
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

TEST_F(AlarmCallTest, ModemThatRefusesTheAcceptCommandLeavesThePortFree)
{
    logger.Stop();  // its settings are read by its own thread
    logger.ModemInFront = false;  // nobody answers "AT"
    logger.Start();
    auto run = NewRun();
    EXPECT_FALSE(run->CheckCall());
    EXPECT_EQ(run->RunTexts().StatusText, LangText(5600));
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    EXPECT_FALSE(ModemCommands().contains("ATS0=1"));
}

// Every delivered modem path readies its modem to answer a station's call by itself (auto-answer),
// not with the answer-now command, which a modem without a ringing call ends with "NO CARRIER".
TEST_F(AlarmCallTest, DeliveredModemPathsReadyTheLineForCalls)
{
    for (int kind : {pkHayesModem, pkIsdnTerminal, pkHybridModem, pkV23Modem}) {
        pathKind = kind;
        auto run = NewRun();
        EXPECT_FALSE(run->CheckCall()) << kind;
        EXPECT_EQ(run->RunTexts().StatusText, LangText(5602)) << kind;
        EXPECT_EQ(ComPortOwner(Com), AlmOwnerCode(3)) << kind;
        run->CloseAlarmLink(true);
    }
}
