/*
 * Tests the copying of info entries from one workspace folder to a second one, its mirror. The
 * fixture builds both on disk for every test and seeds them so that the entries lie inside,
 * outside and on the edge of a requested time range. The replication tests fill in a request, run
 * it and read the mirror's tables back as text lines, so the expected lists depend directly on the
 * seeded rows. The settings test at the end needs no workspace and works in a settings folder of
 * its own.
 */
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationRows.h"
#include "export/inforeplication/InfoReplication.h"
#include "platform/settings/Registry.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString Alpha = QStringLiteral("0000000001");
const QString Charlie = QStringLiteral("0000000003");

// A time is a count of days with the hour as a fraction, so At(2, 6) is 2 May 2020 06:00, a
// quarter of a day after At(2).
double At(int day, int hour = 0)
{
    return EncodeDate(2020, 5, day) + EncodeTime(hour, 0, 0);
}

// An id is ten characters of station, a slash and four of sensor: "0000000001/0002" splits into
// left(10) and the "0002" that starts at index 11, behind the slash.
void AddSummaryRows(const QString& workspaceFolder, const QStringList& ids)
{
    for (const QString& id : ids) {
        TSsParameter p;
        InitSensorParams(id.mid(11, 4), p);
        // A failed assertion here leaves only this helper; the calling SetUp carries on.
        ASSERT_TRUE(WriteQuickCfgRow(workspaceFolder, id.left(10), p));
    }
}

// Writes one entry and keeps a single row per time: a second call with the same time replaces the
// first row's content. The folder must end with a separator, because table paths are made by plain
// concatenation.
void WriteEntry(const QString& folder, const QString& table, double time, const QString& note, double value)
{
    if (!QFile::exists(folder + table + ".DB"))
        CreateInfoDataTable(folder, table);
    TTable t;
    t.DatabaseName = folder;
    t.TableName = table;
    t.Open();
    if (t.FindKey({QVariant(time)}))
        t.Edit();
    else
        t.Append();
    t.FieldByName("DATETIME").SetAsDateTime(time);
    t.FieldByName("VALUE").SetAsFloat(value);
    t.FieldByName("NOTE").SetAsString(note);
    // The data bytes repeat the note, so a copy that loses or mixes up this column shows in the
    // last word of an Entries line.
    t.FieldByName("DATA").SetAsBytes(note.toUtf8());
    t.Post();
}

// "day:hour note value data" of every row, in time order; empty when the table is missing.
QStringList Entries(const QString& folder, const QString& table)
{
    QStringList rows;
    if (!QFile::exists(folder + table + ".DB"))
        return rows;
    TTable t;
    t.DatabaseName = folder;
    t.TableName = table;
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
        int year, month, day, hour, minute, second, ms;
        DecodeDateTime(t.FieldByName("DATETIME").AsDateTime(), year, month, day, hour, minute, second, ms);
        // The entry At(2, 6), "station", 2 becomes "2:6 station 2 station". Minutes are left out,
        // so seeded times need whole hours to be told apart. The chained arg calls also replace
        // markers inside a note, which therefore must not contain a percent sign with a digit.
        rows << QStringLiteral("%1:%2 %3 %4 %5")
                    .arg(day)
                    .arg(hour)
                    .arg(t.FieldByName("NOTE").AsString())
                    .arg(t.FieldByName("VALUE").AsFloat())
                    .arg(QString::fromUtf8(t.FieldByName("DATA").AsBytes()));
    }
    return rows;
}

