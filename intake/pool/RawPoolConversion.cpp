#include "intake/pool/RawPoolConversion.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "intake/import/IniText.h"
#include "intake/raw/LoggerEventLog.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace {

const QString DoneFolderName = QStringLiteral("DONE");

// One row of the pool's index as the run found it.
struct TPoolRow {
    QString File;
    QString Station;
    QString Sensor;
    QChar Mark;
    double From = 0;
    double To = 0;
};

bool IsEventLog(const TPoolRow& row)
{
    return row.Sensor == EventLogSensor;
}

QChar RowMark(const TDbfFile& index, int record)
{
    const QString mark = index.Text(record, QStringLiteral("ED_UBRNM_J")).trimmed();
    return mark.isEmpty() ? QLatin1Char(' ') : mark.at(0);
}

bool Selected(const TRawPoolConversion& run, QChar mark)
{
    if (!run.JobRows && !run.ManualRows)
        return true;
    return (run.JobRows && mark == QLatin1Char('A')) || (run.ManualRows && mark == QLatin1Char('M'));
}

// The rows to convert, read once at the start: rows a polling thread registers meanwhile wait
// for the next run.
std::vector<TPoolRow> SelectedRows(const TRawPoolConversion& run, const QString& indexPath)
{
    std::vector<TPoolRow> rows;
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    const TDbfFile index(indexPath);
    for (int record = 0; record < index.RecordCount(); ++record) {
        if (index.IsDeleted(record) || !Selected(run, RowMark(index, record)))
            continue;
        rows.push_back({index.Text(record, QStringLiteral("ED_DDATEI")).trimmed(),
                        index.Text(record, QStringLiteral("ED_MSNR")).toUpper(),
                        index.Text(record, QStringLiteral("ED_GBNR")).toUpper(), RowMark(index, record),
                        index.Date(record, QStringLiteral("ED_VONDAT")),
                        index.Date(record, QStringLiteral("ED_BISDAT"))});
    }
    return rows;
}

// The record of a file, found again by its name: other writers may have added rows.
std::optional<int> FindRecord(const TDbfFile& index, const QString& file)
{
    for (int record = 0; record < index.RecordCount(); ++record)
        if (!index.IsDeleted(record) &&
            index.Text(record, QStringLiteral("ED_DDATEI")).trimmed().compare(file, Qt::CaseInsensitive) == 0)
            return record;
    return std::nullopt;
}

void AddAlarmEntry(int workspace, const QString& message)
{
    if (auto* alarms = TService<IAlarmListService>::Get()) {
        std::lock_guard<std::recursive_mutex> guard(AlarmListLock);
        alarms->AddAlarmListEntry(0, 0, NowDateTime(), workspace, QString(), QString(), message, 0, 0, 1);
    }
}

// "yyyymmdd hhnnsszzz" of now.
QString DoneTimeStamp()
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(NowDateTime(), year, month, day, hour, minute, second, msec);
    return QString::asprintf("%04d%02d%02d %02d%02d%02d%03d", year, month, day, hour, minute, second, msec);
}

class TPoolRun {
public:
    TPoolRun(const TRawPoolConversion& run, QString poolFolder)
        : run(run), poolFolder(std::move(poolFolder)),
          indexPath(FindFileCaseInsensitive(this->poolFolder, RawIndexFileName)),
          targets(LoadExtraTargets(run.ExtraTargetsFile, run.Workspace))
    {
    }

    TRawPoolOutcome Run();

private:
    void ConvertRow(const TPoolRow& row);
    // Converts the row's file into one workspace; true when the file and its row were removed.
    bool ConvertInto(const TPoolRow& row, int workspace, bool deleteAfter);
    // Writes the outcome into the row and returns the mark the row carried before.
    QChar RecordOutcome(const TPoolRow& row, const QString& code, const TRawTransferResult* transfer,
                        bool deleteAfter);
    bool RemoveConvertedFile(const TPoolRow& row, QChar mark);
    void PackIndex();
    // Logs a failure and enters it in the alarm list: no box in an unattended run.
    void ReportFailure(const QString& what, const std::exception& error);

