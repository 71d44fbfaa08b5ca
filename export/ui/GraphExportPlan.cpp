/*
 * Works out names, paths and descriptions for the graph window's exports without showing a dialog.
 * The name functions derive their result from the station and the period, and FreeOracleTextPath
 * also looks at which files exist. GraphExportInfo then turns the path finally chosen into the
 * description that a writer receives.
 */
#include "export/ui/GraphExportPlan.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationRecords.h"
#include "export/formats/FbsExport.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr double YearlyPeriodDays = 300;
constexpr double QuarterlyPeriodDays = 70;
constexpr int OaNameLength = 8;
constexpr int MaxOracleTextNumber = 9999;

QString TwoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

// A lock time of 0 counts as not set, and a lock time equal to the end is not reached.
bool ExportReachesLockTime(const TSsParameter& p, double end)
{
    return p.RedundantMode > 0 && p.RedLockTime > 0 && TimeBefore(p.RedLockTime, end);
}

TGraphExportTarget GraphExportDefaultTarget(int code, const QString& station)
{
    switch (code) {
    case etFreeText:
    case etFbsAllSensors:
        return {QStringLiteral("txt"), QString()};
    case etUvf:
        return {QStringLiteral("uvf"), QString()};
    case etGw1:
        return {QStringLiteral("exp"), QString()};
    case etLgd:
        // Takes up to eight characters from the third on: DE12345678 gives 12345678.lgd.
        return {QStringLiteral("lgd"), station.mid(2, 8) + QStringLiteral(".lgd")};
    case etFbs:
        return {QStringLiteral("dp"), FbsStationCode(station) + QStringLiteral(".dp")};
    default:
        return {};
    }
}

// Both limits are exclusive, so exactly 70 days still counts as a month. A 30-day period ending in
// May 2024 for station Wien gives Wi24M050 and the extension.
QString HzbExportFileName(const QString& stationName, double start, double end, const QString& extension)
{
    QString period;
    if (end - start > YearlyPeriodDays)
        period = QStringLiteral("J00");
    else if (end - start > QuarterlyPeriodDays)
        period = QStringLiteral("Q0") + QString::number(MonthPartOf(end) / 4 + 1);
    else
        period = u'M' + TwoDigits(MonthPartOf(end));
    return stationName.left(2) + TwoDigits(YearPartOf(end) % 100) + period + QStringLiteral("0.") + extension;
}

QString OaExportName(const QString& stationName)
{
    if (stationName.size() <= OaNameLength)
        return stationName;
    // Musterstadt becomes Muste and tad, so Mustetad. The shortest name cut has nine characters,
    // where the second part starts right after the first, so the two do not overlap.
    return stationName.left(5) + stationName.mid(stationName.size() - 4, 3);
}

QString OaExportFileName(const QString& stationName, double start)
{
    return OaExportName(stationName).left(4) + QString::number(YearPartOf(start)) + QStringLiteral(".DST");
}

// For station DE12345678 and an end of 5 March 2024, 14:30, the first try is
// 12345678202403051430.txt, then the same name with 1 before the extension, and so on up to 9999.
QString FreeOracleTextPath(const QString& folder, const QString& station, double end)
{
    const QString base = QDir(folder).filePath(station.mid(2, 8) + FormatYYYYMMDDHHNNSS(end).left(12));
    for (int number = 0; number <= MaxOracleTextNumber; ++number) {
        const QString path = base + (number == 0 ? QString() : QString::number(number)) + QStringLiteral(".txt");
        if (!QFileInfo::exists(path))
            return path;
    }
    return QString();
}

TExportInfo GraphExportInfo(int code, const TGraphExportContext& c, const QString& path, bool replace)
{
    TExportInfo info;
    // The defaults come first, as they could otherwise replace the values set below.
    info.SetDefaults();
    const QFileInfo target(path);
    info.ExportPath = target.absolutePath();
    info.FileName = target.fileName();
    info.ExportType = code;
    info.SensorNumber = c.Sensor;
    info.SensorName = c.SensorName;
    // This format identifies the station by its own code, the same one that its default file name
    // uses.
    info.StationNumber = code == etFbs ? FbsStationCode(c.Station) : c.Station;
    info.StationName = c.StationName;
    info.ValueType = c.ValueType;
    info.SourceType = c.SourceType;
    info.Overwrite = replace;
    info.WorkspacePath = WorkspaceFolder(c.Workspace);
    info.ZrxpUnedited = ProgramOptions.ZRXPOriginalData;
    return info;
}
