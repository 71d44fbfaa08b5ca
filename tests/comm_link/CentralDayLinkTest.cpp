/*
 * Reads one day's data from a simulated central station over a pseudo-terminal and checks the raw
 * files, the messages and the error left in the link object. Read does the whole run: it starts
 * the central, connects, reads and stops the central again, so the tests compare a finished
 * exchange. Answers and faults are set on the central beforehand.
 */
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/RawFileBlock.h"
#include "tests/comm_link/SimulatedCentral.h"
#include "core/base/DateHelpers.h"
#include "intake/raw/RawFileIndex.h"

#include <QDir>
#include <QElapsedTimer>
#include <poll.h>
#include <thread>

namespace {

class CentralDayLinkTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Must follow the base SetUp, so that the paced clock is the one in force during the test.
        InstallLinkClock(&pacedClock);
    }
    void TearDown() override
    {
        // The central works on the base fixture's pty, so it is stopped before that is torn down.
        central.Stop();
        LinkTest::TearDown();
    }
    std::unique_ptr<TKomObj> Read(int daysBack)
    {
        central.Start();
        auto kom = NewLink(pkCentralStation, 9600);
        kom->Params.CallNumber = "4711";
        kom->Params.Protocol = 4;
        kom->Params.RunMode = rmStoredData;
        // The floor drops the time of day, so the days are counted back from today's midnight.
        kom->Params.DateTo = std::floor(NowDateTime()) - daysBack;
        if (kom->Connect())
            kom->ReadStation();
        central.Stop();
        return kom;
    }
    QStringList RawFiles() const
    {
        QStringList names = QDir(DefaultRawFolder(workspace.path() + '/')).entryList({"ED*"}, QDir::Files);
        // The pattern ED* can match DBF tables in the same folder too; they would be counted as
        // raw files.
        names.removeIf([](const QString& name) { return name.endsWith(".DBF", Qt::CaseInsensitive); });
        return names;
    }
    TSimulatedCentral central{pty};
    // Declared after the central it asks. It holds the link's time back while the central is
    // answering, so a thread that runs late causes no time-out.
    TPeerPacedLinkClock pacedClock{20, [this] { return central.Answering(); }};
};

}  // namespace

TEST_F(CentralDayLinkTest, DayReadStoresOneRawFilePerGroup)
{
    // Two groups follow the nine digits of the station number: the first ends in FFE, the second
    // in FFF.
    central.Answer = "123456789" "001" "03C" "018" "002" "000" "000" "000" "000" "064065FFE"
                     "002" "03C" "018" "001" "000" "000" "000" "000" "066FFF";
    auto kom = Read(3);
    EXPECT_EQ(kom->ErrorCode, 0) << kom->ErrorText.toStdString();
    const QList<QByteArray> received = central.Received();
    // The day request is an 8 and the days back in two digits, so 3 days back give 803.
    EXPECT_EQ(received.mid(0, 3), QList<QByteArray>({"<STX>", "4711", "803"}));
    EXPECT_EQ(RawFiles().size(), 2);
    // The nine digits sent are filled up to ten with a leading zero.
    EXPECT_EQ(kom->Params.ReadStationNumber, "0123456789");
    EXPECT_EQ(messages.Messages(), QStringList({"Die Dateneinlesung war erfolgreich!"}));
    EXPECT_FALSE(kom->Alive);
}

TEST_F(CentralDayLinkTest, FailuresLeaveTheirTextAndNoRawFile)
{
    struct TCase {
        const char* Name;
        int DaysBack;
        std::function<void(TSimulatedCentral&)> Setup;
        const char* Text;
        bool Nak;
    };
    const TCase cases[] = {
        {"31 days back", 31, [](TSimulatedCentral&) {}, "Das Abrufdatum ist <0 oder >30 Tage (SPW TAG 31)!", false},
        {"bad status", 1, [](TSimulatedCentral& c) { c.Status = 7; },
         "Übertragung war fehlerhaft! Fehlerstatus der Zentrale: 7", true},
        {"answer without CR", 1, [](TSimulatedCentral& c) { c.Answer = "123456789001"; c.CutOff = true; },
         "Unvollständige Übertragung aus der Kostrel Zentrale!", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One central serves every case, so the faults and the commands of the case before are
        // cleared first.
        central.Status = 0;
        central.CutOff = false;
        central.Forget();
        c.Setup(central);
        auto kom = Read(c.DaysBack);
        EXPECT_EQ(kom->ErrorText, QString::fromUtf8(c.Text));
        EXPECT_GT(kom->ErrorCode, 0);
        EXPECT_EQ(central.Received().contains("<NAK>"), c.Nak);
        // A call for 31 days back would have been 831; the date must be refused before that goes
        // out.
        if (c.DaysBack > 30) {
            EXPECT_FALSE(central.Received().contains("831")) << "no call";
        }
        EXPECT_TRUE(RawFiles().isEmpty());
        // Empties the line for the next case.
        pty.Read(20);
    }
}

TEST_F(CentralDayLinkTest, ACentralReadWhoseFileCannotBeStoredFails)
{
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    // Makes the storing fail although the answer itself is complete, so the error must come from
    // the file and not from the transfer.
    BlockNextRawFile(pool);
    central.Answer = "123456789" "001" "03C" "018" "002" "000" "000" "000" "000" "064065FFF";
    auto kom = Read(3);
    EXPECT_EQ(kom->ErrorCode, keRawFile);
    EXPECT_TRUE(kom->ErrorText.contains("ED000")) << kom->ErrorText.toStdString();
    EXPECT_FALSE(messages.Messages().contains("Die Dateneinlesung war erfolgreich!"));
    EXPECT_FALSE(kom->RawFileWritten);
    EXPECT_EQ(RawIndexRows(pool), 0);
    EXPECT_FALSE(kom->Alive);
}

TEST_F(CentralDayLinkTest, ACentralReadOnAFullDiskFailsAndKeepsThePoolAsItWas)
{
    const QString pool = DefaultRawFolder(workspace.path() + '/');
    OpenRawIndex(pool); // the pool as it stands before the disk fills
    central.Answer = "123456789" "001" "03C" "018" "002" "000" "000" "000" "000" "064065FFE"
                     "002" "03C" "018" "001" "000" "000" "000" "000" "066FFF";
    // The body hands back its number of failed checks, which is judged outside; NoFullDiskHere is
    // a separate result that skips the test.
    const int failed = OnAFullDisk(pool, [&] {
        auto kom = Read(3);
        TChildChecks checks;
        CheckNothingStored(checks, *kom, pool, RawFiles().size());
        checks.Check(!messages.Messages().contains("Die Dateneinlesung war erfolgreich!"), "no success text");
        return checks.Failed();
    });
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}
