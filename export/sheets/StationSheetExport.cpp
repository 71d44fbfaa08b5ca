/*
 * Opens the chosen sensors of one station and passes them to the side-by-side exports, as workbook
 * or text. OpenStationSensors checks the count, then reads each sensor's parameters and creates
 * its series in a TOpenedSensors owned by the exporting function. That object has to live until
 * the export returns, since the sheet sensors only point into it.
 */
#include "export/sheets/SheetExports.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "export/sheets/SensorColumnsText.h"
#include "shell/admin/SondeMenus.h"

#include <memory>
#include <stdexcept>

namespace {

constexpr int TextSensorNotFound = 9982;

// The parameters and series of the chosen sensors, their virtual definitions freed at the end.
struct TOpenedSensors {
    // Also runs after an opening that stopped early, so FreeVirtualDefinition has to accept
    // entries that were never read.
    ~TOpenedSensors()
    {
        for (TSsParameter& p : params)
            FreeVirtualDefinition(p);
    }
    std::vector<TSsParameter> params;
    std::vector<std::unique_ptr<TBinSensorData>> cursors;
    std::vector<TSheetSensor> sheetSensors;
};

// Reads the sensors' parameters and opens their series; the error text, empty on success.
QString OpenStationSensors(int workspace, const QString& station, const QStringList& sensors, TOpenedSensors& opened)
{
    if (QString error = SideBySideCountError(size_t(sensors.size())); !error.isEmpty())
        return error;
    const QString stationFolder = GetStationDir(workspace, station);
    // Sized once before the loop: sheetSensors keeps addresses of the elements, which a growing
    // vector would leave dangling. The cursors may be pushed one by one, as the series objects
    // stay where they are when their pointers move.
    opened.params.resize(size_t(sensors.size()));
    try {
        for (qsizetype i = 0; i < sensors.size(); ++i) {
            TSsParameter& p = opened.params[size_t(i)];
            if (!ReadSensorParams(nullptr, stationFolder, sensors[i], workspace, p))
                return LangText2(TextSensorNotFound, station, sensors[i]);
            QString folder = stationFolder, stationNumber = station, sensor = sensors[i];
            opened.cursors.push_back(TBinSensorData::CreateFromParams(folder, stationNumber, sensor, p, workspace));
            opened.sheetSensors.push_back({opened.cursors.back().get(), &p});
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

QString ExportStationSensorsToExcel(int workspace, const QString& station, const QStringList& sensors, double start,
                                    double end, const QString& path)
{
    TOpenedSensors opened;
    if (QString error = OpenStationSensors(workspace, station, sensors, opened); !error.isEmpty())
        return error;
    return ExportSensorsToExcel(opened.sheetSensors, start, end, path);
}

QString ExportStationSensorsToText(int workspace, const QString& station, const QStringList& sensors,
                                   const QString& path, int layout, double start, double end)
{
    TOpenedSensors opened;
    if (QString error = OpenStationSensors(workspace, station, sensors, opened); !error.isEmpty())
        return error;
    QStringList sondeNames;
    // One name per sensor in the same order, as the text export matches them by index. A sensor
    // number that is no integer is looked up as 0.
    for (const QString& sensor : sensors)
        sondeNames << GetSondeParamShortName(sensor.toInt());
    return ExportSensorsToText(opened.sheetSensors, sondeNames, start, end, layout, path);
}
