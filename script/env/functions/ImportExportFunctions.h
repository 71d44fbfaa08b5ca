#pragma once

// The script functions that bring values into a sensor (lines of date;time;value through the
// import engine), write a sensor's values into an export file, and list a station's sensors as
// links for script pages of the web server.

#include "core/base/ServiceRegistry.h"

#include <QString>

// The web server's table of sensor links: the web server sits beside the script environment, so
// the program's wiring fills this.
class ISensorLinkTableService {
public:
    virtual ~ISensorLinkTableService() = default;
    // An HTML table with one link per listed sensor of the station, carrying workspace, station,
    // sensor and the session id; empty when the sensors cannot be listed.
    virtual QString BuildSensorLinkTable(const QString& link, int workspace, const QString& station,
                                         const QString& sessionId) = 0;
};
using SensorLinkTableService = TService<ISensorLinkTableService>;

void RegisterImportExportFunctions();
