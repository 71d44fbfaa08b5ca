#pragma once

// Rows and files that belong to one station's or sensor's record outside MS_DATEI and SS_DATEI:
// the sensor's QUICKCFG3 summary row, its RED_SENS row, the source links of a virtual sensor,
// the station's memberships in the regions of the tree, and the alarm-level texts. Tables that
// cannot be opened make a routine do nothing further and return false (core/db/WorkspaceRows.h).

#include "core/stations/StationRecords.h"

#include <QString>
#include <QStringList>

class TTable;
class TTreeNode;

// In every region of the station node's workspace except the all-stations region that lists
// oldNumber: renames the member to newNumber, or removes it when newNumber is empty.
void RenameRegionMember(const TTreeNode* stationNode, const QString& oldNumber, const QString& newNumber);

// The sensor's QUICKCFG3 row; false when QUICKCFG3 does not exist or cannot be opened.
bool WriteQuickCfgRow(const QString& workspaceFolder, const QString& station, const TSsParameter& p);
// Sets the QUICKCFG3 fields of the current row of table from the sensor's parameters.
void SetQuickCfgFields(TTable& table, const QString& station, const TSsParameter& p);

bool WriteRedundantSensorRow(const QString& stationFolder, const TSsParameter& p, bool writeSwitches,
                             bool monitoredShort, bool redundantShort);
bool ReadRedundantSensorRow(const QString& stationFolder, TSsParameter& p);

// One SS_TO_VS row per source of the virtual sensor (ids: station number, "/", sensor number).
void WriteSourceLinks(const QString& workspaceFolder, const QString& virtualId, const TSsParameter& p);
// Every virtual sensor of the workspace's stations (MS_DATEI) whose definition reads a source of
// station oldNumber reads it from newNumber; its stored values and marks stay, as the series it
// reads are the same. Stations and sensors whose tables do not exist are skipped. Returns the
// definitions that could not be written (table name and station/sensor), which keep the old number,
// and those that could not be read (station/sensor), which may.
QStringList RenameSourceStationInDefinitions(const QString& workspaceFolder, const QString& oldNumber,
                                             const QString& newNumber);
// The virtual sensors (ids station "/" sensor) of the workspace's stations whose definition reads
// sensor of station, or any sensor of it when sensor is empty. The definitions decide, not the
// source links: a time-correction sensor has none, and a definition written straight may differ.
// One that cannot be read is passed over.
QStringList VirtualSensorsReading(const QString& workspaceFolder, const QString& station, const QString& sensor);

// The six alarm-level texts of the sensor from limittexts.txt of the station folder.
void ReadLimitTexts(const QString& stationFolder, TSsParameter& p);
// Sets the sensor's six keys in limittexts.txt (other lines stay).
void WriteLimitTexts(const QString& stationFolder, const TSsParameter& p);
