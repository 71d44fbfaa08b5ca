// Files dropped onto a graph window, imported into its sensor: a file of bare values with the
// start and step asked first, a file that is no logger raw file, the user's import right, and the
// lines an import skips named in its store question.

#include "app/wiring/GraphFileImports.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "shell/admin/MainWindowState.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

const QString Station = QStringLiteral("0000000001");

// Gives each test a workspace with one sensor "0007" and an empty data store, the registered
// import service, and captured questions and messages. Tests drop a file through Service() and
// compare what Stored() reads back.
class GraphFileImportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSsParameter p;
        InitSensorParams("0007", p);
        p.Name = "Pegel";
        // The same interval goes into the target below, and the bare-values test expects it to
        // reach the question.
        p.Interval = 9000;
        p.PlausiMin = -1000;
        p.PlausiMax = 1000;
        ws.AddSensor(Station, p);
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(Station), "0007", TWorkspaceFixture::Workspace));
        // These options are global. The test changes them only after savedOptions has taken its
        // copy during construction.
        ProgramOptions.ImportWith_Date = false;
        ProgramOptions.ImportWith_Time = false;
        ProgramOptions.Value_Column = 1;
        RegisterGraphFileImports(true);
        // Records each question's text and replies with the answer member, so a test can decline
        // by setting it to false.
        savedQuestions = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answer;
        });
        target = {TWorkspaceFixture::Workspace, Station + "/0007", ws.StationFolder(Station), 9000};
    }
    // Undoes the global registrations and options. The question sink captures this, so it must not
    // stay installed after the fixture is gone.
    void TearDown() override
    {
        SetValuesOnlyQuestion({});
        SetQuestionSink(savedQuestions);
        RegisterGraphFileImports(false);
        ProgramOptions = savedOptions;
    }
    // Valid only between the registration in SetUp and its removal in TearDown, as the service
    // pointer is dereferenced unchecked.
    IGraphFileImportService& Service() const { return *TService<IGraphFileImportService>::Get(); }
    // Writes the bytes unchanged, since the file is not opened in text mode and "\r\n" stays as
    // given. QFile closes on return, so the content is on disk before the import opens it.
    QString WriteFile(const QString& name, const QByteArray& text) const
    {
        const QString path = ws.ProgramFolder() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // Opens the sensor data anew at each call, so it shows what the import really stored and not a
    // state held from before.
    std::vector<std::pair<double, double>> Stored() const
    {
        std::vector<std::pair<double, double>> values;
        TBinSensorData data(ws.StationFolder(Station), "0007", TDisplayChainParams{});
        // Entries flagged as having no value are left out. Times are rounded to milliseconds so
        // that they compare equal to expected times rounded the same way.
        for (data.First(); !data.AtEnd; data.MoveBy(1))
            if ((data.CurFlags & vfNoValue) == 0)
                values.emplace_back(RoundToMilliseconds(data.CurTime), data.CurValue);
        return values;
    }

    TProgramOptions savedOptions = ProgramOptions;
    TWorkspaceFixture ws;
    TGraphImportTarget target;
    QStringList questions;
    bool answer = true;
    TQuestionSink savedQuestions;
    TMessageCapture messages;
};

} // namespace

TEST_F(GraphFileImportsTest, BareValuesGetTheStartAndStepAskedFirst)
{
    const QString file = WriteFile("values.txt", "1.5\r\n2.5\r\n");
    int asked = 0;
    // The first call answers as a cancelled dialog, the second supplies the start and step, so one
    // test covers both paths.
    SetValuesOnlyQuestion([&](const QString& name, int interval) -> std::optional<TValuesOnlyTimes> {
        EXPECT_EQ(name, file);
        EXPECT_EQ(interval, 9000);
        if (++asked == 1)
            return std::nullopt; // cancelled
        // Times count in days, so 15 / 1440.0 is 15 minutes: the two values land at 10:00 and
        // 10:15.
        return TValuesOnlyTimes{At(2005, 3, 1, 10), RoundToMilliseconds(15 / 1440.0)};
    });
    Service().ImportDroppedFile(target, file, TDroppedFileRoad::TextValuesOnly);
    // After the cancelled question nothing may have been stored, otherwise the second import could
    // not be judged by itself.
    EXPECT_TRUE(Stored().empty());
    Service().ImportDroppedFile(target, file, TDroppedFileRoad::TextValuesOnly);
    EXPECT_EQ(Stored(), (std::vector<std::pair<double, double>>{
                            {RoundToMilliseconds(At(2005, 3, 1, 10)), 1.5},
                            {RoundToMilliseconds(At(2005, 3, 1, 10, 15)), 2.5}}));
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join("\n").toStdString();
}