    const TRawPoolConversion& run;
    QString poolFolder;
    QString indexPath;
    std::vector<std::pair<int, QString>> targets;
    TRawPoolOutcome outcome;
};

void TPoolRun::ReportFailure(const QString& what, const std::exception& error)
{
    ++outcome.Problems;
    const QString message =
        QStringLiteral("Raw data conversion of %1: %2").arg(what, QString::fromUtf8(error.what()));
    LogProgramLine(message);
    AddAlarmEntry(run.Workspace, message);
}

TRawPoolOutcome TPoolRun::Run()
{
    std::vector<TPoolRow> rows;
    try {
        rows = SelectedRows(run, indexPath);
    } catch (const std::exception& error) {
        ReportFailure(poolFolder, error);
    }
    for (const TPoolRow& row : rows) {
        try {
            ConvertRow(row);
        } catch (const std::exception& error) {
            // One row's failure must not stop the others; its file and row stay in the pool.
            ReportFailure(QStringLiteral("%1 (%2/%3)").arg(poolFolder + row.File, row.Station, row.Sensor),
                          error);
        }
    }
    if (outcome.Removed > 0)
        PackIndex();
    return outcome;
}

void TPoolRun::ConvertRow(const TPoolRow& row)
{
    // The index names the file; a name that is not one plain file name is never read or deleted.
    if (const QString problem = PathNameProblem(row.File, 255); !problem.isEmpty()) {
        ++outcome.Problems;
        LogProgramLine(QStringLiteral("Raw data pool %1: the file name \"%2\" %3; the row is skipped")
                           .arg(poolFolder, row.File, problem));
        return;
    }
    bool converted = false;
    for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
        if (run.WorkspaceAvailable && !run.WorkspaceAvailable(target->first))
            continue;
        ConvertInto(row, target->first, false);
        converted = true;
    }
    if (!run.WorkspaceAvailable || run.WorkspaceAvailable(run.Workspace)) {
        converted = true;
        if (ConvertInto(row, run.Workspace, run.DeleteAfter))
            ++outcome.Removed;
    }
    if (converted)
        ++outcome.Converted;
}

bool TPoolRun::ConvertInto(const TPoolRow& row, int workspace, bool deleteAfter)
{
    if (IsEventLog(row)) {
        ImportLoggerEventLog(WorkspaceFolder(workspace), poolFolder, row.File, std::nullopt);
        const QChar mark = RecordOutcome(row, QString(), nullptr, deleteAfter);
        return deleteAfter && RemoveConvertedFile(row, mark);
    }
    TRawTransferRequest request;
    request.Workspace = workspace;
    request.RawFolder = poolFolder;
    request.FileName = row.File;
    request.TargetStation = row.Station;
    request.TargetSensor = row.Sensor;
    request.KeepUntransferred = deleteAfter;
    request.Quiet = run.JobRows;
    request.From = row.From;
    request.To = row.To;
    const TRawTransferResult transfer = TransferRawFile(request);
    const QChar mark = RecordOutcome(row, transfer.Code, &transfer, deleteAfter);
    if (!transfer.Code.isEmpty()) {
        ++outcome.Problems;
        LogProgramLine(QStringLiteral("Raw data conversion of %1 (%2/%3) into workspace %4: problem %5; the "
                                      "file stays in the raw data pool")
                           .arg(poolFolder + row.File, row.Station, row.Sensor)
                           .arg(workspace)
                           .arg(transfer.Code));
        return false;
    }
    // Days the transfer could not store are still in the (rewritten) file.
    return deleteAfter && transfer.KeptTo == 0 && RemoveConvertedFile(row, mark);
}

