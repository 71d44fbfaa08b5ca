#pragma once

// Creation of the program, message and workspace tables: one routine per table, each defining
// the table's columns and key and creating it (an existing table is replaced by an empty one).
// Every routine returns true; errors of the table engine propagate to the caller.

#include <QString>
#include <vector>

class TTable;
struct TFieldDef;

// Width of the packed text cells of MS_DATEI and SS_DATEI (KARTE1, SS_1, ...).
constexpr int PackedCellWidth = 250;
// The longest workspace folder the workspace list WS_DATEI keeps.
constexpr int WorkspacePathWidth = 150;

// ---- Names of numbered tables

// "V3GRP" + group number with three digits.
QString GroupMemberTableName(int group);
// "REPLICATE_TEXT", "REPLICATE_ZRXP", "REPLICATE_DBASEIII" (export types 0, 9, 14) or "REPLICATE",
// followed by the destination number with at least two digits.
QString ReplicateTableName(int exportType, int destination);
// "SVX", "STAB" + the checked four-character sensor number (EInvalidNumber otherwise).
QString InvalidRangeTableName(const QString& sensor);
QString TableValidityTableName(const QString& sensor);
// "SETATV" + n.
QString EtaValidityTableName(int n);
// "SSV" + the checked sensor number: the day index of the sensor's series store.
QString DayIndexTableName(const QString& sensor);
// The table name of a dBase export file: its name up to the first "." ("PEGEL.DBF.TMP" -> "PEGEL").
QString OdExportTableName(const QString& fileName);

// ---- Program folder

bool CreateWorkspaceListTable(const QString& folder);                   // WS_DATEI
bool CreateAlarmArchiveTable(bool newTable, const QString& folder);     // NEWALARM or OLDALARM
bool CreateExportJobTable();                                            // EXP_JOBS
bool CreateBatchJobTable();                                             // BAT_JOBS
bool CreateScriptJobTable();                                            // SCR_JOBS
bool CreateJobDependencyTable();                                        // JOB_DEPS

// ---- Message folder

bool CreateMessageQueueTable(const QString& folder);                    // V3MSGOUT
bool CreateAddressBookTable(const QString& folder);                     // V3MSGADR
bool CreateAddressGroupTable(const QString& folder);                    // V3ADGRPS
bool CreateGroupMemberTable(int group, const QString& folder);          // V3GRPnnn

// ---- Workspace folder (workspace 0: found from the folder)

bool CreateRegionTable(const QString& folder, int workspace);           // GB_DATEI with its first row
bool CreateRegionMemberTable(const QString& folder, const QString& tableName, int workspace);  // GBM_nn
bool CreateQuickCfgTable(const QString& folder);                        // QUICKCFG3
bool CreateRedundantSensorTable(const QString& folder, int workspace);  // RED_SENS
bool CreateSourceLinkTable(const QString& folder, int workspace);       // SS_TO_VS
bool CreateMapLayerTable(const QString& folder, int workspace);         // WS_MAP
bool CreateMultiGraphTable(const QString& folder, int workspace);       // MULTICFG
bool CreateContourConfigTable(const QString& folder, int workspace);    // CONTOURCFG
bool CreateContourSensorTable(const QString& folder, const QString& index);  // CSL_index
bool CreateContourLevelTable(const QString& folder, const QString& index);   // CLL_index
bool CreateAutoExportTable(const QString& folder);                      // AUTOEXPO
bool CreateAutoExportSetTable(const QString& folder, const QString& index);  // EXPOindex
bool CreateScriptConfigTable(const QString& folder);                    // SCR_CFG
bool CreateScriptListTable(const QString& folder, const QString& index);     // SCLSTindex
bool CreateScriptSensorTable(const QString& folder, const QString& index);   // SELSTindex
bool CreateUvfNumberTable(const QString& folder);                       // UVFNR
bool CreateReplicateTable(const QString& folder, int exportType, int destination, int workspace);

// MS_DATEI, GB_DATEI, SS_TO_VS, WS_MAP, MULTICFG, CONTOURCFG and RED_SENS, in this order; stops
// (raising) at the first failure and leaves the tables made before it. True when all seven were
// created; false when MS_DATEI existed already (it is kept, the other six are made).
bool CreateWorkspaceTables(const QString& folder, int workspace);

// Column definitions of MS_DATEI and SS_DATEI.
std::vector<TFieldDef> StationTableFields();
std::vector<TFieldDef> SensorTableFields();
// Unlike the routines above, these keep an existing table: 1 when created, 0 when the table
// already exists. The folder is created when missing.
int CreateStationTable(const QString& workspaceFolder, int workspace);
int CreateSensorTable(const QString& stationFolder, int workspace);

// ---- Station folder

// Columns and index of the day index table of the series store.
void DefineDayIndexTable(TTable& table);

// SSVsensor: the day index of the series store (its data file is made by CreateSensorDataStore).
bool CreateSensorDayIndexTable(const QString& stationFolder, const QString& sensor, int workspace);
bool CreateInvalidRangeTable(const QString& stationFolder, const QString& sensor);     // SVXsensor
bool CreateEtaValidityTable(const QString& stationFolder, int n);                      // SETATVn
bool CreateTableValidityTable(const QString& stationFolder, const QString& sensor);    // STABsensor
bool CreateInfoDataTable(const QString& stationFolder, const QString& tableName);      // MSINFO, INFOsensor

// ---- Any folder

// Value exchange table name.DB.
bool CreateValueTable(const QString& name, const QString& folder);
// A real dBase III file "<OdExportTableName(fileName)>.dbf" in folder, read by other programs.
bool CreateOdExportTable(int workspace, const QString& folder, const QString& fileName);
