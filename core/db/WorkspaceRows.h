#pragma once

// Row operations that keep the workspace tables consistent when workspaces, regions, stations,
// sensors, map layers and configurations are created, changed or deleted. Each routine opens
// its table(s) in the workspace's session, changes or reads the rows of one object and closes
// them again. A table that cannot be opened (after the usual retries and message) makes the
// routine do nothing further and return false, 0 or empty.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TTable;

// ---- Opening

enum class TOpenMode { Shared, ReadOnly, Exclusive };

// A table of a folder in the session of its workspace (workspace 0: found from the folder, as a
// workspace folder or else as a station folder), opened with the usual retries; null when it
// cannot be opened (the message shown when showMessages).
std::unique_ptr<TTable> OpenWorkspaceTable(const QString& folder, const QString& tableName, int workspace,
                                           TOpenMode mode = TOpenMode::Shared, bool showMessages = true);

// Whether a stored table name (GB_MDATEI, a configuration INDEX) is a plain name that cannot
// reach outside its folder.
bool IsPlainTableName(const QString& name);

// ---- Items with an attached object (list boxes keep an integer or a date beside each text)

struct TObjectItem {
    QString Text;
    QVariant Object;  // null: the item has no object
};
using TObjectItemList = QList<TObjectItem>;

// ---- Workspace list (program folder)

void AddWorkspaceRow(int number, const QString& name, const QString& path);
void DeleteWorkspaceRow(int number);
// empty.htm with an empty HTML page; nothing happens when it cannot be written.
void WriteEmptyHtmlFile(const QString& folder);

// ---- Stations and regions

void DeleteStationRow(const QString& station);  // in CurrentWorkspace
// GB_MDATEI of the region (number padded with "0" to 12); empty when missing or not a plain name.
QString GetRegionMemberTable(int workspace, const QString& region);
void AddRegionMember(int workspace, const QString& station, const QString& region);
void RemoveRegionMember(int workspace, const QString& station, const QString& region);
// In the region's member table: renames the member oldNumber to newNumber, or removes it when
// newNumber is empty; nothing when the table or the member is missing.
void RenameRegionMemberRow(int workspace, const QString& region, const QString& oldNumber, const QString& newNumber);

// ---- Sensors

// In CurrentWorkspace: the QUICKCFG3 row, then the SS_DATEI row of the station folder.
void DeleteSensorRows(const QString& station, const QString& sensor);
bool DeleteRedundantSensorRow(const QString& workspaceFolder, const QString& station, const QString& sensor);
void SetRedundantSensorDestination(int workspace, int destination, const QString& station, const QString& sensor,
                                   const QString& installationId);
int GetRedundantSensorDestination(int workspace, const QString& station, const QString& sensor);
// With a UVF number: locates or appends the station's UVFNR row; with an empty one: deletes it.
void SetUvfNumber(const QString& workspaceFolder, const QString& station, const QString& uvfNumber);

// ---- Virtual sensors (ids: station number, "/", sensor number)

// The id of a sensor, and its parts (characters 1-10 and 12-15).
QString SensorId(const QString& station, const QString& sensor);
void SplitSensorId(const QString& id, QString& station, QString& sensor);
void DeleteSourceLinks(const QString& workspaceFolder, const QString& virtualId);
QString GetVirtualSensorOfSource(const QString& workspaceFolder, const QString& sourceId);
// Appends one row to the sensor's SVX table (made when missing): its values from start to end
// must be recomputed because of sourceId. Raises the table's errors; a table that cannot be
// opened is skipped.
void AddInvalidRange(const QString& stationFolder, const QString& sensor, double start, double end,
                     const QString& sourceId);
// Records in every virtual sensor that uses source that its values from start to end must be
// recomputed.
void MarkVirtualSensorsInvalid(const QString& workspaceFolder, const QString& sourceId, double start, double end);
// SVX<sensor> holds only the reset row afterwards; errors are ignored.
void ResetInvalidRanges(const QString& stationFolder, const QString& sensor);
// One row per item: VDATE := the item's object (a day number), INDEX := the integer in
// characters 2 to 4 of its text; items that fail are skipped.
void WriteEtaValidityTable(const QString& stationFolder, const TObjectItemList& items, int n);
void WriteTableValidityTable(const QString& stationFolder, const TObjectItemList& items, const QString& sensor);

// ---- Map layers of the current workspace

// The longest map name the map table keeps (LAYER_NAME of the header row).
constexpr int MapNameWidth = 30;
// Header row (LAYER_NR 99): MAP_NR and LAYER_NAME; nothing when there is none.
void WriteMapHeaderRow(int mapNumber, const QString& mapName);
void DeleteMapLayer(int workspace, int layer);
// Appends a row of map 1 to the open WS_MAP (a layer, or the header with LAYER_NR 99).
void AppendMapLayerRow(TTable& table, int layer, const QString& path, const QString& name, const QString& kind,
                       int color);
// In the rows of map mapNumber other than the header: LAYER_NR := position of LAYER_NAME in
// names (from 0; -1 when absent).
void RenumberMapLayers(int mapNumber, const QStringList& names);

// ---- Configurations

// One curve of a multigraph as the graph window keeps it.
struct TMultiGraphCurve {
    QString Station;
    QString Sensor;
    int Kind = 0;  // 1: ValueType carries value type (low byte) and source type (above) packed
    int ValueType = 0;
    int SourceType = 0;
    int GraphType = 0;
    int Color = 0;
    double TimeShift = 0;
    double YMin = 0;
    double YMax = 0;
};

// The width of a multigraph's NAME; a longer name is refused whole (std::invalid_argument), not
// stored cut, where it could take another configuration's row.
constexpr int MultiGraphNameWidth = 80;
// EXTRA marks a row of another kind (a depth diagram); a plain multigraph written over such a row
// clears it, so the name opens as what was saved last.
bool WriteMultiGraphConfig(const QString& workspaceFolder, const QString& name, const QList<TMultiGraphCurve>& curves,
                           int workspace, double yMax, double yMin, double end, double start, int rightAxis, int active,
                           int count, const QString& extra = QString());
void RemoveSensorFromMultiGraphs(const QString& workspaceFolder, const QString& sensorId);
void RemoveSensorFromContours(const QString& workspaceFolder, const QString& sensorId);
void RemoveSensorFromAutoExports(const QString& workspaceFolder, const QString& sensorId);
// NAME of every row of the configuration table; for SCR_CFG the object is INDEX as an integer.
void FillConfigNameList(int workspace, TObjectItemList& list, const QString& tableName);
// Header (text 814), the address book's names, header (text 815), the groups' names; objects
// are the INDEX values.
void FillMessageAddressList(TObjectItemList& list);
