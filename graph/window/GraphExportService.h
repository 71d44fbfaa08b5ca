#pragma once

// The graph window's Extras > Export items write the shown sensor over the shown range. The
// export subsystem above the graph serves them (target dialog, questions, writers) and registers
// this service at start-up; while the slot is empty, or the service has no writer for an item,
// the item stays disabled.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;
class TSensorData;
struct TSsParameter;

// Items without an export type code; the others carry their export type.
enum TGraphExportCommand : int {
    gxOaDst = -1,
    gxMdPrecipitation = -2,
    gxCityOfficeWells = -3,
    gxSandre = -4,
    gxSandreBrgm = -5,
    gxHourlyMsp = -6,
    gxTideFile = -7,
    gxOracleText = -8,
    gxExcel = -9,
    gxHzbDaf = 6, // an export type shown in a submenu of its own with the HZB configuration
};

struct TGraphExportItem {
    int Code;
    const char* Name;
    const char* Caption; // names of formats, the same in every language
    int TextId = 0;      // a caption in the interface's language instead
};

// The items of the Export submenu in menu order.
const std::vector<TGraphExportItem>& GraphExportItems();

// What decides which export items the submenu shows.
struct TGraphExportMenuInput {
    int LanguageOffset = 0; // 0 German, 10000 English, 20000 French
    bool StatusSensor = false;
    int SensorCount = 1;
    bool OracleFolderSet = false;
};
// Agency formats only in the languages of their countries, value formats not for a status
// sensor, the export of all sensors only with several, the Oracle text only with its folder.
bool GraphExportItemShown(const TGraphExportItem& item, const TGraphExportMenuInput& in);

// "Konfigurieren" under HZB-DAF starts the separate HZB configuration program that stands in the
// program folder (none there: empty), with the program folder, the workspace folder and the
// station (in its folder form) with the sensor, each after a "/".
QString HzbConfigProgram();
QStringList HzbConfigArguments(const QString& workspaceFolder, const QString& station, const QString& sensor);

// One curve of the window, for the exports of all its sensors.
struct TGraphExportCurve {
    QString StationDir;
    QString Sensor;
    const TSsParameter* Params = nullptr;
};

// What the window shows when the command is given.
struct TGraphExportContext {
    int Workspace = 0;
    QString StationDir;
    QString Station; // 10 characters
    QString StationName;
    QString Sensor;
    QString SensorName;
    const TSsParameter* Params = nullptr;
    // The editor's copy while the editor runs on the sensor (null otherwise): the free text
    // writes it; every other format writes the stored series.
    TSensorData* EditedSeries = nullptr;
    int ValueType = 0; // 0 single values, 1 daily, 2 monthly, 3 yearly
    int SourceType = 0;
    double Start = 0;
    double End = 0;
    std::vector<TGraphExportCurve> Curves; // every curve, in slot order
    QWidget* Parent = nullptr;
};

class IGraphExportService {
public:
    virtual ~IGraphExportService() = default;
    // The service writes the item (the Oracle text: only with its folder set).
    virtual bool Available(int code) const = 0;
    virtual void Export(int code, const TGraphExportContext& context) = 0;
};
using GraphExportService = TService<IGraphExportService>;