QChar TPoolRun::RecordOutcome(const TPoolRow& row, const QString& code, const TRawTransferResult* transfer,
                              bool deleteAfter)
{
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    TDbfFile index(indexPath);
    const std::optional<int> record = FindRecord(index, row.File);
    if (!record)
        return QLatin1Char(' ');
    const QChar mark = RowMark(index, *record);
    index.SetValue(*record, QStringLiteral("ED_FEHLER"), code);
    index.SetValue(*record, QStringLiteral("ED_UBRNM_J"), QStringLiteral("/"));
    if (transfer && deleteAfter && transfer->KeptFrom > 0) {
        index.SetValue(*record, QStringLiteral("ED_VONDAT"), transfer->KeptFrom);
        index.SetValue(*record, QStringLiteral("ED_BISDAT"), transfer->KeptTo);
    }
    return mark;
}

bool TPoolRun::RemoveConvertedFile(const TPoolRow& row, QChar mark)
{
    const QString path = poolFolder + row.File;
    if (ProgramOptions.Kom_AZA_Rawdata_MoveToDone &&
        ((run.JobRows && mark == QLatin1Char('A')) || (run.ManualRows && mark == QLatin1Char('M')))) {
        const QString done = WithTrailingSlash(poolFolder + DoneFolderName);
        const QString name = row.Station + QLatin1Char(' ') + row.Sensor + QLatin1Char(' ') + DoneTimeStamp();
        if (!PathNameProblem(name, 255).isEmpty() || !QDir().mkpath(done) ||
            (QFile::exists(done + name) && !QFile::remove(done + name)) || !QFile::copy(path, done + name)) {
            // Without its copy the file is not removed: nothing the user asked to keep is lost.
            LogProgramLine(QStringLiteral("Raw data conversion: %1 cannot be copied into %2; the file stays "
                                          "in the raw data pool")
                               .arg(path, done));
            return false;
        }
    }
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    if (QFile::exists(path) && !QFile::remove(path)) {
        LogProgramLine(QStringLiteral("Raw data conversion: %1 cannot be deleted").arg(path));
        return false;
    }
    TDbfFile index(indexPath);
    if (const std::optional<int> record = FindRecord(index, row.File))
        index.Delete(*record);
    return true;
}

void TPoolRun::PackIndex()
{
    try {
        std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
        TDbfFile(indexPath).Pack();
    } catch (const std::exception& error) {
        // The deleted rows stay marked until a later pack; readers skip them.
        LogProgramLine(QStringLiteral("Raw data pool %1 cannot be packed: %2")
                           .arg(poolFolder, QString::fromUtf8(error.what())));
    }
}

} // namespace

QString RawPoolFolder(const QString& workspaceFolder)
{
    if (workspaceFolder.isEmpty())
        return QString();
    const QString rawFolder = DefaultRawFolder(workspaceFolder);
    if (!FindFileCaseInsensitive(rawFolder, RawIndexFileName).isEmpty())
        return rawFolder;
    if (!FindFileCaseInsensitive(workspaceFolder, RawIndexFileName).isEmpty())
        return WithTrailingSlash(workspaceFolder);
    return QString();
}

std::vector<std::pair<int, QString>> LoadExtraTargets(const QString& settingsFile, int poolWorkspace)
{
    std::vector<std::pair<int, QString>> targets;
    if (settingsFile.isEmpty() || !QFile::exists(settingsFile))
        return targets;
    TIniText ini;
    ini.LoadFromFile(settingsFile);
    const QString section = QStringLiteral("REPLWS") + QString::number(poolWorkspace);
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace) {
        const QString folder = WorkspaceFolder(workspace).trimmed();
        if (workspace == poolWorkspace || folder.isEmpty() ||
            ini.ReadString(section, QString::number(workspace), QStringLiteral("-")) == QLatin1String("-"))
            continue;
        targets.emplace_back(workspace, folder);
    }
    return targets;
}

TRawPoolOutcome ConvertRawPool(const TRawPoolConversion& run)
{
    const QString poolFolder = RawPoolFolder(WorkspaceFolder(run.Workspace));
    if (poolFolder.isEmpty())
        return {};
    return TPoolRun(run, poolFolder).Run();
}
