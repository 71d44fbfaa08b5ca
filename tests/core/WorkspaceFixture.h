#pragma once

// A small workspace built with the system's own routines, for tests of everything that reads
// workspaces: workspace 1 in a temporary program folder, with two regions and three stations.
//
//   0000000001 "Alpha"   sensors 0001 "Pegel", 0002 "Temperatur"
//   0000000002 "Bravo"   sensors 0010 "Niederschlag", 0002 "Wind"
//   0000000003 "Charlie" sensors 0001 "Grundwasser", 0005 "Intern" (hidden)
//   region 000000000001 "Nord" (GBM_00): Alpha, Bravo
//   region 000000000002 "Sued" (GBM_01): Bravo, Charlie
//
// The fixture sets ProgramDir, WorkspacePaths[1], WorkspaceNames[1] and CurrentWorkspace and
// restores them, the tree flags and Load_Cfg_On_Demand when it goes.

#include "core/base/ProgramState.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>

struct TSsParameter;

class TWorkspaceFixture {
public:
    static constexpr int Workspace = 1;

    TWorkspaceFixture();
    ~TWorkspaceFixture();
    TWorkspaceFixture(const TWorkspaceFixture&) = delete;
    TWorkspaceFixture& operator=(const TWorkspaceFixture&) = delete;

    QString ProgramFolder() const { return programFolder; }
    QString WorkspaceFolder() const { return workspaceFolder; }  // ends with "/"
    QString StationFolder(const QString& station) const;

    // Adds a station with its folder and sensor table (no sensors).
    void AddStation(const QString& number, const QString& name);
    // Adds a sensor to the station's SS_DATEI; p.Nr and p.Name are set from the arguments.
    void AddSensor(const QString& station, const QString& number, const QString& name);
    void AddSensor(const QString& station, TSsParameter& p);
    // Adds a region row to GB_DATEI and creates its membership table with the stations.
    void AddRegion(const QString& number, const QString& name, const QString& memberTable,
                   const QStringList& stations);

private:
    QTemporaryDir dir;
    QString programFolder = dir.filePath("program");
    TProgramDirScope programDir{programFolder};
    QString workspaceFolder;
    // Saved program-wide state.
    std::array<QString, MaxWorkspaces + 1> savedPaths;
    std::array<QString, MaxWorkspaces + 1> savedNames;
    int savedCurrentWorkspace = 0;
    bool savedLoadOnDemand = true;
};
