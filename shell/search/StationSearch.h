#pragma once

// The search window's search: the stations, or the sensors, of one workspace that match the
// criteria. Loaded workspaces are searched in the station tree unless a criterion is only in
// the tables (dial number, notes); otherwise MS_DATEI, QUICKCFG3 or the stations' SS_DATEI are
// read. The tree and the tables are only read.

#include <QList>
#include <QString>

class TStationTree;

// Any region: the all-stations region.
constexpr int AnyRegion = 999;

struct TSearchCriteria {
    bool CaseSensitive = false;
    int RegionSortIndex = AnyRegion;
    QString RegionName;
    // Patterns (empty: not tested) and chosen list values (-1: any).
    QString StationNumber, StationName, DialNumber, StationNote;
    int StationAppType = -1;
    int Device = -1;
    QString SensorNumber, SensorName, SensorNote;
    int SensorAppType = -1;
    int VirtualKind = -1;

    bool NoStationCriteria() const;
    bool NoSensorCriteria() const;
    bool StationTreeAllowed() const { return DialNumber.isEmpty() && StationNote.isEmpty(); }
    bool SensorTreeAllowed() const { return SensorNote.isEmpty(); }
};

// Empty when the criteria can be searched, else why not (a pattern that is too long).
QString CriteriaProblem(const TSearchCriteria& criteria);

struct TFoundStation {
    QString Number;
    QString Name;
};

struct TFoundSensor {
    QString Station;
    QString StationName;
    QString Number;
    QString Name;
};

// The matching stations of the workspace, in tree or table order. A table that cannot be opened
// is reported and yields nothing.
QList<TFoundStation> CollectStations(const TStationTree& tree, int workspace,
                                     const TSearchCriteria& criteria);
// The matching sensors of the given stations; a station whose sensor table cannot be opened is
// skipped.
QList<TFoundSensor> CollectSensors(const TStationTree& tree, int workspace,
                                   const QList<TFoundStation>& stations, const TSearchCriteria& criteria);

// A result's key: the workspace with two digits, the station number (10 characters) and, for a
// sensor, its number (4 characters).
QString ResultKey(int workspace, const QString& station, const QString& sensor = QString());
