#pragma once

// The steps of the graph editor's apply beyond the sensor's store belong to the export above the
// graph: mirroring the edited values into the central database and refreshing the per-station
// value table. The program registers this service at start-up; while the slot is empty both
// steps are skipped.

#include "core/base/ServiceRegistry.h"
#include "graph/editor/EditMirror.h"

#include <QString>
#include <memory>

class TSensorData;

struct TEditedSensor {
    int Workspace = 0;
    QString StationDir;
    QString Station;
    QString Sensor;
};

// The central database's part of one apply.
class IEditMirror {
public:
    virtual ~IEditMirror() = default;
    // The save ended well: everything it was given is stored.
    virtual void StoreDone() = 0;
};

class IEditApplyService {
public:
    virtual ~IEditApplyService() = default;
    // The central database mirrors this sensor (its export is on and the sensor not excluded).
    virtual bool MirrorsSensor(const TEditedSensor& sensor) = 0;
    // Deletes and writes the changes there with the save whose settings it joins: each commit of
    // the store keeps the changes of its days in the central database's journal first. The
    // returned part ends when it goes: it hands over what the store took (all of it once told
    // StoreDone) and drops the rest. Each failure becomes an entry of the alarm list and never
    // stops the apply.
    virtual std::unique_ptr<IEditMirror> MirrorEditedValues(const TEditedSensor& sensor, const TMirrorChanges& changes,
                                                            TDayWriterSettings& save) = 0;
    // Writes the sensor's recent values of stored into the station's value table when the
    // workspace keeps such tables; a failure is reported.
    virtual void WriteStationValueTable(const TEditedSensor& sensor, TSensorData& stored) = 0;
};
using EditApplyService = TService<IEditApplyService>;