TEST_F(GraphFileImportsTest, AFileThatIsNoRawFileIsNamedSoAndNothingIsAsked)
{
    // The name has a raw file's road, but the content is plain text, so the import must stop with
    // message 429 before it reaches the store question.
    Service().ImportDroppedFile(target, WriteFile("logger.zuv", "no raw data\r\n"), TDroppedFileRoad::RawFile);
    EXPECT_EQ(messages.Messages(), QStringList({LangText(429)}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(Stored().empty());
}

TEST_F(GraphFileImportsTest, DeltairFilesGiveTheLevelOrTheTemperature)
{
    // Each line holds day, month, year, hour, minute and second, then temperature and level: the
    // first is 1 March 2005 10:00:00 with 20.25 and 1.5.
    const QString file = WriteFile("deltair.txt", "A 01 03 05 10 00 00 20.25 1.5\r\nA 01 03 05 10 15 00 20.5 1.75\r\n");
    Service().ImportDroppedFile(target, file, TDroppedFileRoad::DeltairLevel);
    EXPECT_EQ(Stored(), (std::vector<std::pair<double, double>>{{RoundToMilliseconds(At(2005, 3, 1, 10)), 1.5},
                                                                {RoundToMilliseconds(At(2005, 3, 1, 10, 15)), 1.75}}));
    // The same file goes into the same sensor again, now by its other column. The times are equal,
    // so the temperatures must replace the levels: 1.5 becomes 20.25 at 10:00.
    Service().ImportDroppedFile(target, file, TDroppedFileRoad::DeltairTemperature);
    EXPECT_EQ(Stored(), (std::vector<std::pair<double, double>>{{RoundToMilliseconds(At(2005, 3, 1, 10)), 20.25},
                                                                {RoundToMilliseconds(At(2005, 3, 1, 10, 15)), 20.5}}));
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join("\n").toStdString();
}

TEST_F(GraphFileImportsTest, DropsFollowTheUsersImportRight)
{
    // The rights are global, so they are put back at the end. The checks between are EXPECTs,
    // which do not leave the test early and skip that.
    const TAccessRights saved = CurrentRights;
    CurrentRights.Import = false;
    EXPECT_FALSE(Service().ImportAllowed());
    CurrentRights.Import = true;
    EXPECT_TRUE(Service().ImportAllowed());
    CurrentRights = saved;
}

TEST_F(GraphFileImportsTest, DroppedUvfFileNamesItsSkippedLineInTheStoreQuestion)
{
    const QByteArray head =
        "*Z\r\nPegel          cm             2000 2000\r\n0000000001\r\n24030112002403031200\r\n";
    const QString file = WriteFile(
        "hours.uvf", head + "2403011200       1.0\r\n2403012500       9.0\r\n2403031200       3.0\r\n");
    Service().ImportDroppedFile(target, file, TDroppedFileRoad::Uvf);
    ASSERT_FALSE(questions.isEmpty());
    // First the count of skipped lines, then each one with its line number and the text that could
    // not be read.
    const QStringList skipped = {LangText1(8120, "1"), LangText2(8101, "6", "2403012500")};
    // The question is built of lines: the first and last day, the skipped lines, and the closing
    // question.
    EXPECT_EQ(questions.last().split('\n'),
              QStringList{LangText2(566, FormatDateUser(At(2024, 3, 1)), FormatDateUser(At(2024, 3, 3)))} +
                  skipped + QStringList{LangText(567)});
    // The default answer was yes, so the import is stored, but without the value of the skipped
    // line.
    for (const auto& [time, value] : Stored())
        EXPECT_NE(value, 9.0) << time;
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join("\n").toStdString();

    // Declined, the question said it all; failed, the message names the lines.
    answer = false;
    Service().ImportDroppedFile(target, file, TDroppedFileRoad::Uvf);
    // The capture collects messages over the whole test: one after the declined import, two after
    // the failed one.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(626)});
    const QString broken = WriteFile("broken.uvf", head + "2403012500       9.0\r\n");
    Service().ImportDroppedFile(target, broken, TDroppedFileRoad::Uvf);
    // An ASSERT, because last() below needs a message to be there.
    ASSERT_EQ(messages.Messages().size(), 2);
    // Only the end is compared, as the lines follow the text of the failure itself.
    EXPECT_TRUE(messages.Messages().last().endsWith(
        (QStringList{LangText1(8120, "1"), LangText2(8101, "5", "2403012500")}).join('\n')))
        << messages.Messages().last().toStdString();
}

// The store question offers Yes, No and Cancel; a stored import names its first and last day for
// the window, a declined one none.
TEST_F(GraphFileImportsTest, TheStoreQuestionOffersCancelAndAStoredImportNamesItsDays)
{
    std::vector<TQuestion> asked;
    bool yes = true;
    // This sink receives the whole TQuestion, so the test can see the offered buttons; the
    // fixture's sink gets only the text. It refers to local variables and must be replaced before
    // the test ends.
    const TQuestionSink previous = SetQuestionSink(TQuestionSink([&](const TQuestion& question) {
        asked.push_back(question);
        return yes;
    }));
    // The two lines lie on different days, 1 and 2 March, so a first and a last day that were
    // mixed up would show.
    const QString file =
        WriteFile("deltair.txt", "A 01 03 05 10 00 00 20.25 1.5\r\nA 02 03 05 10 15 00 20.5 1.75\r\n");
    const auto days = Service().ImportDroppedFile(target, file, TDroppedFileRoad::DeltairLevel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Buttons, TQuestionButtons::YesNoCancel);
    // Checked with ASSERT, since the result is dereferenced in the next lines.
    ASSERT_TRUE(days);
    // The days come without a time of day: the first value is from 10:00, yet First is 1 March at
    // midnight.
    EXPECT_EQ(days->First, At(2005, 3, 1));
    EXPECT_EQ(days->Last, At(2005, 3, 2));
    yes = false;
    // The sink reads yes by reference, so the same import is now declined and must return no days.
    EXPECT_FALSE(Service().ImportDroppedFile(target, file, TDroppedFileRoad::DeltairLevel));
    // Puts the fixture's own sink back; TearDown then restores the one from before the fixture.
    SetQuestionSink(previous);
}
