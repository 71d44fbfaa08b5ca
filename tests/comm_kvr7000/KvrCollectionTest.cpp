/*
 * Runs whole station collections against a simulated logger on a pseudo terminal and checks the
 * returned lines, the files left on disk and the status calls. Without a stored parameter file a
 * run fetches the parameters and no data; once the file is there, the next run asks for
 * measurements. The tests therefore either run twice or write the parameter file themselves.
 * Damaged answers are made by flipping one bit in a correct one.
 */
#include "comm/kvr7000/KvrCollection.h"
#include "comm/kvr7000/KvrRegistry.h"
#include "comm/kvr7000/KvrRequests.h"
#include "tests/core/WorkspaceFixture.h"
#include "KvrPtyTest.h"
#include "KvrTestData.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

constexpr int Com = 11;
const TKvrAddress Own{5, 291, 1};
// Commune 0x123 is 291, the same as in Own.
const TKvrAddress Logger{5, 0x123, 0x456};

// A file that cannot be opened reads as empty, so comparisons with it fail instead of stopping the
// test.
QByteArray FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registered logger (stations 4, 5 and 6 of the fixture's workspace) behind a pty.
class KvrCollectionTest : public TKvrPtyTest<Com> {
protected:
    void SetUp() override
    {
        TKvrPtyTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the stations are registered.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RegisterStation(Logger, TWorkspaceFixture::Workspace, {3500, 10, 10000, 0}).size(), 6);
    }

    // Runs one collection while a second thread plays the logger, which reads with the expected
    // request and then writes the prepared answer. What the status callbacks reported is left in
    // Said, Running and LastState for the test to check.
    TKvrCollection Collect(const QString& station, const QByteArray& request, const QByteArray& answer)
    {
        // A thread that is still joinable when destroyed ends the program. The holder declared
        // further down is destroyed first and joins it, on a normal return and on an exception
        // alike.
        std::thread logger([&] {
            pty.Read(10000, request);
            pty.Write(answer);
        });
        QStringList said;
        TKvrRunStatus status;
        // Captions and information texts go into one list, so Said keeps them in the order in
        // which they were reported.
        status.Caption = status.Information = [&](const QString& text) { said << text; };
        status.Transfer = [&](const TKvrTransferState& state) { LastState = state; };
        status.Running = [&](bool running) { Running << running; };
        Running.clear();
        // The simulated logger is waited for also when the run raises.
        const std::unique_ptr<std::thread, void (*)(std::thread*)> joined(&logger, [](std::thread* t) { t->join(); });
        const TKvrCollection result =
            CollectKvrStation(port, {Own, Logger, TWorkspaceFixture::Workspace, station, Start, Start + 1, {}}, status);
        // Replaces the texts of the previous run. When the run raises, this line is not reached
        // and the older texts remain.
        Said = said;
        return result;
    }

    static constexpr TDateTime Start = 36526;  // 1 January 2000
    TWorkspaceFixture workspace;
    const TKvrAddressing addressing{Own, Logger};
    QStringList Said;
    QList<bool> Running;
    TKvrTransferState LastState;
};

}  // namespace

