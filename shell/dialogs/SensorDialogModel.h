#pragma once

// What the sensor dialog edits, without its widgets: the sensor record with the texts the dialog
// keeps apart, the input check, and the work list that stores a sensor on OK with its store,
// summary row, source links and tree node. A sensor's existing store is never emptied or given
// another meaning: the storage interval and data type of a sensor with data stay as stored.

#include "core/db/WorkspaceRows.h"
#include "core/stations/StationRecords.h"
#include "shell/dialogs/SensorSheetRules.h"

#include <QString>
#include <QStringList>
#include <vector>

class TStationTree;
class TTreeNode;

// The 33 storage intervals (0.1 s) and their texts, in list order.
const std::vector<int>& SensorIntervals();
QStringList SensorIntervalTexts();
int SensorIntervalIndex(int interval);  // -1 when not in the list

// The five gauge reference points ordered by date ascending, points without a date first; equal
// dates keep their order.
void SortReferencePoints(TSsParameter& p);

// The last character of text that may not stand in a sensor number; empty when there is none.
QString InvalidSensorNumberChar(const QString& text);
// Trimmed, upper case, left-padded with "0" to 4 characters (not cut).
QString PaddedSensorNumber(const QString& text);

struct TSensorDialogModel {
    bool Existing = false;
    QString StationNumber;  // 10 characters
    QString OpenedNumber;   // 4 characters; empty for a new sensor
    TSsParameter Record;
    QString NumberText;
    QString NameText;
    int MapSymbolIndex = 0;  // -1: none chosen
    bool DataExists = false;  // the store holds data (existing sensors)
    int VirtualTypeAtOpening = 0;
    bool RedundancyAtOpening = false;
    bool Modified = false;
    bool SummaryChanged = false;
    bool SourcesChanged = false;
    bool DefinitionChanged = false;
    bool MapPositionChanged = false;  // position or symbol: the main window's map is redrawn
    // Validity lists of an ETA sensor (the station's SETATV0) and of a table sensor (STAB<sensor>).
    TObjectItemList EtaList;
    TObjectItemList TableList;
    bool EtaListChanged = false;
    bool TableListChanged = false;
    // The redundant-sensor sheet as typed, and the RED_SENS row's notification destination.
    TRedundancyTexts Redundancy;
    int RedundancyDestination = 0;
    bool DestinationChanged = false;

    void Load(int workspace, const QString& station, const QString& sensor);
    // With redundancy on (Record.RedundantMode), the partner, differences and time windows as
    // typed go into the record; with it off they keep their stored values.
    void StoreRedundancy();
    QString NewNumber() const { return PaddedSensorNumber(NumberText); }
    // Whether the storage interval and data type may still be changed.
    bool IntervalEditable() const { return !DataExists; }
};

// Whether the station, as listed in the workspace's all-stations region, has the sensor.
bool SensorNumberExists(TStationTree& tree, const QString& station, const QString& sensor, int workspace);

// The input check: empty when OK may close the dialog, else the message of the last failing check.
QString SensorInputProblem(TSensorDialogModel& model, TStationTree& tree, int workspace);

// Stores the sensor of the dialog (a new sensor under its station). On failure returns false with
// what failed in error; the stored sensor is then as it was.
bool SaveSensor(TStationTree& tree, int workspace, TSensorDialogModel& model, QString& error);

// For callers without the dialog: creates the sensor, or with update rewrites its record with what
// follows as the dialog would (summary row, tree object, marks, source links). A sensor that
// already exists keeps its store and is updated, also without update. Returns "+" or "-" followed
// by the reason.
QString CreateOrUpdateSensor(TStationTree& tree, int workspace, const QString& station, const QString& sensor,
                             const TSsParameter& p, bool update);
