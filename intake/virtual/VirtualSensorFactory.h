#pragma once

#include "intake/virtual/VirtualSensor.h"

// A sensor object of the record's kind (1 formula, 2 ETA, 3 table, 4 time correction); null for
// a measured sensor. Raises the parser's exception for a formula that does not compile.
std::unique_ptr<TVirtualSensor> CreateVirtualSensor(const TSsParameter& params, int workspace,
                                                    std::unique_ptr<TBinSensorData> ownSeries,
                                                    const QString& station, const QString& workspaceFolder);
