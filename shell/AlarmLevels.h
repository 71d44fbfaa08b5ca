#pragma once

// The sensors of the loaded workspaces that stand at an alarm level, as the level filter lets them
// through: the rows of the alarm-level browser (the most severe level, 1, first) and of the web
// page of alarm levels.

#include <QString>
#include <vector>

class TStationTree;

enum class TLevelOperator { Any, Equal, AtMost, AtLeast };

struct TAlarmLevelFilter {
    TLevelOperator Operator = TLevelOperator::Any;
    int Level = 1;  // 1..6
};

// Whether a sensor at level (above 0) passes the filter.
bool AlarmLevelPasses(const TAlarmLevelFilter& filter, int level);

struct TAlarmLevelRow {
    QString Workspace;
    QString Station;
    QString Sensor;
    QString LastValue;
    int Level = 0;
    // The sensor's numbers, looked up again when the row is used: the tree may have changed.
    int WorkspaceNumber = 0;
    QString StationNumber;
    QString SensorNumber;
};

// The sensors of the all-stations region of every loaded workspace, in workspace and tree order,
// then (bySeverity) ordered by level, stable.
std::vector<TAlarmLevelRow> CollectAlarmLevelRows(const TStationTree& tree, const TAlarmLevelFilter& filter,
                                                  bool bySeverity = true);

// A value with the sensor's decimals: "0." and as many "0" as decimals, at most 7.
QString LastValueText(float value, int decimals);
