#pragma once

// What follows when a stored sensor's definition changes, whichever road changes it: the sensor
// dialog, a station description (script, menu import, .MIS import, KVR7000 reading) or a copy in
// the tree. One function per kind of change keeps the summary row, the tree object, the marks of
// a virtual sensor and its source links as the dialog leaves them; StoreSensorDefinition compares
// the stored record with the new one and runs the kinds that changed.

#include "core/stations/StationRecords.h"

#include <QString>
#include <optional>

class TStationTree;
class TTreeNode;

// A sensor of a workspace that the station tree holds.
struct TSensorPlace {
    TStationTree* Tree = nullptr;
    int Workspace = 0;
    QString Station;  // 10 characters
    QString Sensor;   // 4 characters

    QString WorkspaceFolder() const;
    QString StationFolder() const;  // with a trailing '/'
    QString Id() const;             // station "/" sensor
    TTreeNode* Node() const;        // null when the tree has no node for it
};

// The kinds of change between two records of one sensor.
struct TSensorDefinitionDelta {
    bool Summary = false;      // a value kept in QUICKCFG3 (name, unit, usage, virtual kind, map 1,
                               // symbol, decimals, alarm levels and notification mode, hide flag,
                               // raw conversion, reference point, output scaling)
    bool Name = false;
    bool VirtualKind = false;  // measured and virtual, or one virtual kind and another
    bool Definition = false;   // the virtual definition, the storage interval or the data type
    bool Sources = false;      // a source sensor or its time offset
    bool Redundancy = false;   // monitoring by a redundant sensor switched on or off
};

TSensorDefinitionDelta CompareSensorDefinitions(const TSsParameter& before, const TSsParameter& after);

// Whether the sensor's day-block file holds data.
bool SensorHasData(const TSensorPlace& place);
// Whether after would give the stored values of a sensor with data another interval or data type.
bool ChangesIntervalOfStoredData(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after);

// ---- One function per kind

// The tree object takes the record (its live-map template stays); node texts follow a new name.
void RefreshTreeSensor(const TSensorPlace& place, const TSsParameter& p, bool nameChanged);
// Summary row in QUICKCFG3, tree object and node texts.
void ChangeSummary(const TSensorPlace& place, const TSsParameter& p, bool nameChanged);
// The limits just set judge the value the sensor holds now, not only the next one.
void ChangeAlarmLevels(const TSensorPlace& place);
// Tables of a sensor that becomes virtual, changes kind or stops being virtual (before is a
// default record for a new sensor).
void ChangeVirtualKind(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after);
// A virtual sensor computes again from its start: its marks are reset; the next reader asks
// whether to recompute the whole series. A road without a user logs that question's subject.
void ChangeVirtualDefinition(const TSensorPlace& place, bool withUser);
// Source links follow the record's sources.
void ChangeSources(const TSensorPlace& place, const TSsParameter& p);
// Switched off: the redundancy row goes; either way the redundant-sensor windows refresh.
void ChangeRedundancy(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after);
// The live-map entry in live_map.txt and the tree object's template; false with error when the
// file cannot be changed (nothing else changes then).
bool ChangeLiveMapTemplate(const TSensorPlace& place, const QString& text, QString& error);

// What follows the stored record of a new sensor: summary row, tree node, the marks and source
// links of a virtual sensor, the redundant-sensor windows.
void AddSensorDefinition(const TSensorPlace& place, const TSsParameter& p);

// What the dialog's controls marked beyond what the two records show.
struct TSensorDefinitionMarks {
    bool Summary = false;
    bool Definition = false;
    bool Sources = false;
};

// What follows when the stored record of an existing sensor changed from before to after: every
// kind that changed or was marked. withUser false: a road without a user logs what the next
// reader will ask.
void FollowSensorDefinition(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after,
                            const TSensorDefinitionMarks& marks, bool withUser);

// Writes after as the record (SS_DATEI) of the existing sensor whose stored record is before, then
// follows it. False when the record cannot be written; nothing else changes then.
bool StoreSensorDefinition(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after,
                           const TSensorDefinitionMarks& marks, bool withUser);

// A row written straight into a station folder's SS_DATEI (a script's table): what follows as
// after the dialog. before is the record as it stood before the write (none for a new row).
// Nothing for a folder that is no station of a workspace.
void FollowWrittenSensorRow(TStationTree* tree, const QString& stationFolder, const QString& sensor,
                            const std::optional<TSsParameter>& before);

// A virtual sensor's definition table (SCV<kind><sensor>) written straight: it computes again.
void FollowWrittenVirtualDefinition(TStationTree* tree, const QString& stationFolder, const QString& sensor);

// A station's record changed (a description, a script's table): its tree object takes the record,
// its node texts a new name. Nothing when the tree has no node for it.
void RefreshTreeStation(TStationTree* tree, int workspace, const TMsParameter& p);
// A row written straight into a workspace folder's MS_DATEI: the tree follows it.
void FollowWrittenStationRow(TStationTree* tree, const QString& workspaceFolder, const QString& station);