// The fixture's workspace as source; a mirror that has Alpha with sensor 0001 only and Bravo, but
// no folder of Charlie.
class InfoReplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString source = ws.WorkspaceFolder();
        CreateQuickCfgTable(source);
        AddSummaryRows(source, {"0000000001/0001", "0000000001/0002", "0000000002/0010", "0000000003/0001"});
        CreateWorkspaceTables(destination, 0);
        CreateQuickCfgTable(destination);
        // Charlie gets neither a folder nor a summary row in the mirror; the whole-workspace test
        // relies on that.
        for (const QString& station : {Alpha, QStringLiteral("0000000002")})
            QDir().mkpath(BuildStationDir(destination, station));
        AddSummaryRows(destination, {"0000000001/0001", "0000000002/0010"});

        const QString alpha = ws.StationFolder(Alpha);
        // Against the default range of 2 to 4 May, the entries of 1 and 9 May lie outside and only
        // that of 2 May 06:00 may be copied.
        WriteEntry(alpha, "MSINFO", At(1), "before", 1);
        WriteEntry(alpha, "MSINFO", At(2, 6), "station", 2);
        WriteEntry(alpha, "MSINFO", At(9), "after", 3);
        // Lies exactly on the start of the range and has to be copied: the start is inclusive.
        WriteEntry(alpha, "INFO0001", At(2), "at start", 4);
        WriteEntry(alpha, "INFO0001", At(3, 12), "changed", 5);
        WriteEntry(alpha, "INFO0002", At(3), "not mirrored", 6);
        WriteEntry(ws.StationFolder(Charlie), "MSINFO", At(3), "charlie", 7);
        // The mirror already holds an older version of one entry and one of its own outside the range.
        WriteEntry(DestinationStation(Alpha), "INFO0001", At(3, 12), "old", 50);
        WriteEntry(DestinationStation(Alpha), "INFO0001", At(8), "own", 51);
    }

    QString DestinationStation(const QString& station) const { return BuildStationDir(destination, station); }

    // The default request covers 2 May 00:00 to 4 May 00:00. Tests change single fields of the
    // returned copy.
    TInfoReplicationRequest Request(const QStringList& ids) const
    {
        TInfoReplicationRequest r;
        r.SourceFolder = ws.WorkspaceFolder();
        r.SourceWorkspace = TWorkspaceFixture::Workspace;
        r.DestinationFolder = destination;
        r.SensorIds = ids;
        r.Start = At(2);
        r.End = At(4);
        return r;
    }

    TWorkspaceFixture ws;
    QTemporaryDir mirror;
    // This initializer reads the temporary folder, so mirror has to stay declared before it. The
    // subfolder leaves room beside it for the other destinations the request checks create.
    QString destination = mirror.filePath("mirror") + '/';
};

TEST_F(InfoReplication, ChosenSensorsCopyTheRangeOverwritingSameStampAndSkipSensorsTheMirrorLacks)
{
    const QStringList sourceBefore = Entries(ws.StationFolder(Alpha), "INFO0001");
    QStringList status;
    const TInfoReplicationOutcome outcome = ReplicateInfoEntries(
        Request({"0000000001/0001", "0000000001/0002"}), [&](const QString& text) { status << text; });

    EXPECT_TRUE(outcome.Complete()) << outcome.Failed.join('\n').toStdString();
    EXPECT_EQ(Entries(DestinationStation(Alpha), "MSINFO"), QStringList({"2:6 station 2 station"}));
    EXPECT_EQ(Entries(DestinationStation(Alpha), "INFO0001"),
              QStringList({"2:0 at start 4 at start", "3:12 changed 5 changed", "8:0 own 51 own"}));
    // Sensor 0002 has entries in the source but no summary row in the mirror. It is passed over
    // without creating a table, without a status text and without counting as a failure.
    EXPECT_FALSE(QFile::exists(DestinationStation(Alpha) + "INFO0002.DB"));
    EXPECT_EQ(Entries(ws.StationFolder(Alpha), "INFO0001"), sourceBefore);
    // One text is sent for each table copied, the station's own table first, and an empty text at
    // the end clears the display.
    EXPECT_EQ(status, QStringList({Alpha + ": MSINFO", Alpha + ": INFO0001", ""}));
}

TEST_F(InfoReplication, WholeWorkspaceReportsTheStationTheMirrorLacksAndCopiesTheRest)
{
    TInfoReplicationRequest r = Request({});
    r.WholeWorkspace = true;
    const TInfoReplicationOutcome outcome = ReplicateInfoEntries(r);

    ASSERT_EQ(outcome.Failed.size(), 1);
    EXPECT_TRUE(outcome.Failed[0].startsWith(Charlie + ": MSINFO")) << outcome.Failed[0].toStdString();
    EXPECT_FALSE(outcome.Complete());
    EXPECT_EQ(Entries(DestinationStation(Alpha), "MSINFO").size(), 1);
    // Two entries copied from the source, one of them over the old version, plus the mirror's own
    // entry of 8 May.
    EXPECT_EQ(Entries(DestinationStation(Alpha), "INFO0001").size(), 3);
    EXPECT_FALSE(QDir(DestinationStation(Charlie)).exists());
}

TEST_F(InfoReplication, ATableOfOtherColumnsIsReportedAndLeftAsItWas)
{
    QFile::remove(DestinationStation(Alpha) + "MSINFO.DB");
    TTable odd;
    odd.DatabaseName = DestinationStation(Alpha);
    odd.TableName = "MSINFO";
    // VALUE and DATA are missing here, so the source's rows do not fit this table.
    odd.FieldDefs = {{"DATETIME", TFieldType::DateTime}, {"NOTE", TFieldType::String, 80}};
    odd.IndexDefs = {{"", {"DATETIME"}, ixPrimary}};
    odd.CreateTable();

    const TInfoReplicationOutcome outcome = ReplicateInfoEntries(Request({"0000000001/0001"}));
    ASSERT_EQ(outcome.Failed.size(), 1);
    EXPECT_TRUE(outcome.Failed[0].startsWith(Alpha + ": MSINFO"));
    // The failure concerns one table only; the sensor table of the same station is still copied.
    EXPECT_EQ(Entries(DestinationStation(Alpha), "INFO0001").size(), 3);
}

