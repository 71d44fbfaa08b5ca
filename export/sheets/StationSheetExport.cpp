#include "export/sheets/SheetExports.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"

#include <memory>
#include <stdexcept>

namespace {

constexpr int TextSensorNotFound = 9982;

// The parameters and series of the chosen sensors, their virtual definitions freed at the end.
struct TOpenedSensors {
    ~TOpenedSensors()
    {
        for (TSsParameter& p : params)
            FreeVirtualDefinition(p);
    }
    std::vector<TSsParameter> params;
    std::vector<std::unique_ptr<TBinSensorData>> cursors;
};

} // namespace

QString ExportStationSensorsToExcel(int workspace, const QString& station, const QStringList& sensors, double start,
                                    double end, const QString& path)
{
    if (QString error = SideBySideCountError(size_t(sensors.size())); !error.isEmpty())
        return error;
    const QString stationFolder = GetStationDir(workspace, station);
    TOpenedSensors opened;
    opened.params.resize(size_t(sensors.size()));
    try {
        for (qsizetype i = 0; i < sensors.size(); ++i) {
            TSsParameter& p = opened.params[size_t(i)];
            if (!ReadSensorParams(nullptr, stationFolder, sensors[i], workspace, p))
                return LangText2(TextSensorNotFound, station, sensors[i]);
            QString folder = stationFolder, stationNumber = station, sensor = sensors[i];
            opened.cursors.push_back(TBinSensorData::CreateFromParams(folder, stationNumber, sensor, p, workspace));
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    std::vector<TSheetSensor> sheetSensors;
    for (size_t i = 0; i < opened.cursors.size(); ++i)
        sheetSensors.push_back({opened.cursors[i].get(), &opened.params[i]});
    return ExportSensorsToExcel(sheetSensors, start, end, path);
}
