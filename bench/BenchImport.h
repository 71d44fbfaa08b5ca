#pragma once

// What the import benchmarks share: the definition of a free-text file of date;time;value lines
// and the request that imports it into a sensor.

#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"

namespace bench {

// date;time;value lines, day first (31.12.2020;23:59:00;1.25).
inline TImportInfo DateTimeValueDefinition()
{
    TImportInfo definition;
    definition.Separator = ";";
    definition.FixedSeparator = true;
    definition.DateOrder = 2;
    definition.DateColumn = 1;
    definition.TimeColumn = 2;
    definition.ValueColumn = 3;
    return definition;
}

// Imports into station/sensor of the workspace folder by definition, without keeping originals;
// the caller names the file or gives the lines.
inline TImportRequest ImportRequestFor(const QString& workspaceFolder, const QString& station, const QString& sensor,
                                      TImportInfo& definition)
{
    TImportRequest request;
    request.WorkspacePath = workspaceFolder;
    request.StationSensor = station + '/' + sensor;
    request.Definition = &definition;
    request.NoOriginals = true;
    return request;
}

} // namespace bench
