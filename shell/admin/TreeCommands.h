#pragma once

// The commands by which the user changes the station database from the station tree: create a
// workspace, delete workspaces, regions, stations and sensors with exactly their rows and files,
// add a station to a region, copy a station into another workspace and a sensor under a new
// number. File names come only from checked station and sensor numbers, so no command reaches
// outside its workspace folder. A command that stops halfway says what was done and what not.

#include <QString>
#include <functional>
#include <optional>

class TStationTree;
class TTreeNode;

// The questions a command asks; the window supplies boxes, tests supply answers.
struct TTreeCommandPrompts {
    // OK / Cancel question; true for OK.
    std::function<bool(const QString& text)> Confirm;
    // Yes / No warning with a caption, No the default; true for Yes.
    std::function<bool(const QString& caption, const QString& text)> Warn;
    // A one-line input; empty when cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)> Ask;
    // Yes / No / Cancel question; true for Yes.
    std::function<bool(const QString& text)> ConfirmYes;
    // OK / Cancel warning; true for OK.
    std::function<bool(const QString& text)> ConfirmWarning{};
};

// ---- Create a workspace

struct TNewWorkspace {
    int Number = 0;
    QString Name;
    QString Folder;
};

// The folder the new-workspace dialog offers: the program folder's "Daten" while the language is
// German and workspace 1 is not in the tree, else empty.
QString DefaultNewWorkspaceFolder();

// Creates the folder when missing, the workspace tables when it holds none (after asking), and
// registers the workspace: list row, tree node (returned; null when nothing was registered).
TTreeNode* CreateWorkspace(TStationTree& tree, const TNewWorkspace& entry, const TTreeCommandPrompts& prompts);

// ---- Delete

// Removes a workspace from the tree and the workspace list after asking; its folder stays on
// disk. False when cancelled.
bool DeleteWorkspace(TTreeNode* workspaceNode, const TTreeCommandPrompts& prompts);
// A region with its GB_DATEI row and membership table; the all-stations region is refused.
bool DeleteRegion(TTreeNode* regionNode, bool ask, const TTreeCommandPrompts& prompts);
// Outside the all-stations region only the membership ends (nothing asked); inside it a station
// without sensors is deleted with its rows, memberships and folder.
bool DeleteStation(TTreeNode* stationNode, bool ask, const TTreeCommandPrompts& prompts);
// A sensor with its series, rows, definition, information and limit texts; refused for the
// source of a virtual sensor and the redundant partner of another sensor.
bool DeleteSensor(TTreeNode* sensorNode, bool ask, const TTreeCommandPrompts& prompts);
// Every sensor of a station (no questions), then the station.
bool DeleteStationWithSensors(TTreeNode* stationNode, bool ask, const TTreeCommandPrompts& prompts);

// ---- Drag and drop

enum class TTreeDrop { None, StationIntoRegion, SensorOntoStation, StationIntoWorkspace };
// Which drop target accepts the dragged node.
TTreeDrop TreeDropKind(const TTreeNode* dragged, const TTreeNode* target);

// Adds the station to the region's membership table and under the region node.
bool AddStationToRegion(TTreeNode* stationNode, TTreeNode* regionNode);
// Copies the station with its folder, rows, source links and summary rows into the workspace of
// workspaceNode, after asking.
bool CopyStationToWorkspace(TTreeNode* stationNode, TTreeNode* workspaceNode, const TTreeCommandPrompts& prompts);
// Copies the sensor with its series and row under a number the user enters onto the station.
bool CopySensorToStation(TTreeNode* sensorNode, TTreeNode* stationNode, const TTreeCommandPrompts& prompts);
