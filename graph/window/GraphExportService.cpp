#include "graph/window/GraphExportService.h"

const std::vector<TGraphExportItem>& GraphExportItems()
{
    static const std::vector<TGraphExportItem> items = {
        {0, "ExportTextdateiMenuItem", "&Textdatei"},
        {1, "ExportUVFFormat1MenuItem", "&UVF"},
        {2, "GW1KlartextExportMenuItem", "GW-1-Klartext"},
        {3, "LGDExportMenuItem", "LGD Format"},
        {4, "ExportZUVRohdatenMenuItem", "ZUV Rohdaten"},
        {5, "ExportFichierBrutMenuItem", "Fichier Brut Standard FBS"},
        {6, "HZDBExportMenuItem", "HZB-DAF"},
        {7, "DVWKExportMenuItem", "DVWK 123"},
        {8, "CODEAUExportMenuItem", "CODEAU"},
        {9, "ZRXPMenuItem", "ZRXP / WISKI"},
        {10, "GWDASAExportMenuItem", "LABDÜS2 - Grundwasser DASA"},
        {13, "LUWGExportMenuItem", "LUWG Format"},
        {1000, "AlleSensorenExportMenuItem", "Alle Sensoren"},
        {gxOaDst, "OAExportMenuItem", "OA"},
        {gxMdPrecipitation, "MDFormatMenuItem", "MD"},
        {gxCityOfficeWells, "ExportAmtTavornMenuItem", "Stadtamt Tavorn"},
        {gxSandre, "ExportFichierSANDREMenuItem", "Fichier SANDRE"},
        {gxSandreBrgm, "FichierSandreBRGMMenuItem", "Fichier SANDRE BRGM"},
        {gxHourlyMsp, "ExportQMVMenuItem", "QMV"},
        {gxOracleText, "ORACLEExportMenuItem", "ORACLE"},
        {gxExcel, "EXCELExportMenuItem", "EXCEL"},
        {gxTideFile, "ExportTideDateiBOG", "&BOG-Datei (Tide-Programm)"},
    };
    return items;
}
