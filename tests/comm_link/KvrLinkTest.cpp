// A KVR7000 station read through the connection object: the driver's run on the connection's
// port against a logger played on the pty, its station description handed to the description
// import and its data lines stored in the workspace.

#include "comm/kvr7000/KvrRegistry.h"
#include "comm/kvr7000/KvrRequests.h"
#include "comm/kvr7000/KvrStationRead.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "intake/import/ImportByExtension.h"
#include "platform/port/PexaPort.h"
#include "tests/comm_kvr7000/KvrTestData.h"
#include "tests/comm_link/LinkFixture.h"
#include "tests/core/WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <thread>

namespace {

const TKvrAddress Own{16, 0, 0};
const TKvrAddress Logger{5, 0x123, 0x456};
const QString MassMemoryStation = QStringLiteral("0000000006");

class RecordingStationXml : public IStationXmlService {
public:
    QString AddStationFromXml(int workspace, const QString& text) override
    {
        Calls << QStringLiteral("%1 %2").arg(workspace).arg(text);
        return QStringLiteral("+");
    }
    QStringList Calls;
};

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A logger registered as stations 4, 5 and 6 of the fixture's workspace, its parameters already
// read, and station 6 (mass memory) in the workspace with the logger's port 0x21 as sensor 0021.
class KvrLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        savedOptions = ProgramOptions;
        ProgramOptions.KVR7000_CodePays = Own.Country;
        ProgramOptions.KVR7000_AdrCommune = Own.Commune;
        ProgramOptions.KVR7000_AdrRecepteur = Own.Receiver;
        ASSERT_EQ(RegisterStation(Logger, TWorkspaceFixture::Workspace, {3500, 10, 10000, 0}).size(), 6);
        QFile parameters(LoadParamRow(TWorkspaceFixture::Workspace, MassMemoryStation)->ParameterFile);
        ASSERT_TRUE(parameters.open(QIODevice::WriteOnly));
        parameters.write(StationFile());
        parameters.close();
        ws.AddStation(MassMemoryStation, "Logger");
        TSsParameter sensor;
        InitSensorParams("0021", sensor);
        sensor.Aperiodic = 1;
        sensor.Interval = 0;
        ws.AddSensor(MassMemoryStation, sensor);
        TService<IStationXmlService>::Register(&stationXml);
    }
    void TearDown() override
    {
        TService<IStationXmlService>::Register(nullptr);
        ProgramOptions = savedOptions;
        LinkTest::TearDown();
    }

    // Reads station's stored data of the given days while the logger answers its mass memory
    // request with values.
    std::unique_ptr<TKomObj> Read(const QString& station, const QByteArray& values)
    {
        auto kom = NewLink();
        kom->Params.WorkspaceDir = ws.WorkspaceFolder();
        EXPECT_TRUE(kom->Connect());
        kom->Params.Protocol = 5;
        kom->Params.RunMode = rmStoredData;
        kom->Params.StationNumber = station;
        kom->Params.Kvr7000Setting1 = Logger.Country;
        kom->Params.Kvr7000Setting2 = Logger.Commune;
        kom->Params.Kvr7000Setting3 = Logger.Receiver;
        kom->Params.DateFrom = Day;
        kom->Params.DateTo = Day;
        const TKvrAddressing addressing(Own, Logger);
        const TKvrPeriod period = KvrTransferPeriod(KvrMassMemory, Day, Day, NowDateTime());
        std::thread logger([&] {
            if (!values.isEmpty() &&
                pty.Read(10000, addressing.Request(3, 1, KvrMeasurementRequest(TKvrFile::MassMemory, period)))
                    .size())
                pty.Write(Answer(addressing.ReplyPrefix(3, 2), values));
        });
        kom->ReadStation();
        logger.join();
        return kom;
    }

    std::vector<std::pair<double, float>> StoredValues()
    {
        std::vector<std::pair<double, float>> values;
        TBinSensorData data(ws.StationFolder(MassMemoryStation), "0021", TDisplayChainParams{},
                            TWorkspaceFixture::Workspace);
        for (data.First(); !data.AtEnd; data.MoveBy(1)) {
            values.emplace_back(data.CurTime, data.CurValue);
            if (data.CurTime >= data.LastTime)
                break;
        }
        return values;
    }

    static constexpr TDateTime Day = 36526; // 1 January 2000
    TGermanFormats formats;
    TWorkspaceFixture ws;
    TProgramOptions savedOptions;
    RecordingStationXml stationXml;
};

QByteArray Value(TDateTime time, const char* hex)
{
    return Hex("c021") + DateTimeToStamp(time) + Hex(hex);
}

} // namespace

TEST_F(KvrLinkTest, ReadStoresTheValuesAndDescribesTheStation)
{
    const auto kom = Read(MassMemoryStation, Value(Day + 0.5, "0102") + Value(Day + 0.75, "0003"));
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    EXPECT_EQ(kom->Port()->ReceiveMode, 1);
    const auto values = StoredValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0].first, Day + 0.5, 1e-6);
    EXPECT_EQ(values[0].second, 258);
    EXPECT_EQ(values[1].second, 3);
    ASSERT_EQ(stationXml.Calls.size(), 1);
    EXPECT_TRUE(stationXml.Calls[0].startsWith("1 <STATION>\n<STATIONID>0000000006</STATIONID>\n"));
    EXPECT_TRUE(stationXml.Calls[0].contains("<SENSORID>0021</SENSORID>"));
    EXPECT_EQ(FileBytes(KvrImportFile()), "<STATION>0000000006</STATION><SENSOR>0021</SENSOR>\r\n"
                                          "01.01.2000;12:00;258\r\n01.01.2000;18:00;3\r\n");
}

TEST_F(KvrLinkTest, KeptLinesLieInTheDriversOwnFolder)
{
    Read(MassMemoryStation, Value(Day + 0.5, "0102"));
    EXPECT_FALSE(FileBytes(KvrFolder() + "/import.txt").isEmpty());
    // No second folder whose name differs from the driver's only in case.
    EXPECT_FALSE(QDir(ProgramDir()).entryList(QDir::Dirs).contains("kvr"));
}

TEST_F(KvrLinkTest, FailedRunsAreReportedAndKeepTheLastImportedLines)
{
    Read(MassMemoryStation, Value(Day + 0.5, "0102"));
    const QByteArray kept = FileBytes(KvrImportFile());
    ASSERT_FALSE(kept.isEmpty());

    // A port without a sensor in the workspace: nothing is stored, so the lines stay as they were.
    EXPECT_EQ(Read(MassMemoryStation, Hex("c022") + DateTimeToStamp(Day + 0.5) + Hex("0001"))->ErrorCode,
              keNoAnswer);
    EXPECT_EQ(FileBytes(KvrImportFile()), kept);

    // A station the receiver does not know reads nothing.
    const auto unregistered = Read(QStringLiteral("0000000001"), {});
    EXPECT_EQ(unregistered->ErrorCode, keNoAnswer);
    EXPECT_TRUE(unregistered->ErrorText.contains("0000000001"));
    EXPECT_TRUE(owner.status.contains(unregistered->ErrorText));
}
