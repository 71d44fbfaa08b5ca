// Station tree at network scale: a workspace of 5,000 stations with 20 sensors each and ten
// regions, made with the system's own table routines, is loaded into the tree model, shown in
// the tree view with every region expanded, and searched from end to end. The load is set
// against reading the same station, sensor and region rows with bare SQLite; the first load, which
// builds the sensor summary, against the same load from the station folders without it; the
// search against one frame (16 ms). Run by hand: tree_bench [--quick] [--stations N] [--sensors N]
// [--runs N] (--quick: 300 stations, two runs).

#include "bench/BenchRun.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/TreeSearch.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace {

// Sizes of the workspace and the number of timed runs. --quick and the command line change all but
// Regions, which stays at ten.
struct TOptions {
    int Stations = 5000;
    int Sensors = 20;
    int Regions = 10;
    int Runs = 5;
};

constexpr double FrameMs = 16.0;
constexpr double LoadTarget = 3.0;
constexpr double FirstLoadTarget = 3.0;

// Runs work the given number of times and returns the shortest in milliseconds: runs of 2,500,000
// and 3,100,000 ns give 2.5. With runs at 0 the starting 1e300 would come back, so callers pass at
// least 1.
double BestMs(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Turns a zero-based index into a ten-digit number from 1: 0 gives "0000000001", 4999 gives
// "0000005000". Station rows, station folders and region members all take it from here, which is
// what makes them refer to each other.
QString StationNumber(int i)
{
    return QString::number(i + 1).rightJustified(10, QLatin1Char('0'));
}

// Writes packed cells into the record being edited, so it belongs between Append and Post. A cell
// whose name has no field in the table is passed over.
void SetCells(TTable& table, const QMap<QString, QString>& cells)
{
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (TField* field = table.FindField(it.key()))
            field->SetAsString(it.value());
}

// The workspace: station rows and sensor tables through the system's schemas and cell packers,
// each table filled in one transaction; regions through the workspace row routines.
void BuildWorkspace(const QString& folder, const TOptions& options)
{
    CreateWorkspaceTables(folder, 1);
    TTable stations;
    stations.DatabaseName = folder;
    stations.TableName = QStringLiteral("MS_DATEI");
    stations.Open();
    stations.StartTransaction();
    for (int i = 0; i < options.Stations; ++i) {
        TMsParameter p;
        // Starts from the system's initial parameters, so that each row carries a full set of
        // cells and only number and name are made up here.
        InitStationParams(StationNumber(i), p);
        p.Name = QStringLiteral("Gauge %1").arg(i + 1);
        stations.Append();
        stations.FieldByName("NR").SetAsString(p.Nr);
        stations.FieldByName("NAME").SetAsString(p.Name);
        SetCells(stations, PackStationCells(p));
        stations.Post();
    }
    stations.Commit();
    for (int i = 0; i < options.Stations; ++i) {
        // Each station has its own folder with its own SS_DATEI, so the default size means 5,000
        // sensor tables. Reading them one by one is the work LoadFromStationFolders measures.
        const QString stationFolder = BuildStationDir(folder, StationNumber(i));
        CreateSensorTable(stationFolder, 1);
        TTable sensors;
        sensors.DatabaseName = stationFolder;
        sensors.TableName = QStringLiteral("SS_DATEI");
        sensors.Open();
        sensors.StartTransaction();
        for (int k = 0; k < options.Sensors; ++k) {
            TSsParameter p;
            InitSensorParams(QString::number(k + 1).rightJustified(4, QLatin1Char('0')), p);
            p.Name = QStringLiteral("Sensor %1").arg(k + 1);
            sensors.Append();
            sensors.FieldByName("NR").SetAsString(p.Nr);
            sensors.FieldByName("NAME").SetAsString(p.Name);
            SetCells(sensors, PackSensorCells(p));
            // Set after SetCells, so these values stand even if the packed cells hold the same
            // columns.
            sensors.FieldByName("TYP_VIRTUELL").SetAsInteger(0);
            sensors.FieldByName("TYP_EINSATZ").SetAsInteger(p.UsageType);
            sensors.Post();
        }
        sensors.Commit();
    }
    auto regions = OpenWorkspaceTable(folder, QStringLiteral("GB_DATEI"), 1);
    for (int r = 0; r < options.Regions; ++r) {
        // Gives GBM_00 to GBM_09. main builds the same names with .DB added for the bare read, so
        // the two patterns must change together.
        const QString table = QStringLiteral("GBM_%1").arg(r, 2, 10, QLatin1Char('0'));
        CreateRegionMemberTable(folder, table, 1);
        regions->Append();
        regions->FieldByName("GB_NR").SetAsString(QString::number(r + 1).rightJustified(12, QLatin1Char('0')));
        regions->FieldByName("GB_TEXT").SetAsString(QStringLiteral("Region %1").arg(r + 1));
        // The region row names its member table; this is the link from a region to its stations.
        regions->FieldByName("GB_MDATEI").SetAsString(table);
        regions->Post();
        TTable members;
        members.DatabaseName = folder;
        members.TableName = table;
        members.Open();
        members.StartTransaction();
        // Deals the stations out in turn, so each belongs to exactly one region. With ten regions,
        // r = 3 takes indexes 3, 13, 23 and so on, 500 of 5,000 stations. With fewer stations than
        // regions, the last member tables stay empty.
        for (int i = r; i < options.Stations; i += options.Regions) {
            members.Append();
            members.FieldByName("GBM_MSNR").SetAsString(StationNumber(i));
            members.Post();
        }
        members.Commit();
    }
}

// Reads every row of a table file with bare SQLite, every column as the loader would take it.
qint64 ReadRows(const QString& file)
{
    sqlite3* db = nullptr;
    qint64 cells = 0;
    // Read-only mode does not create a missing file; the open fails instead and the function
    // returns 0.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM records", -1, &statement, nullptr);
        // A failed prepare leaves statement null, which skips the loop; finalizing a null
        // statement does nothing.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                // Text is converted to QString and counted by length, anything else is read as a
                // number, NULL as 0. The total has no meaning as a figure: it makes use of each
                // value, and main checks it for 0.
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    cells += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                               sqlite3_column_bytes(statement, c))
                                 .size();
                else
                    cells += static_cast<qint64>(sqlite3_column_double(statement, c));
            }
        }
        sqlite3_finalize(statement);
    }
    // Called after a failed open too, because SQLite normally hands back a connection even then
    // and it has to be released.
    sqlite3_close(db);
    return cells;
}

