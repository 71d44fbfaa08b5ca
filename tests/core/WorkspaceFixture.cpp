/*
 * Builds a small workspace on disk through the program's own writing routines and points the
 * program-wide workspace state at it. The constructor saves that state, creates the list table and
 * workspace tables, then adds stations, sensors and regions in that order. The Add methods can
 * also be called later by a test to extend the workspace. The destructor puts the saved state back
 * and drops the session.
 */
#include "tests/core/WorkspaceFixture.h"

#include "core/base/ProgramOptions.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"

#include <QDir>
#include <stdexcept>

TWorkspaceFixture::TWorkspaceFixture()
{
    // Copied before the first change, because the destructor writes these values back.
    savedPaths = WorkspacePaths;
    savedNames = WorkspaceNames;
    savedCurrentWorkspace = CurrentWorkspace;
    savedLoadOnDemand = ProgramOptions.Load_Cfg_On_Demand;

    // The closing slash matters: file and folder names are appended to this path directly.
    workspaceFolder = dir.filePath("ws1") + '/';
    QDir().mkpath(programFolder);
    QDir().mkpath(workspaceFolder);
    WorkspacePaths[Workspace] = workspaceFolder;
    WorkspaceNames[Workspace] = QStringLiteral("Testnetz");
    CurrentWorkspace = Workspace;

    CreateWorkspaceListTable(programFolder);
    AddWorkspaceRow(Workspace, WorkspaceNames[Workspace], workspaceFolder);
    CreateWorkspaceTables(workspaceFolder, Workspace);

    AddStation("0000000001", "Alpha");
    AddSensor("0000000001", "0001", "Pegel");
    AddSensor("0000000001", "0002", "Temperatur");
    AddStation("0000000002", "Bravo");
    AddSensor("0000000002", "0010", "Niederschlag");
    AddSensor("0000000002", "0002", "Wind");
    AddStation("0000000003", "Charlie");
    AddSensor("0000000003", "0001", "Grundwasser");
    TSsParameter hidden;
    InitSensorParams("0005", hidden);
    hidden.Name = "Intern";
    hidden.Hidden = 1;
    AddSensor("0000000003", hidden);
    AddRegion("000000000001", "Nord", "GBM_00", {"0000000001", "0000000002"});
    AddRegion("000000000002", "Sued", "GBM_01", {"0000000002", "0000000003"});
}

TWorkspaceFixture::~TWorkspaceFixture()
{
    // The flags are cleared, not restored from a copy, so the next test starts with no workspace
    // marked as loaded.
    WorkspaceInTree.fill(false);
    WorkspaceLoaded.fill(false);
    WorkspacePaths = savedPaths;
    WorkspaceNames = savedNames;
    CurrentWorkspace = savedCurrentWorkspace;
    ProgramOptions.Load_Cfg_On_Demand = savedLoadOnDemand;
    // Done in the destructor body, while the temporary directory member still exists, so the
    // session does not outlive its folder.
    WorkspaceSessions[Workspace].reset();
}

QString TWorkspaceFixture::StationFolder(const QString& station) const
{
    return BuildStationDir(workspaceFolder, station);
}

void TWorkspaceFixture::AddStation(const QString& number, const QString& name)
{
    TMsParameter p;
    InitStationParams(number, p);
    p.Name = name;
    // Throws because gtest's fatal assertions cannot be used in a constructor, which calls this
    // method.
    if (!WriteStationParams(workspaceFolder, number, p, Workspace))
        throw std::runtime_error("station not written");
    CreateSensorTable(StationFolder(number), Workspace);
}

void TWorkspaceFixture::AddSensor(const QString& station, const QString& number, const QString& name)
{
    TSsParameter p;
    InitSensorParams(number, p);
    p.Name = name;
    AddSensor(station, p);
}

void TWorkspaceFixture::AddSensor(const QString& station, TSsParameter& p)
{
    if (!WriteSensorParams(StationFolder(station), p.Nr, p, Workspace))
        throw std::runtime_error("sensor not written");
}

void TWorkspaceFixture::AddRegion(const QString& number, const QString& name, const QString& memberTable,
                                  const QStringList& stations)
{
    auto regions = OpenWorkspaceTable(workspaceFolder, "GB_DATEI", Workspace);
    if (!regions)
        throw std::runtime_error("GB_DATEI not opened");
    regions->Append();
    regions->FieldByName("GB_NR").SetAsString(number);
    regions->FieldByName("GB_TEXT").SetAsString(name);
    // The region row names its member table, so the same name must go to CreateRegionMemberTable
    // below.
    regions->FieldByName("GB_MDATEI").SetAsString(memberTable);
    regions->Post();
    // Lets go of the region table before the member table is created and filled.
    regions.reset();
    CreateRegionMemberTable(workspaceFolder, memberTable, Workspace);
    for (const QString& station : stations)
        AddRegionMember(Workspace, station, number);
}
