// The example workspace: the workspace loader reads it back with every station and sensor, every
// series holds two months of plausible 15-minute values with the data period set, and a program
// folder that already has a workspace list (or an Example folder of its own) is never touched.

#include "shell/ExampleWorkspace.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

namespace {

// Collects the alarms raised while the workspace is loaded and read, so that the test can require
// that there are none and print those that came.
class TAlarmNotices : public IAlarmListService {
public:
    QStringList entries;
    void AddAlarmListEntry(int, int, double, int, const QString& station, const QString& sensor,
                           const QString& message, int, int, int) override
    {
        entries << station + "/" + sensor + ": " + message;
    }
};

QStringList ChildTexts(const TTreeNode* node)
{
    QStringList texts;
    // A null node gives an empty list, so a region or station that was not found shows up as a
    // failed comparison and not as a crash.
    for (int i = 0; node && i < node->Count(); ++i)
        texts << node->Item(i)->Text();
    return texts;
}

// Every file below folder with its size, change time and contents.
std::map<QString, QString> Snapshot(const QString& folder)
{
    std::map<QString, QString> files;
    // Folders and hidden files are included, so an added empty folder changes the snapshot as
    // well.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile file(path);
        // Folders and files that cannot be opened count with empty contents; for them only size
        // and change time tell a difference.
        const QByteArray bytes = info.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        files[path] = QString::number(info.size()) + " " + info.lastModified().toString(Qt::ISODateWithMs) + " " +
                      QString::number(qHash(bytes));
    }
    return files;
}

// Loading a workspace changes global paths, names, flags and sessions. The fixture saves what it
// will restore in SetUp, and TearDown clears the rest, so each test starts without a loaded
// workspace.
class ExampleWorkspaceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TAlarmNotices notices;
    TMessageCapture messages;
    const double endDay = EncodeDate(2024, 5, 1);

    void SetUp() override
    {
        savedPaths = WorkspacePaths;
        savedNames = WorkspaceNames;
        savedLoadOnDemand = ProgramOptions.Load_Cfg_On_Demand;
        TService<IAlarmListService>::Register(&notices);
    }
    void TearDown() override
    {
        TService<IAlarmListService>::Register(nullptr);
        WorkspaceInTree.fill(false);
        WorkspaceLoaded.fill(false);
        WorkspacePaths = savedPaths;
        WorkspaceNames = savedNames;
        ProgramOptions.Load_Cfg_On_Demand = savedLoadOnDemand;
        // TearDown runs before the members are destroyed, so the session is released while the
        // temporary folder still exists.
        WorkspaceSessions[ExampleWorkspaceNumber].reset();
    }

private:
    TProgramDirScope programDir{ProgramDir()}; // tests point it elsewhere; it is put back
    // One element more than MaxWorkspaces, because the arrays are indexed by workspace numbers
    // that start at 1.
    std::array<QString, MaxWorkspaces + 1> savedPaths;
    std::array<QString, MaxWorkspaces + 1> savedNames;
    bool savedLoadOnDemand = true;
};

}  // namespace