TEST_F(KvrCollectionTest, FirstRunReadsParametersOnlyThenDataFollow)
{
    const QString parameterFile = LoadParamRow(TWorkspaceFixture::Workspace, "6")->ParameterFile;
    const QByteArray parameters = StationFile();
    // The request goes out with kind 3 and sub-kind 1, and the logger answers with kind 3 and
    // sub-kind 2.
    const TKvrCollection first = Collect("6", addressing.Request(3, 1, KvrParameterRequest()),
                                         Answer(addressing.ReplyPrefix(3, 2), parameters));
    EXPECT_TRUE(first.Lines.isEmpty());
    EXPECT_EQ(first.Outcome, TKvrRunOutcome::ParametersRead);
    EXPECT_EQ(port.ReceiveMode, 1);
    EXPECT_EQ(FileText(parameterFile), parameters);
    // The stored parameter file must not be readable by the group or by others.
    EXPECT_EQ(QFile(parameterFile).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    const QByteArray report = FileText(parameterFile + ".txt");
    EXPECT_TRUE(report.contains("Adresse KVR7000 Hex : 05 123 456\r\n"));
    EXPECT_FALSE(report.contains("ab12"));
    EXPECT_TRUE(Said.value(0).startsWith("Téléchargement terminé des paramétres avec succés"));

    // The next run of the mass-memory station reads its data.
    const TKvrPeriod period = KvrTransferPeriod(KvrMassMemory, Start, Start + 1, NowDateTime());
    // One record: a two-byte head that ends up as sensor 0021, the time stamp for noon, and the
    // value 0x0102, which is 258.
    const QByteArray values = Hex("c021") + DateTimeToStamp(Start + 0.5) + Hex("0102");
    const TKvrCollection data = Collect("6", addressing.Request(3, 1, KvrMeasurementRequest(TKvrFile::MassMemory, period)),
                                        Answer(addressing.ReplyPrefix(3, 2), values));
    EXPECT_EQ(data.Lines.value(0), "<STATION>6</STATION><SENSOR>0021</SENSOR>");
    EXPECT_EQ(data.Lines.size(), 2);
    EXPECT_EQ(data.Xml.value(1), "<STATIONID>6</STATIONID>");
    EXPECT_EQ(data.Xml.value(2), "<STATIONNAME>05_123_456 mémoire de masse</STATIONNAME>");
    // Only the texts of the second run are here, because Collect starts a new list each time.
    EXPECT_EQ(Said, (QStringList{"Lecture memoire de masse", "Collecte de données terminée avec succès"}));
    EXPECT_EQ(data.Outcome, TKvrRunOutcome::DataRead);
    EXPECT_EQ(Running, (QList<bool>{true, false}));
    EXPECT_EQ(LastState.Text, "ready");
    const QString xmlFile = LoadParamRow(TWorkspaceFixture::Workspace, "6")->XmlFile;
    // The file holds the same lines as the result, each ended by CR LF, in UTF-8 because of the
    // accents in the station name.
    EXPECT_EQ(FileText(xmlFile), (data.Xml.join("\r\n") + "\r\n").toUtf8());
}

// The station XML is only the description of the last collection: when it cannot be written the
// values the logger sent are still given for the import, and the failure is told beside them.
TEST_F(KvrCollectionTest, DataRunWhoseStationFileCannotBeWrittenKeepsItsValues)
{
    const std::optional<TKvrParamRow> row = LoadParamRow(TWorkspaceFixture::Workspace, "6");
    ASSERT_TRUE(row);
    // Writing the parameter file by hand stands in for the first run, so the collection goes
    // straight to the data.
    QFile parameters(row->ParameterFile);
    ASSERT_TRUE(parameters.open(QIODevice::WriteOnly));
    parameters.write(StationFile());
    parameters.close();
    ASSERT_TRUE(QFile::remove(row->XmlFile));
    // Opening a folder for writing fails whatever the access rights are, so the error also appears
    // when the tests run as an administrator.
    ASSERT_TRUE(QDir().mkdir(row->XmlFile));  // the name is taken by a folder

    const TKvrPeriod period = KvrTransferPeriod(KvrMassMemory, Start, Start + 1, NowDateTime());
    const QByteArray values = Hex("c021") + DateTimeToStamp(Start + 0.5) + Hex("0102");
    TKvrCollection data;
    EXPECT_NO_THROW(data = Collect("6", addressing.Request(3, 1, KvrMeasurementRequest(TKvrFile::MassMemory, period)),
                                   Answer(addressing.ReplyPrefix(3, 2), values)));
    EXPECT_EQ(data.Outcome, TKvrRunOutcome::DataRead);
    EXPECT_EQ(data.Lines, (QStringList{"<STATION>6</STATION><SENSOR>0021</SENSOR>", "01.01.2000;12:00;258"}));
    // The failure is returned as text naming the file, while the outcome stays DataRead and the
    // lines are complete.
    EXPECT_TRUE(data.FileError.contains(row->XmlFile)) << data.FileError.toStdString();
    EXPECT_EQ(port.ReceiveMode, 1);
}

TEST_F(KvrCollectionTest, StationWithoutRowGivesNothing)
{
    // Only stations 4, 5 and 6 are registered. No logger thread runs here, so nothing would answer
    // a request; the run has to end with an empty result.
    const TKvrCollection result = CollectKvrStation(port, {Own, Logger, TWorkspaceFixture::Workspace, "1", Start, Start, {}});
    EXPECT_TRUE(result.Lines.isEmpty());
    EXPECT_TRUE(result.Xml.isEmpty());
    EXPECT_EQ(port.ReceiveMode, 1);
}

namespace {

// The logger's answer with the first data codeword of its second message damaged on the line.
QByteArray SecondMessageDamaged(QByteArray answer)
{
    // One message is 8 + 16 + 24 = 48 bytes. The damaged byte is 48 + 24 + 2 = 74, the third byte
    // of the first data codeword in message two, so the answer must be long enough to have a
    // second message.
    constexpr int MessageBytes = 8 + 16 + 3 * 8;  // prefix, headers, three data codewords
    answer[MessageBytes + 24 + 2] = char(answer[MessageBytes + 24 + 2] ^ 0x01);
    return answer;
}

}  // namespace

TEST_F(KvrCollectionTest, DamagedParameterFileIsNotKeptAndIsAskedForAgain)
{
    const QString parameterFile = LoadParamRow(TWorkspaceFixture::Workspace, "4")->ParameterFile;
    const QByteArray request = addressing.Request(3, 1, KvrParameterRequest());
    const TKvrCollection damaged =
        Collect("4", request, SecondMessageDamaged(Answer(addressing.ReplyPrefix(3, 2), StationFile())));
    EXPECT_EQ(damaged.Outcome, TKvrRunOutcome::ParametersFailed);
    // The file stays an empty placeholder. That is what makes the second run send the same
    // parameter request again instead of asking for data.
    EXPECT_TRUE(IsEmptyPlaceholder(parameterFile));
    EXPECT_FALSE(QFile::exists(parameterFile + ".txt"));

    const TKvrCollection whole = Collect("4", request, Answer(addressing.ReplyPrefix(3, 2), StationFile()));
    EXPECT_EQ(whole.Outcome, TKvrRunOutcome::ParametersRead);
    EXPECT_EQ(FileText(parameterFile), StationFile());
}

TEST_F(KvrCollectionTest, MeasurementsAfterADamagedCodewordInventNoValues)
{
    const QString parameterFile = LoadParamRow(TWorkspaceFixture::Workspace, "6")->ParameterFile;
    // With the parameters already stored, the run below reads measurements.
    QFile file(parameterFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(StationFile());
    file.close();
    // Six 32-bit values of port 0x21, an hour apart: records of 10 bytes that run across the
    // codewords and messages.
    QByteArray values;
    // Two bytes of head, four of time stamp and four of value. The three zero bytes put 10 + i
    // into the lowest byte, so the values are 10 to 15.
    for (int i = 0; i < 6; ++i)
        values += Hex("a021") + DateTimeToStamp(Start + 0.5 + i / 24.0) + QByteArray(3, '\0') + char(10 + i);
    // A message carries 3 * 6 = 18 payload bytes. Record one fills bytes 0 to 9; record two needs
    // bytes 10 to 19 and so runs into the damaged codeword, which leaves one value.
    const TKvrPeriod period = KvrTransferPeriod(KvrMassMemory, Start, Start + 1, NowDateTime());
    const TKvrCollection data =
        Collect("6", addressing.Request(3, 1, KvrMeasurementRequest(TKvrFile::MassMemory, period)),
                SecondMessageDamaged(Answer(addressing.ReplyPrefix(3, 2), values)));
    // The first message holds the first record whole; the rest lies behind the damaged codeword.
    EXPECT_EQ(data.Lines, (QStringList{"<STATION>6</STATION><SENSOR>0021</SENSOR>", "01.01.2000;12:00;10"}));
}
