/*
 * Supplies the graph window's Export submenu with its items, decides which of them show, and
 * prepares the command line of the separate HZB configuration program. The item table and the
 * visibility test meet through the item's object name, so a name used in both must change in both.
 * Nothing is exported or started here: callers get values back and act on them.
 */
#include "graph/window/GraphExportService.h"

#include "core/base/ProgramFolder.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"

#include <QFileInfo>
#include <algorithm>
#include <initializer_list>

const std::vector<TGraphExportItem>& GraphExportItems()
{
    // Built on the first call and kept from then on, so the returned reference stays valid. A row
    // whose caption is null carries a TextId instead.
    static const std::vector<TGraphExportItem> items = {
        {0, "ExportTextdateiMenuItem", nullptr, 9858},
        {1, "ExportUVFFormat1MenuItem", "&UVF"},
        {2, "GW1KlartextExportMenuItem", "GW-1-Klartext"},
        {3, "LGDExportMenuItem", "LGD Format"},
        {4, "ExportZUVRohdatenMenuItem", nullptr, 9859},
        {5, "ExportFichierBrutMenuItem", "Fichier Brut Standard FBS"},
        {gxHzbDaf, "HZDBExportMenuItem", "HZB-DAF"},
        {7, "DVWKExportMenuItem", "DVWK 123"},
        {8, "CODEAUExportMenuItem", "CODEAU"},
        {9, "ZRXPMenuItem", "ZRXP / WISKI"},
        {10, "GWDASAExportMenuItem", "LABDÜS2 - Grundwasser DASA"},
        {13, "LUWGExportMenuItem", "LUWG Format"},
        {1000, "AlleSensorenExportMenuItem", nullptr, 5012},
        {gxOaDst, "OAExportMenuItem", "OA-Format (DST Dateien)"},
        {gxMdPrecipitation, "MDFormatMenuItem", "MD-Format (Niederschlag)"},
        {gxCityOfficeWells, "ExportAmtTavornMenuItem", "Stadtamt Tavorn"},
        {gxSandre, "ExportFichierSANDREMenuItem", "Fichier SANDRE"},
        {gxSandreBrgm, "FichierSandreBRGMMenuItem", "Fichier SANDRE BRGM"},
        {gxHourlyMsp, "ExportQMVMenuItem", "QMV"},
        {gxOracleText, "ORACLEExportMenuItem", "ORACLE"},
        {gxExcel, "EXCELExportMenuItem", "EXCEL"},
        {gxTideFile, "ExportTideDateiBOG", nullptr, 9860},
    };
    return items;
}

bool GraphExportItemShown(const TGraphExportItem& item, const TGraphExportMenuInput& in)
{
    // Any other offset leaves all three flags false, which hides every item tied to a language.
    const bool german = in.LanguageOffset == 0;
    const bool english = in.LanguageOffset == 10000;
    const bool french = in.LanguageOffset == 20000;
    const bool values = !in.StatusSensor;
    const QString name = QString::fromLatin1(item.Name);
    auto among = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char* n) { return name == QLatin1String(n); });
    };
    if (among({"ExportFichierBrutMenuItem", "ExportFichierSANDREMenuItem", "FichierSandreBRGMMenuItem",
               "ExportQMVMenuItem"}))
        return french;
    if (among({"HZDBExportMenuItem", "OAExportMenuItem", "LGDExportMenuItem", "DVWKExportMenuItem",
               "GW1KlartextExportMenuItem"}))
        return german && values;
    if (among({"CODEAUExportMenuItem"}))
        return (german || french) && values;
    // Unlike the German value formats above, these also show for a status sensor.
    if (among({"LUWGExportMenuItem", "MDFormatMenuItem", "GWDASAExportMenuItem", "ExportAmtTavornMenuItem"}))
        return german;
    if (among({"ZRXPMenuItem"}))
        return (german || english) && values;
    if (among({"ExportUVFFormat1MenuItem"}))
        return values;
    if (among({"AlleSensorenExportMenuItem"}))
        return in.SensorCount > 1;
    if (among({"ORACLEExportMenuItem"}))
        return in.OracleFolderSet;
    // The text, ZUV, EXCEL and tide items end here and always show, as does any new name not
    // listed above.
    return true;
}

QString HzbConfigProgram()
{
    const QString program = StoredFilePath(ProgramDir(), QStringLiteral("Var21o.exe"));
    return QFileInfo(program).isFile() ? program : QString();
}

QStringList HzbConfigArguments(const QString& workspaceFolder, const QString& station, const QString& sensor)
{
    QString folderForm = station;
    try {
        // The assignment takes place only when nothing is thrown, so after a bad number folderForm
        // still holds the station as given.
        folderForm = StationFolderName(station);
    } catch (const EInvalidNumber&) {
        // a number that makes no folder is passed as it stands
    }
    // Station folder and sensor form one argument without a separator: folder form AB and sensor C
    // give /ABC.
    return {QLatin1Char('/') + ProgramDir(), QLatin1Char('/') + workspaceFolder,
            QLatin1Char('/') + folderForm + sensor};
}
