/*
 * Runs the connection object against a simulated file station on the pty. A first run fetches the
 * station's index of raw files into the workspace; a second copies the chosen files into the
 * raw-file pool, asks whether to delete them on the station and, on a yes, deletes them and sends
 * the shortened index back. The tests compare the fixture's names and contents with the pool, the
 * local list, the station's folder and the commands it noted. The failure tests check that a file
 * which was not stored stays on the station.
 */
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/RawFileBlock.h"
#include "tests/comm_link/SimulatedFileStation.h"

#include "comm/link/RemoteFileList.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// A data-logging PC whose folder holds three raw files and their index, and a connection to it.
class RemoteFileLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The paced clock has to go in after LinkTest::SetUp, which installs its own. The returned
        // clock is dropped, since previousClock already holds the one TearDown must restore.
        InstallLinkClock(&pacedClock);
        previousQuestion = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answerYes;
        });
        previousTimed = SetTimedMessageSink([this](const QString&, const QString& text, int) { timed << text; });
        // Line numbers offset by 1000 per file keep the contents distinct, so a comparison shows
        // which file arrived. The first file has 3090 bytes, the other two 3400 each.
        for (int i = 0; i < 3; ++i) {
            TRawFileToStore file;
            file.Station = QStringLiteral("00000%1").arg(4711 + i);
            file.Sensor = QStringLiteral("000%1").arg(i + 1);
            file.From = EncodeDate(2026, 3, 1 + i);
            file.To = EncodeDate(2026, 3, 10 + i);
            // Larger than one block, so the transfer takes several.
            for (int line = 0; line < 200; ++line)
                file.Content += QByteArray("K30 01.03.26") + QByteArray::number(line + 1000 * i) + '\r';
            names << StoreRawDataFile(stationDir.path(), file);
            contents << file.Content;
        }
    }
    void TearDown() override
    {
        // Some tests end with the station still running; its thread has to be joined before the
        // fixture is taken apart.
        station.Stop();
        SetQuestionSink(previousQuestion);
        SetTimedMessageSink(previousTimed);
        LinkTest::TearDown();
    }
    // One run of the communication window on the station.
    std::unique_ptr<TKomObj> Run(bool listFetched, const QStringList& chosen = {}, int kind = pkDirect)
    {
        station.Start();
        auto kom = NewLink(kind, 19200);
        kom->Params.Protocol = 3;
        kom->Params.StationType = 1000;
        kom->Params.RunMode = rmStoredData;
        kom->Params.RemoteListFetched = listFetched;
        for (const QString& name : chosen)
            kom->Params.Selection += name + '\r';
        if (kom->Connect())
            kom->ReadStation();
        kom->ClosePort();
        // Once Stop has joined the station's thread, the tests can read its folder and its notes
        // without racing it.
        station.Stop();
        return kom;
    }
    QList<QByteArray> PoolFiles() const
    {
        QList<QByteArray> files;
        const QString folder = DefaultRawFolder(workspace.path() + '/');
        // A .DBF index matches ED* too and is left out by its extension below; QDir::Files leaves
        // out a folder standing in a raw file's place.
        for (const QString& name : QDir(folder).entryList({"ED*"}, QDir::Files, QDir::Name)) {
            QFile file(folder + '/' + name);
            if (!name.endsWith(".DBF", Qt::CaseInsensitive) && file.open(QIODevice::ReadOnly))
                files << file.readAll();
        }
        return files;
    }
    QStringList ListedNames() const
    {
        QStringList listed;
        for (const TRemoteFileEntry& entry : ReadRemoteFileList(workspace.path() + '/' + RemoteListFileName))
            listed << entry.Name;
        return listed;
    }
    QList<QByteArray> Commands(const QList<QByteArray>& received) const
    {
        QList<QByteArray> commands = received;
        // The noted <CR>s are attempts to wake the station, not commands, so the tests compare
        // without them.
        commands.removeAll("<CR>");
        return commands;
    }

    QTemporaryDir stationDir;
    // The order of declaration counts: the station needs the folder above it, and the clock below
    // asks the station whether it is answering.
    TSimulatedFileStation station{pty, stationDir.path()};
    TPeerPacedLinkClock pacedClock{20, [this] { return station.Answering(); }};
    QStringList names;
    QList<QByteArray> contents;
    QStringList questions, timed;
    // The question sink reads this when a question comes, so a test can change the answer between
    // two runs.
    bool answerYes = true;
    TQuestionSink previousQuestion;
    TTimedMessageSink previousTimed;
    TGermanFormats formats;
};

}  // namespace

TEST_F(RemoteFileLinkTest, FirstRunFetchesTheStationsList)
{
    auto kom = Run(false);
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    EXPECT_EQ(Commands(station.Received()), QList<QByteArray>({"X1K/T/ED_DATEI.DBF"}));
    EXPECT_EQ(ListedNames(), names);
    const TRemoteFileEntry first = ReadRemoteFileList(workspace.path() + '/' + RemoteListFileName).first();
    // The station number was stored with nine digits and is listed filled up to ten.
    EXPECT_EQ(RemoteFileListLine(first), "0000004711/0001/ 01.03.2026-10.03.2026 /(" + names[0] + ")");
    EXPECT_TRUE(PoolFiles().isEmpty());
}

TEST_F(RemoteFileLinkTest, FasterLineForCopiesFromADirectLine)
{
    Run(false, {}, pkFileTransferLine);
    // The speed command has to come before the transfer; the direct path of the test above sends
    // none.
    EXPECT_EQ(Commands(station.Received()), QList<QByteArray>({"BD115200", "X1K/T/ED_DATEI.DBF"}));
    EXPECT_EQ(ListedNames(), names);
}