TEST_F(ExampleWorkspaceTest, LoadsWithItsStationsAndTwoMonthsOfValuesPerSensor)
{
    ASSERT_TRUE(CreateExampleWorkspace(dir.path(), endDay));
    EXPECT_NE(ProgramDir(), dir.path());  // the program folder of the caller is put back

    SetProgramDir(dir.path());
    // With loading on demand switched off, the stations and sensors must be in the tree as soon as
    // LoadWorkspaces returns.
    ProgramOptions.Load_Cfg_On_Demand = false;
    TStationTree tree;
    ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
    EXPECT_EQ(WorkspacePaths[1], dir.path() + "/Workspaces/Example/");
    TTreeNode* workspace = FindWorkspaceNode(tree, 1);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->Text(), "Example network / 1");
    // Stations are sorted by name and not by number: Ashford Weir with 1002 comes before Hollins
    // Bridge with 1001.
    EXPECT_EQ(ChildTexts(FindRegionNode(tree, 1, "000000000001")),
              QStringList({"Ashford Weir / 0000001002", "Hollins Bridge / 0000001001", "Kettle Mill / 0000001003"}));
    EXPECT_EQ(ChildTexts(FindRegionNode(tree, 1, "000000000002")).size(), 3);
    TTreeNode* all = FindRegionNode(tree, 1, AllStationsRegionNumber);
    ASSERT_TRUE(all);
    // The two regions list three stations each, but there are only four in all, so some belong to
    // both regions.
    ASSERT_EQ(all->Count(), 4);
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000001002")),
              QStringList({"Precipitation / 0010", "Water level / 0001", "Water temperature / 0002"}));

    const double firstDay = endDay - ExampleSeriesDays;
    int sensors = 0;
    for (int i = 0; i < all->Count(); ++i) {
        const TTreeNode* stationNode = all->Item(i);
        const QString station = stationNode->DataAs<TMS>()->Number;
        for (int j = 0; j < stationNode->Count(); ++j) {
            QString sensor = stationNode->Item(j)->DataAs<TSensor>()->Number;
            SCOPED_TRACE((station + "/" + sensor).toStdString());
            ++sensors;
            QString folder = BuildStationDir(WorkspacePaths[1], station);
            TSsParameter p;
            ASSERT_TRUE(ReadSensorParams(nullptr, folder, sensor, 1, p));
            EXPECT_EQ(p.Interval, ExampleStorageInterval);
            EXPECT_EQ(p.DataFrom, firstDay);
            // DataTo names the last day covered, not the time of the last value. With an end day
            // of 1 May it is 30 April, although the last value is stamped 1 May 00:00.
            EXPECT_EQ(p.DataTo, endDay - 1);

            QString cursorStation = station;
            auto cursor = TBinSensorData::CreateFromParams(folder, cursorStation, sensor, p, 1);
            ASSERT_TRUE(cursor);
            // A day has 96 quarter hours. The first value is at 00:15 and the last at midnight of
            // the end day, so the upper bound lies 0.001 days, about 86 seconds, later to include
            // that last value despite rounding.
            EXPECT_EQ(cursor->CountBetween(firstDay, endDay + 0.001), ExampleSeriesDays * 96);
            cursor->First();
            EXPECT_TRUE(SameTime(cursor->CurTime, firstDay + EncodeTime(0, 15, 0)));
            // The limits start far outside any expected value, so the first value read replaces
            // both.
            double minimum = 1e9, maximum = -1e9, sum = 0;
            int count = 0, zeros = 0;
            while (true) {
                EXPECT_EQ(cursor->CurFlags, 0);
                minimum = std::min<double>(minimum, cursor->CurValue);
                maximum = std::max<double>(maximum, cursor->CurValue);
                sum += cursor->CurValue;
                zeros += cursor->CurValue == 0;
                ++count;
                const double before = cursor->CurTime;
                cursor->MoveBy(1);
                // Either sign ends the loop: the cursor reports the end, or it did not move.
                // Without the second check a cursor stuck on the last value would loop forever.
                // CurTime must still be that of the last value, as the check after the loop relies
                // on it.
                if (cursor->AtEnd || cursor->CurTime == before)
                    break;
            }
            EXPECT_EQ(count, ExampleSeriesDays * 96);
            EXPECT_TRUE(SameTime(cursor->CurTime, endDay));
            // Values lie within the sensor's graph range and vary.
            EXPECT_GE(minimum, p.YMin);
            EXPECT_LE(maximum, p.YMax);
            // A flat series would pass the range check, so the values must also spread by more
            // than 1.
            EXPECT_GT(maximum - minimum, 1);
            if (p.Unit.trimmed() == "mm") {
                // More than nine tenths of the values must be zero, so of the 960 values of ten
                // days more than 864 are dry. The sum makes sure that some rain falls at all.
                EXPECT_GT(zeros, count * 9 / 10);  // mostly dry, a few showers
                EXPECT_GT(sum, 20);
            } else {
                EXPECT_LT(zeros, 10);
            }
        }
    }
    // Guards against the loops passing without having checked anything: the four stations together
    // must have nine sensors.
    EXPECT_EQ(sensors, 9);
    EXPECT_TRUE(notices.entries.isEmpty()) << notices.entries.join('\n').toStdString();
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    // The workspaces are freed while the tree still exists, since it is a local of this test.
    FreeAllWorkspaces(tree);
}

TEST_F(ExampleWorkspaceTest, NeverTouchesAFolderWithAWorkspaceListOrItsOwnExampleFolder)
{
    ASSERT_TRUE(CreateExampleWorkspace(dir.path(), endDay));
    const auto before = Snapshot(dir.path());
    // The later end day would produce different series, so any rewriting would show in the
    // snapshot. An existing workspace list is an expected case and gives false, not an exception.
    EXPECT_FALSE(CreateExampleWorkspace(dir.path(), endDay + 3));
    EXPECT_EQ(Snapshot(dir.path()), before);

    // An Example folder without a list is the user's: refused, left as it was, nothing added.
    QTemporaryDir other;
    QDir().mkpath(other.filePath("Workspaces/Example"));
    QFile notes(other.filePath("Workspaces/Example/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("mine");
    // Closing writes the text out, so the snapshot taken next already holds the final size and
    // contents.
    notes.close();
    const auto otherBefore = Snapshot(other.path());
    // Unlike an existing list, a foreign Example folder is reported by an exception, and it must
    // be thrown before anything is written, as the unchanged snapshot shows.
    EXPECT_THROW(CreateExampleWorkspace(other.path(), endDay), std::runtime_error);
    EXPECT_EQ(Snapshot(other.path()), otherBefore);
}
