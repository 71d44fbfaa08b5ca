/*
 * Copies the info entries of a time range from one workspace into another, table by table, for
 * chosen sensors or the whole workspace. ReplicateInfoEntries checks the request, walks the sensor
 * ids and lets a TInfoCopier copy the station's own table and those of its sensors known to the
 * destination. Each table is a transaction of its own: a failure is added to the outcome and the
 * run goes on with the next. The rest supplies sensor id lists and remembers the last destination
 * and end.
 */
#include "export/inforeplication/InfoReplication.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/settings/Registry.h"
#include "platform/table/Table.h"
#include "shell/info/InfoData.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace {

constexpr int RangeText = 9126;
constexpr int SameFolderText = 9127;
constexpr int NoWorkspaceText = 9128;
constexpr int FolderMissingText = 9129;
constexpr int ColumnsDifferText = 9130;
constexpr int NotOpenedText = 485;

const QString SettingsKey = QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\Replicate");
const QString DestinationValue = QStringLiteral("InfoPath");
const QString LastEndValue = QStringLiteral("InfoEndDate");
const QString SummaryTable = QStringLiteral("QUICKCFG3");

// The folder as the file system resolves it (links, "..", spelling), or cleaned when it does not
// exist.
QString ResolvedFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Null when the workspace has no summary table; errors while opening are raised, so callers handle
// both cases.
std::unique_ptr<TTable> OpenSummary(const QString& workspaceFolder, int workspace)
{
    if (!StoredFileExists(workspaceFolder, SummaryTable + QStringLiteral(".DB")))
        return nullptr;
    return OpenWorkspaceTable(workspaceFolder, SummaryTable, workspace, TOpenMode::ReadOnly, false);
}

QString NotOpened(const QString& folder, const QString& table)
{
    return LangText1(NotOpenedText, WithTrailingSlash(folder) + table + QStringLiteral(".DB"));
}

// Writes the source's entries from start up to end into destination, each into the row of the
// same time stamp or a new one. All or none of them are stored.
void CopyEntries(TTable& source, TTable& destination, double start, double end)
{
    // Fields are copied by position, so both tables need the same columns in the same order. The
    // count is compared before the transaction starts, so a mismatch changes nothing.
    if (destination.FieldCount() != source.FieldCount())
        throw std::runtime_error(LangText(ColumnsDifferText).toStdString());
    destination.StartTransaction();
    try {
        // The entries are in time order: the loop begins at the start time and can stop at the
        // first entry after end.
        source.FindNearest({QVariant(start)});
        for (; !source.Eof(); source.Next()) {
            TField& time = source.FieldByName(QStringLiteral("DATETIME"));
            if (!TimeNotAfter(time.AsDateTime(), end))
                break;
            // Entries with a known time stamp are overwritten, so copying the same range twice
            // adds no duplicates. Destination entries without a counterpart in the source stay.
            if (destination.FindKey({time.Value()}))
                destination.Edit();
            else
                destination.Append();
            for (int i = 0; i < source.FieldCount(); ++i)
                destination.Fields(i).SetValue(source.Fields(i).Value());
            destination.Post();
        }
        destination.Commit();
    } catch (...) {
        // A row still being edited is given up first, then the rows already posted are undone.
        destination.Cancel();
        destination.Rollback();
        throw;
    }
}

// Carries what stays the same for all tables of one run. It holds references to the request, the
// status callback and the outcome, so it must not outlive the call that made it.
class TInfoCopier {
public:
    TInfoCopier(const TInfoReplicationRequest& request, const QString& destination,
                const TReplicationStatus& showStatus, TInfoReplicationOutcome& outcome)
        : request(request), destination(destination), showStatus(showStatus), outcome(outcome)
    {
    }