TEST_F(InfoReplication, CancelStopsBeforeTheNextSensor)
{
    int asked = 0;
    // The cancel callback answers false to the first question and true to the second. The first
    // sensor is thus copied completely, the second is not started, and the count of two shows that
    // nothing is asked after the cancellation.
    const TInfoReplicationOutcome outcome =
        ReplicateInfoEntries(Request({"0000000001/0001", "0000000002/0010"}), {}, [&] { return ++asked > 1; });
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_FALSE(outcome.Complete());
    EXPECT_EQ(Entries(DestinationStation(Alpha), "INFO0001").size(), 3);
    EXPECT_EQ(asked, 2);
}

TEST_F(InfoReplication, RequestsAreCheckedBeforeAnythingIsWritten)
{
    QDir().mkpath(mirror.filePath("empty"));
    // The link gives the source folder a second path, which a plain comparison of path texts would
    // take for another folder.
    QFile::link(ws.WorkspaceFolder(), mirror.filePath("same"));
    struct TCase {
        const char* name;
        QString destination;
        double end;
        TReplicationField field;
        // Zero means that only the field is compared and the message is left unchecked.
        int text;
    };
    const int sameFolder = 9127, noWorkspace = 9128;
    const TCase cases[] = {
        {"end not after start", destination, At(2), TReplicationField::End, 0},
        {"same folder, other spelling", ws.WorkspaceFolder() + "../ws1", At(4), TReplicationField::Destination, sameFolder},
        {"same folder through a link", mirror.filePath("same"), At(4), TReplicationField::Destination, sameFolder},
        {"no workspace there", mirror.filePath("empty"), At(4), TReplicationField::Destination, noWorkspace},
        {"empty destination names no workspace", "", At(4), TReplicationField::Destination, noWorkspace},
        {"a mirror", destination, At(4), TReplicationField::None, 0},
    };
    for (const TCase& c : cases) {
        TInfoReplicationRequest r = Request({"0000000001/0001"});
        r.DestinationFolder = c.destination;
        r.End = c.end;
        const TReplicationCheck check = CheckInfoReplication(r);
        EXPECT_EQ(check.Field, c.field) << c.name;
        if (c.text != 0) {
            EXPECT_EQ(check.Message, LangText(c.text)) << c.name;
        }
        // A refused request is also run, because the replication itself has to reject it even when
        // the caller did not check first. The valid case is only checked, never run; otherwise the
        // mirror would hold an MSINFO table at the end.
        if (c.field != TReplicationField::None) {
            EXPECT_FALSE(ReplicateInfoEntries(r).Failed.isEmpty()) << c.name;
        }
    }
    EXPECT_EQ(Entries(ws.StationFolder(Alpha), "INFO0001").size(), 2);
    EXPECT_FALSE(QFile::exists(DestinationStation(Alpha) + "MSINFO.DB"));
}

TEST_F(InfoReplication, AStationDroppedTwiceListsItsSensorsOnce)
{
    QStringList list{"0000000002/0010"};
    // Alpha contributes two ids. The second call finds both in the list and adds nothing, and the
    // order of the entries already there is kept.
    AddSensorIds(list, WorkspaceSensorIds(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace, Alpha));
    AddSensorIds(list, WorkspaceSensorIds(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace, Alpha));
    EXPECT_EQ(list, QStringList({"0000000002/0010", "0000000001/0001", "0000000001/0002"}));
}

TEST(InfoReplicationSettings, TheEndMovesOnlyWithARunThatCopiedEverything)
{
    QTemporaryDir folder;
    SetSettingsFolder(folder.path());
    EXPECT_FALSE(LoadInfoReplicationSettings().LastEnd.has_value());
    StoreInfoReplicationSettings("/data/mirror/", At(4));
    // A run without an end stores its destination but leaves the end of the earlier run in place,
    // as the next range builds on it.
    StoreInfoReplicationSettings("/data/other/", std::nullopt);
    const TInfoReplicationSettings settings = LoadInfoReplicationSettings();
    // Reset before the checks, which only use the settings already loaded.
    SetSettingsFolder({});
    EXPECT_EQ(settings.Destination, "/data/other/");
    EXPECT_EQ(settings.LastEnd, At(4));
}

} // namespace
