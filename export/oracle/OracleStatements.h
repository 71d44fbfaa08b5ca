#pragma once

// The statements of the central-database export for the settings in force. Every table and
// column name is a quoted identifier and every value a bound parameter ("?"), so no setting and
// no station text can change a statement. Table modes 1 and 2 act as mode 0: one value table.

#include "export/oracle/OracleConfiguration.h"
#include "platform/sqlclient/SqlDialect.h"

#include <vector>

inline constexpr char InsertProcedureName[] = "InsertValue";

// The value table: time, station (with CombineId: station and sensor), sensor, value, flags.
QString CreateValueTableText(const TOracleConfiguration& s, TSqlDialect dialect);
QString CreateStationTableText(const TOracleConfiguration& s, TSqlDialect dialect);
QString CreateSensorTableText(const TOracleConfiguration& s, TSqlDialect dialect);

// DT, MS, SS, V and, with a flags column, FLAG.
std::vector<TSqlParameter> InsertProcedureParameters(const TOracleConfiguration& s);
// Deletes the row of DT and MS (and SS without CombineId), then inserts the new one.
QString CreateInsertProcedureText(const TOracleConfiguration& s, TSqlDialect dialect);
QString CallInsertProcedureText(const TOracleConfiguration& s, TSqlDialect dialect);

// Parameters: time, then station (with CombineId: station and sensor) and sensor.
QString DeleteValueText(const TOracleConfiguration& s);
// Parameter: the oldest time kept.
QString PurgeValuesText(const TOracleConfiguration& s);

// Station master data; parameters in the order of the names: lookup (number), update (name,
// telephone, number), insert (number, name, telephone).
QString FindStationText(const TOracleConfiguration& s);
QString UpdateStationText(const TOracleConfiguration& s);
QString InsertStationText(const TOracleConfiguration& s);
// Sensor master data: lookup (station, sensor), update (name, station, sensor), insert (station,
// sensor, name).
QString FindSensorText(const TOracleConfiguration& s);
QString UpdateSensorText(const TOracleConfiguration& s);
QString InsertSensorText(const TOracleConfiguration& s);
