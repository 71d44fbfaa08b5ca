#pragma once

// Loading the workspaces into the station tree: one top-level node per row of the workspace
// list, and on load (at once, or on demand with Load_Cfg_On_Demand) the workspace's regions,
// stations and sensors. Sensors come from the summary table QUICKCFG3, which the first load of a
// workspace without it builds from every station's sensor table. Also the UVF-number and
// job-name readers, the per-station alarm-level texts and the station inventory file.

#include "core/base/ProgramState.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class TTable;
class TTreeNode;
class TStationTree;
struct TSsParameter;

// Name of each workspace by number; index 0 unused. Written through SetWorkspaceName only, in
// the user-interface thread; other threads (script pages) read it through WorkspaceName.
extern std::array<QString, MaxWorkspaces + 1> WorkspaceNames;
// The workspace's name, empty outside 1..MaxWorkspaces; read under the lock its writer holds.
QString WorkspaceName(int workspace);
// Names a workspace (1..MaxWorkspaces; others are ignored) under that lock.
void SetWorkspaceName(int workspace, const QString& name);
// X_ZOOM and Y_ZOOM of each workspace's live_map.txt (10 when missing).
extern std::array<int, MaxWorkspaces + 1> LiveMapZoomX;
extern std::array<int, MaxWorkspaces + 1> LiveMapZoomY;

// The status bar of the main window while a workspace loads. Registered by the shell
// (TService); without one no status is shown.
class IWorkspaceLoadView {
public:
    virtual ~IWorkspaceLoadView() = default;
    // The first panel of the status bar (empty: clear it).
    virtual void ShowLoadStatus(const QString& text) = 0;
};

// How a workspace's sensors are found: 0 from the station folders, 1 from the station folders
// while filling QUICKCFG3, 2 from QUICKCFG3.
enum TSummaryMode { smStationFolders = 0, smFillSummary = 1, smReadSummary = 2 };

// live_map.txt of a workspace folder: keys (upper case) and values; empty when there is none.
QHash<QString, QString> ReadLiveMapFile(const QString& workspaceFolder);

// workspace <= 0: a node for every row of WS_DATEI (the given table, or the program folder's),
// setting WorkspaceNames and WorkspacePaths; rows outside 1..MaxWorkspaces are skipped.
// Otherwise a node for that workspace only. False when WS_DATEI cannot be opened.
bool LoadWorkspaces(TStationTree* tree, std::unique_ptr<TTable> workspaceList, int workspace);
// Sets WorkspaceInTree; with a tree, inserts the workspace node and, unless Load_Cfg_On_Demand,
// loads its content.
void AddWorkspaceNode(TStationTree* tree, int workspace);
// Regions, stations and sensors under the workspace node; sets WorkspaceLoaded. Nothing happens
// for a workspace already loaded or being loaded (a call from within its own load).
void LoadWorkspaceContent(TStationTree* tree, int workspace, TTreeNode* node);
// One station of the current MS_DATEI row with its sensors, under the all-stations node. Returns
// the message for a missing station folder or sensor table (empty otherwise); the station is
// then listed without sensors.
QString LoadStationNode(TTable& stationRow, TTable* summary, const QHash<QString, QString>* liveMap, int mode,
                        int workspace, TTreeNode* allStationsNode, TStationTree& tree);

// The station's UVF number from UVFNR; the station itself when the table or row is missing.
QString GetUvfNumber(const QString& workspaceFolder, const QString& station);
// The station of a UVF number; the UVF number itself when the table or row is missing.
QString GetStationOfUvfNumber(const QString& workspaceFolder, const QString& uvfNumber);
// Name of a job or configuration: kind 0 alarm configuration, 1 polling configuration, 2 script
// job, 3 export job, 5 batch job; empty for other kinds and missing rows.
QString GetJobName(int kind, int number);

// What to do when the inventory file exists (the caller asks the user).
enum class TExistingFileAnswer { Replace, Append, Cancel };
// One line per sensor of the workspace: folder/sensor, first and last data day, last import.
// askExisting is called only when the file exists. False when nothing was written.
bool WriteStationInventory(int workspace, const QString& fileName,
                           const std::function<TExistingFileAnswer()>& askExisting);