// Copied files go into the pool; only those are deleted on the station, and the shortened list
// goes back to it.
TEST_F(RemoteFileLinkTest, SecondRunCopiesChosenFilesAndDeletesOnlyThose)
{
    Run(false);
    station.BrokenSends = {names[1]};
    // Of the four chosen names, names[1] breaks off on its way and ED99999 is skipped without a
    // request because the fetched list lacks it. That leaves names[0] and names[2] to be stored
    // and then deleted, with a single question for both.
    auto kom = Run(true, {names[0], names[1], "ED99999", names[2]});
    EXPECT_EQ(PoolFiles(), QList<QByteArray>({contents[0], contents[2]}));
    EXPECT_EQ(questions, QStringList({LangText(5357)}));
    EXPECT_EQ(timed, QStringList({LangText1(5348, names[1])}));
    const QList<QByteArray> commands = Commands(station.Received());
    EXPECT_TRUE(commands.contains("DEL/" + names[0].toLatin1()));
    EXPECT_TRUE(commands.contains("DEL/" + names[2].toLatin1()));
    EXPECT_FALSE(commands.contains("DEL/" + names[1].toLatin1()));
    EXPECT_FALSE(commands.contains("X1K/T/ED99999"));  // not in the list
    // The station got the shortened list back, and keeps only the file that did not come.
    EXPECT_EQ(commands.last(), "X1K/R/ED_DATEI.DBF");
    EXPECT_EQ(ListedNames(), QStringList({names[1]}));
    EXPECT_EQ(ReadRemoteFileList(stationDir.path() + "/ED_DATEI.DBF").size(), 1);
    EXPECT_FALSE(QFile::exists(stationDir.path() + '/' + names[0]));
    EXPECT_TRUE(QFile::exists(stationDir.path() + '/' + names[1]));
    EXPECT_FALSE(QFile::exists(workspace.path() + "/EDxxx"));
}

TEST_F(RemoteFileLinkTest, NoDeletionWithoutConsent)
{
    Run(false);
    answerYes = false;
    Run(true, {names[0]});
    EXPECT_EQ(PoolFiles(), QList<QByteArray>({contents[0]}));
    // Without consent the copy still goes into the pool, but neither the station's files nor its
    // index may be touched.
    for (const QByteArray& command : station.Received())
        EXPECT_FALSE(command.startsWith("DEL/") || command.startsWith("X1K/R/")) << command.constData();
    EXPECT_TRUE(QFile::exists(stationDir.path() + '/' + names[0]));
}

TEST_F(RemoteFileLinkTest, FileCommandAnswers)
{
    station.Start();
    auto kom = NewLink(pkDirect, 19200);
    EXPECT_TRUE(kom->FileCommand("DEL/" + names[0], 5, true));
    EXPECT_FALSE(kom->FileCommand("DEL/" + names[0], 5, false));  // gone: "ERROR FILE"
    // A refusal is final: the command is not tried again.
    EXPECT_EQ(Commands(station.Received()), QList<QByteArray>({"DEL/" + names[0].toLatin1(),
                                                                "DEL/" + names[0].toLatin1()}));
}

TEST_F(RemoteFileLinkTest, StationThatNeverWakesGetsNoCommand)
{
    station.Asleep = true;
    station.Start();
    auto kom = NewLink(pkDirect, 19200);
    EXPECT_FALSE(kom->FileCommand("DEL/" + names[0], 5, true));
    // The link can give up before the station's thread has noted the last <CR>, so the test waits
    // for 60 and then stops the station. The exact comparison after that also catches a 61st.
    EXPECT_TRUE(WaitUntil([&] { return station.Received().size() >= 60; }));
    station.Stop();
    EXPECT_EQ(station.Received(), QList<QByteArray>(60, "<CR>"));
    EXPECT_EQ(owner.statusLines.filter(QRegularExpression("^\\.+$")).size(), 60);
}

// A copied file that cannot be stored fails the read and stays on the station.
TEST_F(RemoteFileLinkTest, ACopiedFileThatCannotBeStoredFailsTheRead)
{
    ASSERT_EQ(Run(false)->ErrorCode, 0);
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    // This has to stand between the two runs: the folder takes the name that the pool's next raw
    // file would get, so the copy arrives but cannot be stored.
    BlockNextRawFile(pool);
    auto kom = Run(true, {names[0]});
    EXPECT_EQ(kom->ErrorCode, keRawFile) << kom->ErrorText.toStdString();
    EXPECT_EQ(RawIndexRows(pool), 0);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(QFile::exists(stationDir.path() + '/' + names[0]));
}

// On a full disk nothing is stored, nothing is taken for stored and the station keeps every file.
TEST_F(RemoteFileLinkTest, ACopyOnAFullDiskFailsAndTheStationKeepsItsFiles)
{
    ASSERT_EQ(Run(false)->ErrorCode, 0);
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    OpenRawIndex(pool); // the pool as it stands before the disk fills
    // The block runs in a child, so its findings are gathered in TChildChecks and come back as a
    // number. What the run leaves in questions and in the station's notes is therefore looked at
    // inside the block.
    const int failed = OnAFullDisk(pool, [&] {
        auto kom = Run(true, names);
        TChildChecks checks;
        CheckNothingStored(checks, *kom, pool, PoolFiles().size());
        checks.Check(questions.isEmpty(), "nobody is asked to delete the station's files");
        for (const QByteArray& command : Commands(station.Received()))
            checks.Check(!command.contains("DEL/"), "no file deleted on the station: " + QString::fromLatin1(command));
        for (const QString& name : names)
            checks.Check(QFile::exists(stationDir.path() + '/' + name), "the station keeps " + name);
        return checks.Failed();
    });
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}
