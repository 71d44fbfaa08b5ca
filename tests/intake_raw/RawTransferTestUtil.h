#pragma once

// A workspace with station 0000000012 for raw-data transfers, and what its series store holds.

#include "core/base/DateHelpers.h"
#include "core/base/Services.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "intake/raw/RawDayBlock.h"
#include "intake/raw/RawTransfer.h"
#include "tests/core/WorkspaceFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace rawtest {

inline const QString Station = QStringLiteral("0000000012");

struct TStoredRow {
    double Day;
    int Pointer;
    int Flags;
    TStoredDay Block;
};

// The days of a sensor's store in index order, with their blocks.
std::vector<TStoredRow> ReadStore(const TWorkspaceFixture& ws, const QString& sensor);
QByteArray FileBytes(const QString& path);
QByteArray RawFixture(const QString& name);

// A periodic 15-minute sensor (0001) and an aperiodic one (0003) at the station.
void AddTransferStation(TWorkspaceFixture& ws);
void AddSensor(TWorkspaceFixture& ws, const QString& number, int interval, int usage = 0);

// Transfers a raw text (copied into the workspace's raw folder as "ED000") into target sensor.
TRawTransferResult Transfer(const TWorkspaceFixture& ws, const QByteArray& text,
                            const QString& sensor = QString(), bool keep = false);
QString RawFilePath(const TWorkspaceFixture& ws);

// An alarm list that records its entries as "type:message".
class RecordingAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int alarmType, int, double, int, const QString&, const QString&,
                           const QString& message, int, int, int) override
    {
        entries << QString::number(alarmType) + ":" + message;
    }
    QStringList entries;
};

} // namespace rawtest
