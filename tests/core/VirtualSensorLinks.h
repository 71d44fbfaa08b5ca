#pragma once

// Virtual-sensor links of a fixture workspace and the recomputation marks they receive, for
// tests of the writers that must mark the sensors computed from what they changed.

#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/VirtualSensorDefs.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"

#include <QString>
#include <utility>
#include <vector>

// Makes station/virtualSensor a formula sensor over station/sourceSensor in the source links.
inline void LinkFormulaSensor(const TWorkspaceFixture& ws, const QString& station, const QString& virtualSensor,
                              const QString& sourceSensor)
{
    TSsParameter p;
    InitSensorParams(virtualSensor, p);
    p.VirtualType = vtFormula;
    p.VirtualDef = CreateVirtualDefinition(vtFormula);
    p.VirtualDef->SourceStation[1] = station;
    p.VirtualDef->SourceSensor[1] = sourceSensor;
    WriteSourceLinks(ws.WorkspaceFolder(), station + '/' + virtualSensor, p);
}

// The (START, END) periods marked for recomputation in a virtual sensor, in table order.
inline std::vector<std::pair<double, double>> MarkedPeriods(const TWorkspaceFixture& ws, const QString& station,
                                                            const QString& sensor)
{
    TTable ranges;
    ranges.DatabaseName = ws.StationFolder(station);
    ranges.TableName = InvalidRangeTableName(sensor);
    ranges.ReadOnly = true;
    ranges.Open();
    std::vector<std::pair<double, double>> periods;
    for (ranges.First(); !ranges.Eof(); ranges.Next())
        periods.emplace_back(ranges.FieldByName("START").AsDateTime(), ranges.FieldByName("END").AsDateTime());
    return periods;
}