    // Copies tableName of station when the source has it, creating it in the destination.
    void CopyTable(const QString& station, const QString& tableName)
    {
        const QString sourceFolder = BuildStationDir(request.SourceFolder, station);
        // A station or sensor without info entries has no table; that is normal and not reported
        // as a failure.
        if (!StoredFileExists(sourceFolder, tableName + QStringLiteral(".DB")))
            return;
        const QString label = station + QStringLiteral(": ") + tableName;
        if (showStatus)
            showStatus(label);
        const QString failure = TryCopy(sourceFolder, BuildStationDir(destination, station), tableName);
        if (!failure.isEmpty())
            outcome.Failed << label + QStringLiteral(" - ") + failure;
    }

private:
    // The reason the table was not copied; empty when it was.
    QString TryCopy(const QString& sourceFolder, const QString& destinationFolder, const QString& tableName)
    {
        // A station folder is not created here: a station absent from the destination is reported
        // instead.
        if (!QFileInfo(destinationFolder).isDir())
            return LangText1(FolderMissingText, destinationFolder);
        try {
            auto source = OpenWorkspaceTable(sourceFolder, tableName, request.SourceWorkspace, TOpenMode::ReadOnly,
                                             false);
            if (!source)
                return NotOpened(sourceFolder, tableName);
            // Only the table is created when missing, and before the open call that needs it.
            if (!StoredFileExists(destinationFolder, tableName + QStringLiteral(".DB")))
                CreateInfoDataTable(destinationFolder, tableName);
            auto target = OpenWorkspaceTable(destinationFolder, tableName, 0, TOpenMode::Shared, false);
            if (!target)
                return NotOpened(destinationFolder, tableName);
            CopyEntries(*source, *target, request.Start, request.End);
        } catch (const std::exception& e) {
            // Turning the error into text keeps one unreadable or locked table from ending the
            // whole run.
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    const TInfoReplicationRequest& request;
    const QString destination;
    const TReplicationStatus& showStatus;
    TInfoReplicationOutcome& outcome;
};

} // namespace

// Gives the first problem found with the field it belongs to; an empty result means the request
// can run. The order matters: the empty destination is dealt with before any path is resolved,
// since an empty path would not name a folder.
TReplicationCheck CheckInfoReplication(const TInfoReplicationRequest& request)
{
    if (request.Start >= request.End)
        return {TReplicationField::End, LangText(RangeText)};
    // An empty destination names no workspace; it is not the source either.
    if (request.DestinationFolder.trimmed().isEmpty())
        return {TReplicationField::Destination, LangText(NoWorkspaceText)};
    // Compared in resolved form, so "/data/x/../ws" and "/data/ws" count as the same folder.
    if (ResolvedFolder(request.DestinationFolder) == ResolvedFolder(request.SourceFolder))
        return {TReplicationField::Destination, LangText(SameFolderText)};
    if (!StoredFileExists(request.DestinationFolder, QStringLiteral("MS_DATEI.DB")))
        return {TReplicationField::Destination, LangText(NoWorkspaceText)};
    return {};
}

// Never raises for a single sensor: problems are collected in Failed, and tables copied before a
// failure or a cancel keep their new entries.
TInfoReplicationOutcome ReplicateInfoEntries(const TInfoReplicationRequest& request,
                                             const TReplicationStatus& showStatus,
                                             const TReplicationCancelled& cancelled)
{
    TInfoReplicationOutcome outcome;
    // Checked here too, so the copy does not depend on the caller having done it.
    const TReplicationCheck check = CheckInfoReplication(request);
    if (check.Field != TReplicationField::None) {
        outcome.Failed << check.Message;
        return outcome;
    }
    const QString destination = WithTrailingSlash(request.DestinationFolder);
    QStringList ids = request.SensorIds;
    if (request.WholeWorkspace) {
        // WorkspaceSensorIds returns an empty list for a missing table as well as for an empty
        // one, so the missing table is reported here first.
        if (!StoredFileExists(request.SourceFolder, SummaryTable + QStringLiteral(".DB"))) {
            outcome.Failed << NotOpened(request.SourceFolder, SummaryTable);
            return outcome;
        }
        ids = WorkspaceSensorIds(request.SourceFolder, request.SourceWorkspace);
    }
    std::unique_ptr<TTable> destinationSensors;
    try {
        // An error leaves the pointer null, so the test below reports a missing table and one that
        // cannot be opened alike.
        destinationSensors = OpenSummary(destination, 0);
    } catch (const std::exception&) {
    }
    if (!destinationSensors) {
        outcome.Failed << NotOpened(destination, SummaryTable);
        return outcome;
    }

    TInfoCopier copier(request, destination, showStatus, outcome);
    // The station's own table is copied when the station changes: ids of stations A, A, B copy it
    // once for A and once for B. Ids should therefore be grouped by station; A, B, A would copy
    // A's again over the same rows.
    QString previousStation;
    for (const QString& id : ids) {
        // Asked between sensors only, so a table is never left half copied. An empty callback
        // means the run cannot be cancelled.
        if (cancelled && cancelled()) {
            outcome.Cancelled = true;
            break;
        }
        QString station;
        QString sensor;
        SplitSensorId(id, station, sensor);
        try {
            if (station != previousStation) {
                previousStation = station;
                // Limits the rows to this station, because the search below uses only the sensor
                // number, which may occur at several stations.
                destinationSensors->SetFilter({QStringLiteral("MS_NR")}, {station});
                copier.CopyTable(station, InfoTableName({}));
            }
            // A sensor unknown to the destination is passed over without an entry in Failed.
            if (destinationSensors->Locate({QStringLiteral("SS_NR")}, {sensor}))
                copier.CopyTable(station, InfoTableName(sensor));
        } catch (const std::exception& e) {
            outcome.Failed << id + QStringLiteral(" - ") + QString::fromUtf8(e.what());
        }
    }
    // An empty text clears the last table name from the display, after a cancel as well.
    if (showStatus)
        showStatus({});
    return outcome;
}

// An empty station lists the sensors of all stations, in the order of the summary table.
QStringList WorkspaceSensorIds(const QString& workspaceFolder, int workspace, const QString& station)
{
    QStringList ids;
    try {
        auto summary = OpenSummary(workspaceFolder, workspace);
        if (!summary)
            return ids;
        if (!station.isEmpty())
            summary->SetFilter({QStringLiteral("MS_NR")}, {station});
        for (summary->First(); !summary->Eof(); summary->Next())
            ids << SensorId(summary->FieldByName(QStringLiteral("MS_NR")).AsString(),
                            summary->FieldByName(QStringLiteral("SS_NR")).AsString());
    } catch (const std::exception&) {
        // An error halfway gives no list at all, so a caller cannot take a partial one for the
        // whole workspace.
        ids.clear();
    }
    return ids;
}

// Keeps the order and drops repeats: A, B extended by B, C gives A, B, C.
void AddSensorIds(QStringList& list, const QStringList& ids)
{
    for (const QString& id : ids)
        if (!list.contains(id))
            list << id;
}

TInfoReplicationSettings LoadInfoReplicationSettings()
{
    TInfoReplicationSettings settings;
    TRegistry registry(TRegRoot::CurrentUser, true);
    // Opened without creating the key; before the first store the defaults are returned.
    if (!registry.OpenKey(SettingsKey, false))
        return settings;
    settings.Destination = registry.ReadString(DestinationValue).value_or(QString());
    settings.LastEnd = registry.ReadFloat(LastEndValue);
    return settings;
}

void StoreInfoReplicationSettings(const QString& destination, std::optional<double> end)
{
    // Remembering the choice is a convenience: a settings file that cannot be written loses it.
    TRegistry registry;
    if (!registry.OpenKey(SettingsKey, true))
        return;
    registry.WriteString(DestinationValue, destination);
    // Without an end the stored one stays, while the destination is replaced each time.
    if (end)
        registry.WriteFloat(LastEndValue, *end);
    registry.Flush();
}
