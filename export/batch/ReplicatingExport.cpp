/*
 * Exports the new values of all sensors listed in a workspace's QUICKCFG3 table and remembers per
 * sensor how far it got. RunExpoIniExport turns a section of EXPO.INI into a request, and
 * RunReplicatingExport opens the tables, clears the target folders if asked and then calls
 * ExportSensor and SetMark for one sensor after another. The marks lie in a table of their own for
 * each export type and section. Faults of single sensors are gathered as lines in the returned
 * list and do not stop the run.
 */
#include "export/batch/ReplicatingExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "export/batch/ExpoIni.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTemplates.h"
#include "export/formats/ExportWriters.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <set>

namespace {

constexpr int TableNotAccessibleText = 485;
constexpr int FolderNotClearedText = 9593;
constexpr int SectionMissingText = 9594;

// Brings a path to one absolute form without "." parts or a trailing slash, so that "C:/ws/" and
// "C:/ws/." compare as equal.
QString CleanFolder(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// The lookup list of the export's templates.
QString LookupFileOf(int exportType)
{
    return exportType == etZrxp ? QStringLiteral("ZRXP_LOOKUP.TXT") : QStringLiteral("EXPORT_TEXT_LOOKUP.TXT");
}

struct TSensorRow {
    QString Station;
    QString Sensor;
};

// Reads the whole list into memory, so clearing and exporting work on the same sensors in the same
// order.
std::vector<TSensorRow> WorkspaceSensors(TTable& quickCfg)
{
    std::vector<TSensorRow> rows;
    for (quickCfg.First(); !quickCfg.Eof(); quickCfg.Next())
        rows.push_back({quickCfg.FieldByName(QStringLiteral("MS_NR")).AsString().trimmed(),
                        quickCfg.FieldByName(QStringLiteral("SS_NR")).AsString().trimmed()});
    return rows;
}

void ClearFolders(const TReplicationRequest& r, const std::vector<TSensorRow>& sensors, double now,
                  QStringList& log)
{
    QStringList lookup;
    // Holds the folders already dealt with. A template without sensor placeholders gives the same
    // folder for each sensor, and this way it is cleared, or refused and logged, only once.
    std::set<QString> done;
    for (const TSensorRow& row : sensors) {
        QString folder;
        try {
            folder = ExpandExportTemplate(r.FolderTemplate, row.Station, row.Sensor, LookupFileOf(r.ExportType), &lookup,
                                          now, 0);
        } catch (const EExportTemplateError& e) {
            log << e.Message();
            continue;
        }
        if (!done.insert(folder).second)
            continue;
        // Must stand before the deletion: the folder comes from a template and may turn out empty,
        // relative or a root.
        if (!FolderMayBeCleared(folder, r.WorkspaceFolder)) {
            log << LangText1(FolderNotClearedText, folder);
            LogProgramLine(LangText1(FolderNotClearedText, folder));
            continue;
        }
        QDir dir(folder);
        // Only files directly in the folder are removed, hidden ones included; subfolders and
        // their contents stay.
        for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(file);  // a file that stays is exported over later
    }
}

// Exports one sensor; the end exported (0 when nothing was to do) or an error text.
struct TSensorResult {
    // Stays 0 when nothing was due and also on an error, so the caller moves the mark only for a
    // real export.
    double ExportedEnd = 0;
    QString Error;
};

TSensorResult ExportSensor(const TReplicationRequest& r, const TSensorRow& row, double mark, bool hasMark,
                           QStringList& lookup)
{
    const QString stationFolder = StationFolderPath(r.WorkspaceFolder, row.Station);
    TSsParameter p;
    std::unique_ptr<TBinSensorData> cursor;
    // Missing parameters and a series that does not open end in the same text; the exception's own
    // message is not passed on.
    try {
        if (!ReadSensorParams(nullptr, stationFolder, row.Sensor, r.Workspace, p))
            throw std::runtime_error("no parameters");
        cursor = std::make_unique<TBinSensorData>(stationFolder, row.Sensor, DisplayChainOf(p), r.Workspace);
    } catch (const std::exception&) {
        FreeVirtualDefinition(p);
        return {0, QStringLiteral("Messwertdatenbank kann nicht geöffnet werden")};
    }
    const double dataEnd = cursor->LastTime;
    double end = r.End != 0 ? r.End : dataEnd;
    // A given start wins, then the mark. A sensor without a mark starts one day before the end: an
    // end of 45000.5 gives 44999.5.
    double start = r.Start != 0 ? r.Start : hasMark ? mark : end - 1;
    // Every writer here stops at the last valid value: values after it are nothing new yet.
    const bool due =
        r.Start != 0 || r.End != 0 || !hasMark || TimeAfter(EndAtLastValid(*cursor, end), mark);
    // The start is rounded down only after due has been worked out from the exact mark. With mark
    // and last valid value both at 45000.5 the rounded start of 45000 lies before the end, and
    // without due the same day would be exported again on each run.
    if (r.CompleteStartDay)
        start = std::floor(start);
    TSensorResult result;
    // An empty or reversed range is no error; the result stays at 0 and the mark is left alone.
    if (due && end > start) {
        TExportInfo info;
        // Comes before the assignments below, which it could otherwise overwrite.
        info.SetDefaults();
        info.ExportType = r.ExportType;
        info.StationNumber = row.Station;
        info.SensorNumber = row.Sensor;
        info.SensorName = p.Name;
        info.WorkspacePath = r.WorkspaceFolder;
        // Template and writer errors are caught here so that the parameters are still freed below.
        try {
            info.ExportPath = ExpandExportTemplate(r.FolderTemplate, row.Station, row.Sensor, LookupFileOf(r.ExportType),
                                                   &lookup, dataEnd, p.Interval);
            info.FileName = ExpandExportTemplate(r.FileNameTemplate, row.Station, row.Sensor, LookupFileOf(r.ExportType),
                                                 &lookup, dataEnd, p.Interval);
            // The writers lower the end to the last valid value they wrote.
            result.Error = RunExportWriter(*cursor, info, p, start, end);
        } catch (const std::exception& e) {
            result.Error = QString::fromUtf8(e.what());
        }
        // A given end may lie after the data. Capped at the data end, the mark does not run ahead
        // of values that arrive later.
        if (result.Error.isEmpty())
            result.ExportedEnd = std::min(end, dataEnd);
    }
    FreeVirtualDefinition(p);
    return result;
}

// Edits the row on which the caller's Locate left the table, so marks must not be moved between
// that call and this one. Without a mark a new row is added under the key.
void SetMark(TTable& marks, const QString& key, bool hasMark, double mark)
{
    if (hasMark)
        marks.Edit();
    else {
        marks.Append();
        marks.FieldByName(QStringLiteral("MS_SS_NR")).SetAsString(key);
    }
    marks.FieldByName(QStringLiteral("OK_UNTIL")).SetAsDateTime(mark);
    marks.Post();
}

} // namespace

// Decides whether the files in a folder may be deleted. Refused are an empty or relative path, a
// root, and the workspace and program folders themselves.
bool FolderMayBeCleared(const QString& folder, const QString& workspaceFolder)
{
    if (folder.trimmed().isEmpty() || QFileInfo(folder).isRelative())
        return false;
    const QString clean = CleanFolder(folder);
    if (QDir(clean).isRoot())
        return false;
    // An empty name is skipped first, because it would be resolved to the current folder.
    for (const QString& kept : {workspaceFolder, ProgramDir()})
        if (!kept.isEmpty() && clean == CleanFolder(kept))
            return false;
    return true;
}

QStringList RunReplicatingExport(const TReplicationRequest& r, const TReplicationStatus& showStatus)
{
    QStringList log;
    const double now = NowDateTime();
    std::unique_ptr<TTable> quickCfg;
    std::unique_ptr<TTable> marks;
    const QString marksName = ReplicateTableName(r.ExportType, r.Section);
    try {
        if (StoredFileExists(r.WorkspaceFolder, QStringLiteral("QUICKCFG3.DB")))
            quickCfg = OpenWorkspaceTable(r.WorkspaceFolder, QStringLiteral("QUICKCFG3"), r.Workspace, TOpenMode::ReadOnly, false);
        if (!quickCfg)
            return {LangText1(TableNotAccessibleText, r.WorkspaceFolder + QStringLiteral("QUICKCFG3.DB"))};
        // The first run of an export type and section creates its mark table; with no marks in it,
        // each sensor then starts as a new one.
        if (!StoredFileExists(r.WorkspaceFolder, marksName + QStringLiteral(".DB")))
            CreateReplicateTable(r.WorkspaceFolder, r.ExportType, r.Section, r.Workspace);
        marks = OpenWorkspaceTable(r.WorkspaceFolder, marksName, r.Workspace, TOpenMode::Shared, false);
    } catch (const EDatabaseError& e) {
        LogProgramLine(e.Message());
    }
    // An exception caught above also ends here, since marks is opened last; past this point both
    // tables are open.
    if (!marks)
        return {LangText1(TableNotAccessibleText, r.WorkspaceFolder + marksName + QStringLiteral(".DB"))};

    const std::vector<TSensorRow> sensors = WorkspaceSensors(*quickCfg);
    if (r.ClearFolders)
        ClearFolders(r, sensors, now, log);
    QStringList lookup;
    for (const TSensorRow& row : sensors) {
        if (showStatus)
            showStatus(row.Station + u'/' + row.Sensor);
        const QString key = row.Station + row.Sensor;
        try {
            const bool hasMark = marks->Locate({QStringLiteral("MS_SS_NR")}, {key}, loCaseInsensitive);
            const double mark = hasMark ? marks->FieldByName(QStringLiteral("OK_UNTIL")).AsDateTime() : 0;
            // On success the mark takes the later of the old and the new end, so exporting an old
            // range again does not pull it back: a mark of 45010 stays after an export up to
            // 45005. On an error it is not touched, and the next run tries the same values again.
            const TSensorResult result = ExportSensor(r, row, mark, hasMark, lookup);
            // One template error repeats for every sensor: each line says whose export failed.
            if (!result.Error.isEmpty())
                log << QStringLiteral("Sensor %1/%2 : %3").arg(row.Station, row.Sensor, result.Error);
            else if (result.ExportedEnd != 0)
                SetMark(*marks, key, hasMark, std::max(mark, result.ExportedEnd));
        } catch (const std::exception& e) {
            log << QStringLiteral("Sensor %1/%2 : %3").arg(row.Station, row.Sensor, QString::fromUtf8(e.what()));
        }
    }
    // The empty text tells the caller's display that the run is over.
    if (showStatus)
        showStatus({});
    return log;
}

// Runs one EXPO.INI section. A start or end of 0 leaves that limit to the sensor's mark or its
// data end; any other value also makes sensors without new values due.
QStringList RunExpoIniExport(const QString& workspaceFolder, int section, double start, double end,
                             const TReplicationStatus& showStatus)
{
    TExpoIniSection s;
    if (!ReadExpoIniSection(workspaceFolder, section, s))
        return {LangText1(SectionMissingText, QString::number(section))};
    TReplicationRequest r;
    // The slash is needed because file names are appended directly to this folder in messages.
    r.WorkspaceFolder = WithTrailingSlash(workspaceFolder);
    r.Workspace = GetWorkspaceOfPath(workspaceFolder);
    r.FolderTemplate = s.FilePath;
    r.FileNameTemplate = s.FileName;
    r.ExportType = ExpoIniExportType(s.ExportFormat);
    r.Section = section;
    r.ClearFolders = s.ClearPaths;
    r.CompleteStartDay = s.CompleteStartDay;
    r.Start = start;
    r.End = end;
    return RunReplicatingExport(r, showStatus);
}
