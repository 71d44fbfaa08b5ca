/*
 * Gives the import tests a station to import into, two ways to start an import and a way to read
 * back what was stored. Both import helpers fill a TImportRequest and hand it to ImportFile, so
 * tests run the real import and then compare the result of StoredValues.
 */
#include "tests/intake_import/ImportTestUtil.h"

#include "core/series/SensorDataUnit.h"

#include <QFile>

namespace importtest {

void AddImportStation(TWorkspaceFixture& ws)
{
    ws.AddStation(Station, "Import");
    // An interval of 9000 is 15 minutes in tenths of a second (900 s x 10); 0 makes the sensor
    // aperiodic.
    for (auto [number, interval] : {std::pair{"0001", 9000}, std::pair{"0003", 0}}) {
        TSsParameter p;
        InitSensorParams(number, p);
        p.Aperiodic = interval == 0 ? 1 : 0;
        p.Interval = interval;
        p.PlausiMax = 100;
        p.PlausiMin = -100;
        ws.AddSensor(Station, p);
    }
}

std::vector<TValue> StoredValues(const TWorkspaceFixture& ws, const QString& sensor)
{
    std::vector<TValue> values;
    const QString folder = ws.StationFolder(Station);
    // A sensor without a data file counts as having no values.
    if (!QFile::exists(DataFilePath(folder, sensor)))
        return values;
    TBinSensorData data(folder, sensor, TDisplayChainParams{}, TWorkspaceFixture::Workspace);
    for (data.First(); !data.AtEnd; data.MoveBy(1)) {
        values.push_back({data.CurTime, data.CurValue, data.CurFlags});
        // Ends the walk at the last stored time, even if AtEnd is not yet set there.
        if (data.CurTime >= data.LastTime)
            break;
    }
    return values;
}

TImportInfo FreeTextDefinition()
{
    TImportInfo d;
    d.Separator = ";";
    d.DateColumn = 1;
    d.TimeColumn = 2;
    d.ValueColumn = 3;
    d.FixedSeparator = false;
    return d;
}

TImportResult ImportLines(const TWorkspaceFixture& ws, const QString& sensor, const QStringList& lines,
                          TImportInfo& definition)
{
    TImportRequest request;
    request.WorkspacePath = ws.WorkspaceFolder();
    request.StationSensor = Station + '/' + sensor;
    request.Lines = lines;
    // The import works on the caller's own definition, not on a copy.
    request.Definition = &definition;
    request.NoOriginals = true;
    return ImportFile(request);
}

TImportResult ImportFileOfType(const TWorkspaceFixture& ws, const QString& sensor, int type, const QString& file,
                               TImportInfo* definition)
{
    TImportRequest request;
    request.WorkspacePath = ws.WorkspaceFolder();
    request.ImportType = type;
    request.FileName = file;
    // Without a sensor the request names no station either.
    request.StationSensor = sensor.isEmpty() ? QString() : Station + '/' + sensor;
    request.Definition = definition;
    request.NoOriginals = true;
    return ImportFile(request);
}

} // namespace importtest