// The first load's work without the summary: every station's sensors read from its folder into a
// tree, as a load does that finds no summary to build.
void LoadFromStationFolders(const QString& folder)
{
    // The tree is local, so taking it down falls within the measured time, as it does for the
    // first load in main.
    TStationTree tree;
    // All stations hang under this single node; regions are not loaded here.
    TTreeNode* all = InsertTopNodeSorted(tree, QStringLiteral("all"), QString::fromLatin1(AllStationsRegionNumber), true);
    TTable stations;
    stations.DatabaseName = folder;
    stations.TableName = QStringLiteral("MS_DATEI");
    stations.ReadOnly = true;
    stations.Open();
    for (stations.First(); !stations.Eof(); stations.Next())
        LoadStationNode(stations, nullptr, nullptr, smStationFolders, 1, all, tree);
}

void PrintHelp()
{
    std::printf(
        "tree_bench [--quick] [--stations N] [--sensors N] [--runs N]\n"
        "Builds a workspace of N stations (default 5000) with N sensors each (default 20) and ten regions,\n"
        "then prints the best of --runs (default 5) for: loading it into the station tree model, against\n"
        "reading the same MS_DATEI, QUICKCFG3, GB_DATEI and membership rows with bare SQLite (target: at "
        "most\n"
        "3 times); the first load, which builds the QUICKCFG3 summary, against the same load from the "
        "station\n"
        "folders without it (target: at most 3 times); building the tree view with every region expanded; "
        "and\n"
        "one search pass over the whole tree (target: one frame, 16 ms). --quick: 300 stations, two runs.\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    TOptions options;
    // Handled before the loop, so explicit sizes win over it: --quick --stations 1000 gives 1,000
    // stations and two runs. The flag must be gone from argv afterwards, since the loop refuses
    // any argument it does not know.
    if (bench::TakeQuickFlag(argc, argv)) {
        options.Stations = 300;
        options.Runs = 2;
    }
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            return 0;
        }
        // atoi gives 0 for text that is no number, and max raises that to 1, so no size or run
        // count falls below 1. An option standing last without its value ends in the help text and
        // exit code 2.
        if (std::strcmp(argv[i], "--stations") == 0 && hasValue)
            options.Stations = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--sensors") == 0 && hasValue)
            options.Sensors = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--runs") == 0 && hasValue)
            options.Runs = std::max(1, std::atoi(argv[++i]));
        else {
            PrintHelp();
            return 2;
        }
    }
    // Must precede QApplication, which picks its platform plugin while it is being constructed.
    bench::UseOffscreenUnlessSet();
    QApplication app(argc, argv);

    // In memory where the system offers it: the figures are the program's work, not the disk's.
    QTemporaryDir program(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/tree_bench-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/tree_bench-XXXXXX"));
    SetProgramDir(program.path());
    // The closing slash matters: the bare read forms its paths as folder + file.
    const QString folder = program.filePath(QStringLiteral("ws")) + QLatin1Char('/');
    QDir().mkpath(folder);
    // The workspace is entered under number 1 in the arrays and in the list table, the same number
    // BuildWorkspace passes to the table routines.
    WorkspacePaths[1] = folder;
    WorkspaceNames[1] = QStringLiteral("Bench");
    CreateWorkspaceListTable(program.path());
    AddWorkspaceRow(1, WorkspaceNames[1], folder);
    // Set ahead of the first load and not changed again, so all timed loads run under the same
    // setting.
    ProgramOptions.Load_Cfg_On_Demand = false;

    QElapsedTimer timer;
    timer.start();
    BuildWorkspace(folder, options);
    const double buildMs = timer.nsecsElapsed() / 1e6;
    // Starts again from zero, which keeps the building time out of the first load. The reading
    // below comes after the block has closed and so includes freeing the tree.
    timer.restart();
    {
        TStationTree first;
        LoadWorkspaces(&first, nullptr, 0);  // builds the QUICKCFG3 summary the later loads read
        FreeAllWorkspaces(first);
    }
    const double firstLoadMs = timer.nsecsElapsed() / 1e6;
    // Run once only, like the first load it is compared with, which cannot be repeated because it
    // leaves the summary behind.
    const double folderLoadMs = BestMs(1, [&] { LoadFromStationFolders(folder); });

    TStationTree tree;
    SetMainStationTree(&tree);
    // The tables behind a later load: stations, sensor summary, regions and, added below, one
    // member table per region. The station folders are left out because the summary replaces them.
    QStringList files = {QStringLiteral("MS_DATEI.DB"), QStringLiteral("QUICKCFG3.DB"), QStringLiteral("GB_DATEI.DB")};
    for (int r = 0; r < options.Regions; ++r)
        files << QStringLiteral("GBM_%1.DB").arg(r, 2, 10, QLatin1Char('0'));
    qint64 cells = 0;
    // Taken in turns, so both see the same state of a busy machine.
    double loadMs = 1e300;
    double sqliteMs = 1e300;
    for (int run = 0; run < options.Runs; ++run) {
        // The same tree is filled each time, so it is emptied first, and that counts as part of
        // the load. The first pass finds it empty. The last pass leaves it loaded for the view and
        // the searches below.
        loadMs = std::min(loadMs, BestMs(1, [&] {
            FreeAllWorkspaces(tree);
            LoadWorkspaces(&tree, nullptr, 0);
        }));
        sqliteMs = std::min(sqliteMs, BestMs(1, [&] {
            for (const QString& file : files)
                cells += ReadRows(folder + file);
        }));
    }

    int nodes = 0;
    tree.ForEachNode([&](TTreeNode*) { ++nodes; });
    // The view is made and destroyed in every run, so each one pays for construction, layout and
    // painting in full.
    const double viewMs = BestMs(options.Runs, [&] {
        TStationTreeView view(tree);
        view.resize(320, 900);
        view.show();
        view.expandToDepth(1);  // every region shows its stations
        view.grab();            // lays out and paints what is visible
    });

    // Fetched after the last reload, because FreeAllWorkspaces would leave an earlier node pointer
    // dangling.
    TTreeNode* start = tree.GetFirstNode();
    // The names made above are Gauge, Region and Sensor with a number, so this text should match
    // nothing and the search has to cross the whole tree. A match would end it early and make the
    // time too short, hence the message. Five times the runs, 25 by default, because one pass is
    // short.
    const double searchMs = BestMs(options.Runs * 5, [&] {
        if (SearchFromWorkspace(tree, start, QStringLiteral("no such name"), true))
            std::printf("unexpected match\n");
    });
    // Same text and start node through SearchStep, so the two search times can be compared.
    const double stepMs = BestMs(options.Runs * 5, [&] {
        if (SearchStep(tree, start, QStringLiteral("no such name"), true, true))
            std::printf("unexpected match\n");
    });
    // tree is a local of main, so the registered pointer is cleared before the object goes away.
    SetMainStationTree(nullptr);

    std::printf("workspace: %d stations x %d sensors, %d regions, %d tree nodes (built in %.0f ms)\n",
                options.Stations, options.Sensors, options.Regions, nodes, buildMs);
    std::printf("first load with summary   %9.1f ms\n", firstLoadMs);
    std::printf("same load without summary %9.1f ms\n", folderLoadMs);
    std::printf("load into tree model      %9.1f ms\n", loadMs);
    std::printf("bare SQLite read of rows  %9.1f ms\n", sqliteMs);
    std::printf("view, regions expanded    %9.1f ms\n", viewMs);
    std::printf("search pass (typing)      %9.2f ms\n", searchMs);
    std::printf("search pass (arrows)      %9.2f ms\n", stepMs);
    // Checked before the ratios: with no rows read, sqliteMs would time little more than failed
    // opens and the load ratio would say nothing.
    if (cells == 0)
        return bench::MeasurementFailed("the bare SQLite read found no rows");
    // The texts are kept in named variables so that the pointers from constData stay valid during
    // the PrintRatio calls. A target of 3.0 prints as "target <= 3".
    const QByteArray firstTarget = "target <= " + QByteArray::number(FirstLoadTarget);
    const QByteArray loadTarget = "target <= " + QByteArray::number(LoadTarget);
    bench::PrintRatio("first load / load without summary", firstLoadMs / folderLoadMs,
                      firstTarget.constData());
    bench::PrintRatio("load / bare SQLite", loadMs / sqliteMs, loadTarget.constData());
    // Divides by one frame of 16 ms: a pass of 4 ms gives 0.25, one of 24 ms gives 1.5 and misses
    // the target.
    bench::PrintRatio("search pass (typing) / frame", searchMs / FrameMs, "target <= 1");
    bench::PrintRatio("search pass (arrows) / frame", stepMs / FrameMs, "target <= 1");
    return 0;
}
