/*
 * Looks up each write of a run in the sensor's own store and answers, in the order of the writes,
 * whether the store agrees with it.
 */
#include "export/oracle/OracleStoreCheck.h"

#include "core/base/StationNumbers.h"
#include "core/series/SensorDataUnit.h"

#include <exception>

std::vector<bool> StoreHolds(const TMirrorRun& run)
{
    std::vector<bool> holds(run.Values.size());
    try {
        // The stored values as they are, through no display conversion.
        TBinSensorData store(StationFolderPath(run.StoreFolder, run.Station), run.Sensor, TDisplayChainParams{},
                             run.Workspace);
        for (size_t i = 0; i < run.Values.size(); ++i) {
            const TMirrorValue& w = run.Values[i];
            const bool found = store.Locate(w.Time);
            // The value is narrowed to float first, since a double such as 0.1 differs from its
            // float.
            holds[i] = w.Delete ? !found : found && store.CurValue == float(w.Value);
        }
    } catch (const std::exception&) {
        // Replaces answers found before the failure too.
        for (size_t i = 0; i < run.Values.size(); ++i)
            holds[i] = run.Values[i].Delete;
    }
    return holds;
}
