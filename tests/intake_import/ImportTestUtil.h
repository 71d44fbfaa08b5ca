#pragma once

// A workspace with station 0000000012 for import tests (sensor 0001 every 15 minutes, 0003
// aperiodic) and what a sensor's store holds.

#include "core/stations/StationParams.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "tests/core/WorkspaceFixture.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace importtest {

inline const QString Station = QStringLiteral("0000000012");

struct TValue {
    double Time;
    float Value;
    std::uint16_t Flags;
};

void AddImportStation(TWorkspaceFixture& ws);
std::vector<TValue> StoredValues(const TWorkspaceFixture& ws, const QString& sensor);
// A free-text definition: ";" separated date, time, value.
TImportInfo FreeTextDefinition();
// Imports lines (type 0) or a file into station 0000000012/sensor.
TImportResult ImportLines(const TWorkspaceFixture& ws, const QString& sensor, const QStringList& lines,
                          TImportInfo& definition);
TImportResult ImportFileOfType(const TWorkspaceFixture& ws, const QString& sensor, int type, const QString& file,
                               TImportInfo* definition = nullptr);

} // namespace importtest
