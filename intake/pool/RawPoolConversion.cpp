/*
 * Carries the files of a raw-data pool into the sensors' tables, one index row at a time. The rows
 * are picked once under the lock; each then passes through the extra targets and last into the
 * pool's own workspace, the one pass that may lead to removal. After a pass the index is opened
 * again and the row looked up by file name, so no record number is carried from one pass to the
 * next. TPoolRun holds what the passes share: the row's first problem, the counters and the index
 * path. Removed rows are first marked deleted and packed out after the loop.
 */
#include "intake/pool/RawPoolConversion.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "intake/import/IniText.h"
#include "intake/pool/RawPoolEntries.h"
#include "intake/raw/LoggerEventLog.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawOracleExport.h"
#include "intake/raw/RawTransfer.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace {

const QString DoneFolderName = QStringLiteral("DONE");
// Handed on as the warning time when a pass raised and has no time to tell; RawProblemText
// compares with exactly this value and then shows the code alone.
constexpr double NoWarningTime = -9999999;
constexpr int ProblemText = 5313;

// One row of the pool's index as the run found it.
struct TPoolRow {
    QString File;
    QString Station;
    QString Sensor;
    // The mark as it stood before the run. RecordOutcome overwrites the one in the index with "/"
    // after a pass, so RemoveConvertedFile has to look here.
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
    // A blank field gives a space, which is neither "A" nor "M": such a row is reached by a run
    // without flags or by naming its file.
    return mark.isEmpty() ? QLatin1Char(' ') : mark.at(0);
}

bool Selected(const TRawPoolConversion& run, QChar mark)
{
    if (!run.JobRows && !run.ManualRows)
        return true;
    // The "/" that RecordOutcome writes matches neither flag, so a run with a flag set does not
    // take a converted row again, while a run without flags does.
    return (run.JobRows && mark == QLatin1Char('A')) || (run.ManualRows && mark == QLatin1Char('M'));
}

TPoolRow ReadRow(const TDbfFile& index, int record)
{
    // The values follow the field order of TPoolRow; a field inserted there must be inserted here
    // too.
    return {index.Text(record, QStringLiteral("ED_DDATEI")).trimmed(),
            index.Text(record, QStringLiteral("ED_MSNR")).toUpper(),
            index.Text(record, QStringLiteral("ED_GBNR")).toUpper(), RowMark(index, record),
            index.Date(record, QStringLiteral("ED_VONDAT")), index.Date(record, QStringLiteral("ED_BISDAT"))};
}

// The rows to convert, read once at the start: rows a polling thread registers meanwhile wait
// for the next run.
std::vector<TPoolRow> SelectedRows(const TRawPoolConversion& run, const QString& indexPath)
{
    std::vector<TPoolRow> rows;
    // Held only while the rows are read. The conversion itself runs without it and takes it again
    // for each short write to the index.
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    const TDbfFile index(indexPath);
    if (!run.Files.isEmpty()) {
        // A list of files overrides the marks and sets the order. A name no longer in the index is
        // passed over without a message.
        for (const QString& file : run.Files)
            if (const std::optional<int> record = FindRawPoolRecord(index, file))
                rows.push_back(ReadRow(index, *record));
        return rows;
    }
    for (int record = 0; record < index.RecordCount(); ++record)
        if (!index.IsDeleted(record) && Selected(run, RowMark(index, record)))
            rows.push_back(ReadRow(index, record));
    return rows;
}

void AddAlarmEntry(int workspace, const QString& message)
{
    // Without an alarm list service the message ends here; ReportFailure also writes a log line,
    // so its text is kept in any case.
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
    // Fixed widths keep names in time order: 09:05:03 and 7 milliseconds gives "090503007" after
    // the date.
    return QString::asprintf("%04d%02d%02d %02d%02d%02d%03d", year, month, day, hour, minute, second, msec);
}

// What one target's pass left: its problem code and the days it kept in the file.
struct TPassResult {
    QString Code;
    // Anything but 0 stops ConvertRow from removing the file, even when Code is empty.
    double KeptTo = 0;
};

// A transfer that raised instead of reporting: most often the target's tables could not be
// opened, which the transfer itself reports as this code.
const QString FailedPassCode = QStringLiteral("UX");

class TPoolRun {
public:
    // The parameter is moved into the member, so indexPath has to be built from this->poolFolder,
    // and poolFolder has to stay declared before indexPath. The settings are held by reference and
    // must outlive the run.
    TPoolRun(const TRawPoolConversion& run, QString poolFolder)
        : run(run), poolFolder(std::move(poolFolder)),
          indexPath(FindFileCaseInsensitive(this->poolFolder, RawIndexFileName)),
          targets(LoadExtraTargets(run.ExtraTargetsFile, run.Workspace))
    {
    }

    TRawPoolOutcome Run();

private:
    void ConvertRows();
    // Without the callback a target counts as reachable; if it then fails to open, ConvertInto
    // turns the exception into a problem code.
    bool Available(int workspace) const { return !run.WorkspaceAvailable || run.WorkspaceAvailable(workspace); }
    void ConvertRow(const TPoolRow& row);
    // Converts the row's file into one workspace; with deleting, days not stored are kept in the
    // rewritten file. A failure inside the pass is logged and becomes its problem code.
    TPassResult ConvertInto(const TPoolRow& row, int workspace, bool deleting);
    TPassResult TransferInto(const TPoolRow& row, int workspace, bool deleting);
    // Writes the row's first problem and the "converted" mark; with kept days, their period.
    void RecordOutcome(const TPoolRow& row, const TRawTransferResult* keptDays);
    bool RemoveConvertedFile(const TPoolRow& row);
    // Logs a failure and enters it in the alarm list: no box in an unattended run.
    void ReportFailure(const QString& what, const std::exception& error);

    const TRawPoolConversion& run;
    QString poolFolder;
    QString indexPath;
    // In ascending order of workspace; ConvertRow walks it backwards.
    std::vector<std::pair<int, QString>> targets;
    QString firstProblem; // of the row being converted
    TRawPoolOutcome outcome;
};

void TPoolRun::ReportFailure(const QString& what, const std::exception& error)
{
    // Counts per call, not per row: a pass that raises and whose index write then raises too adds
    // two.
    ++outcome.Problems;
    const QString message =
        QStringLiteral("Raw data conversion of %1: %2").arg(what, QString::fromUtf8(error.what()));
    LogProgramLine(message);
    AddAlarmEntry(run.Workspace, message);
}

TRawPoolOutcome TPoolRun::Run()
{
    IRawOracleExportService* central = TService<IRawOracleExportService>::Get();
    // From here on null means "no batch", whether it was not wanted, has no service or is switched
    // off.
    if (!run.HoldCentralConnection || !central || !central->ExportEnabled())
        central = nullptr;
    // Export errors go to the alarm list only and leave the problem count alone.
    const auto postFailure = [this](const QString& error) {
        if (!error.isEmpty())
            AddAlarmEntry(run.Workspace, error);
    };
    // Declared outside the if so that one scope spans all rows; it ends when Run returns, after
    // the last row. It must stay below postFailure, which it may still call while ending.
    std::optional<TOracleBatchScope> batch;
    if (central)
        batch.emplace(*central, postFailure);
    ConvertRows();
    return outcome;
}

void TPoolRun::ConvertRows()
{
    std::vector<TPoolRow> rows;
    // When the index cannot be read, rows stays empty, so the loop and the pack below do nothing.
    try {
        rows = SelectedRows(run, indexPath);
    } catch (const std::exception& error) {
        ReportFailure(poolFolder, error);
    }
    for (const TPoolRow& row : rows) {
        // Asked between rows only, so a stop does not leave a row with half its targets done, and
        // rows removed so far are still packed.
        if (run.StopRequested && run.StopRequested())
            break;
        if (run.RowStarted)
            run.RowStarted(row.File);
        try {
            ConvertRow(row);
        } catch (const std::exception& error) {
            // One row's failure (its removal, say) must not stop the others.
            ReportFailure(QStringLiteral("%1 (%2/%3)").arg(poolFolder + row.File, row.Station, row.Sensor), error);
        }
    }
    // The deleted rows stay marked until a later pack when this one fails.
    if (outcome.Removed > 0)
        PackRawPool(poolFolder);
}

// Takes one file through its targets and decides whether it may go. With extra targets 2 and 5 and
// own workspace 1 the order is 5, 2, 1; if 5 reports a code, 2 and 1 are still converted, but the
// last pass runs without deleting.
void TPoolRun::ConvertRow(const TPoolRow& row)
{
    // The index names the file; a name that is not one plain file name is never read or deleted.
    if (const QString problem = PathNameProblem(row.File, 255); !problem.isEmpty()) {
        // No pass runs for such a row, so its mark and its period in the index stay as they are.
        ++outcome.Problems;
        LogProgramLine(QStringLiteral("Raw data pool %1: the file name \"%2\" %3; the row is skipped")
                           .arg(poolFolder, row.File, problem));
        return;
    }
    // Cleared per row, not per pass: a code from the first target must still be there when the
    // later passes write ED_FEHLER again.
    firstProblem.clear();
    // The file may leave the pool only when every target holds its data.
    bool everyTargetStored = true;
    bool converted = false;
    for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
        if (!Available(target->first)) {
            everyTargetStored = false;
            continue;
        }
        converted = true;
        // The call stands left of && on purpose of order: with the operands swapped, one failed
        // target would keep the following ones from being converted.
        everyTargetStored = ConvertInto(row, target->first, false).Code.isEmpty() && everyTargetStored;
    }
    // The own workspace comes last because only now is it known whether every extra target took
    // the file, and so whether this pass may cut it down.
    if (Available(run.Workspace)) {
        converted = true;
        const bool deleting = run.DeleteAfter && everyTargetStored;
        const TPassResult own = ConvertInto(row, run.Workspace, deleting);
        // The removal is the last operand, so it is tried only when the pass reported no code and
        // kept no days back.
        if (deleting && own.Code.isEmpty() && own.KeptTo == 0 && RemoveConvertedFile(row))
            ++outcome.Removed;
    }
    // Also reached when the passes ended with a code; Problems counts those separately.
    if (converted)
        ++outcome.Converted;
}

// Keeps one target's exception from ending the row, so ConvertRow goes on with the next target.
// This also covers an index write that fails after a good transfer: the pass then counts as failed
// and the file stays.
TPassResult TPoolRun::ConvertInto(const TPoolRow& row, int workspace, bool deleting)
{
    TPassResult pass;
    try {
        pass = TransferInto(row, workspace, deleting);
    } catch (const std::exception& error) {
        // The row keeps a problem code, so that nothing takes the file for converted.
        ReportFailure(QStringLiteral("%1 (%2/%3) into workspace %4")
                          .arg(poolFolder + row.File, row.Station, row.Sensor)
                          .arg(workspace),
                      error);
        pass.Code = FailedPassCode;
        if (firstProblem.isEmpty())
            firstProblem = pass.Code;
        // The callback hears this pass's own code, while the index keeps the row's first one.
        if (run.ProblemFound)
            run.ProblemFound(pass.Code, NoWarningTime);
        // The index may be what failed in the first place, so a second failure is reported here
        // and does not leave the function.
        try {
            RecordOutcome(row, nullptr);
        } catch (const std::exception& indexError) {
            ReportFailure(poolFolder + RawIndexFileName, indexError);
        }
    }
    return pass;
}

TPassResult TPoolRun::TransferInto(const TPoolRow& row, int workspace, bool deleting)
{
    // Event logs have their own import, which gives no problem code: only an exception makes this
    // pass a failed one.
    if (IsEventLog(row)) {
        ImportLoggerEventLog(WorkspaceFolder(workspace), poolFolder, row.File, std::nullopt);
        RecordOutcome(row, nullptr);
        return {};
    }
    TRawTransferRequest request;
    request.Workspace = workspace;
    request.RawFolder = poolFolder;
    request.FileName = row.File;
    request.TargetStation = row.Station;
    request.TargetSensor = row.Sensor;
    // Only the deleting pass may rewrite the file; an earlier target has to leave it whole for the
    // ones after it.
    request.KeepUntransferred = deleting;
    request.Interactive = run.Interactive;
    request.Quiet = run.JobRows;
    request.From = row.From;
    request.To = row.To;
    request.Confirm = run.Confirm;
    request.Progress = run.Progress;
    const TRawTransferResult transfer = TransferRawFile(request);
    if (firstProblem.isEmpty())
        firstProblem = transfer.Code;
    // The kept period is passed on from the deleting pass alone, since the others leave the file's
    // days unchanged.
    RecordOutcome(row, deleting ? &transfer : nullptr);
    if (!transfer.Code.isEmpty()) {
        // Counted per target: a file with a code in three targets adds three.
        ++outcome.Problems;
        LogProgramLine(QStringLiteral("Raw data conversion of %1 (%2/%3) into workspace %4: problem %5; the "
                                      "file stays in the raw data pool")
                           .arg(poolFolder + row.File, row.Station, row.Sensor)
                           .arg(workspace)
                           .arg(transfer.Code));
        if (run.ProblemFound)
            run.ProblemFound(transfer.Code, transfer.WarningTime);
    }
    return {transfer.Code, transfer.KeptTo};
}

void TPoolRun::RecordOutcome(const TPoolRow& row, const TRawTransferResult* keptDays)
{
    // Declared before the index, so that the table is closed before the lock is released.
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    TDbfFile index(indexPath);
    // Polling threads may have changed the index since the rows were read. A row that is gone by
    // now has nothing to record.
    const std::optional<int> record = FindRawPoolRecord(index, row.File);
    if (!record)
        return;
    // With no problem this writes an empty text over the code of an earlier run.
    index.SetValue(*record, QStringLiteral("ED_FEHLER"), firstProblem);
    // Set after a problem too, so runs that select by mark do not come back to the row by
    // themselves.
    index.SetValue(*record, QStringLiteral("ED_UBRNM_J"), QStringLiteral("/"));
    // Narrows the row to what is left in the file: if days 108 to 110 of a row for 100 to 110 were
    // kept, it now reads 108 to 110.
    if (keptDays && keptDays->KeptFrom > 0) {
        index.SetValue(*record, QStringLiteral("ED_VONDAT"), keptDays->KeptFrom);
        index.SetValue(*record, QStringLiteral("ED_BISDAT"), keptDays->KeptTo);
    }
}

// Works in the order copy, file, row: each step is taken only when the one before succeeded, so a
// failure leaves the row in the index.
bool TPoolRun::RemoveConvertedFile(const TPoolRow& row)
{
    const QString path = poolFolder + row.File;
    // The mark the row carried when the run began: a row an automatic run converts gets its DONE
    // copy also when extra targets were converted before the own workspace.
    if (CurrentProgramOptions().Kom_AZA_Rawdata_MoveToDone &&
        ((run.JobRows && row.Mark == QLatin1Char('A')) || (run.ManualRows && row.Mark == QLatin1Char('M')))) {
        const QString done = WithTrailingSlash(poolFolder + DoneFolderName);
        const QString name = row.Station + QLatin1Char(' ') + row.Sensor + QLatin1Char(' ') + DoneTimeStamp();
        // The conditions run left to right and stop at the first failure. An older copy of the
        // same name has to go first, because QFile::copy does not overwrite.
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
    // A file that is already gone is no failure; its row is deleted all the same.
    if (QFile::exists(path) && !QFile::remove(path)) {
        LogProgramLine(QStringLiteral("Raw data conversion: %1 cannot be deleted").arg(path));
        return false;
    }
    TDbfFile index(indexPath);
    // Only marks the row; ConvertRows packs the index once after the loop.
    if (const std::optional<int> record = FindRawPoolRecord(index, row.File))
        index.Delete(*record);
    return true;
}

} // namespace

QString RawPoolFolder(const QString& workspaceFolder)
{
    if (workspaceFolder.isEmpty())
        return QString();
    const QString rawFolder = DefaultRawFolder(workspaceFolder);
    // The raw folder is asked first, so it wins when both folders hold an index.
    if (!FindFileCaseInsensitive(rawFolder, RawIndexFileName).isEmpty())
        return rawFolder;
    if (!FindFileCaseInsensitive(workspaceFolder, RawIndexFileName).isEmpty())
        return WithTrailingSlash(workspaceFolder);
    return QString();
}

QString ExtraTargetsFile(const QString& programDataFolder)
{
    return FindFileCaseInsensitive(programDataFolder, QStringLiteral("V3RAWDATACFG.INI"));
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
        // The default "-" makes a missing key the same as one switched off. For pool 7 with keys
        // 3=x, 7=x and 12=-, only workspace 3 is left, provided it has a path.
        if (workspace == poolWorkspace || folder.isEmpty() ||
            ini.ReadString(section, QString::number(workspace), QStringLiteral("-")) == QLatin1String("-"))
            continue;
        // The value in the settings file only switches the target on; the folder comes from the
        // program's own workspace paths.
        targets.emplace_back(workspace, folder);
    }
    return targets;
}

QString RawProblemText(const QString& code, double warningTime)
{
    QString shown = code;
    // Any other value, 0 included, is shown as a date: the code "UX" becomes "UX (date)" at
    // midnight and "UX (date time)" otherwise.
    if (warningTime != NoWarningTime) {
        const bool midnight = TimeOfDayWholeSeconds(warningTime) == 0;
        shown += QStringLiteral(" (") + FormatDateUser(warningTime) +
                 (midnight ? QString() : QLatin1Char(' ') + FormatTimeUser(warningTime)) + QLatin1Char(')');
    }
    return LangText1(ProblemText, shown);
}

TRawPoolOutcome ConvertRawPool(const TRawPoolConversion& run)
{
    const QString poolFolder = RawPoolFolder(WorkspaceFolder(run.Workspace));
    return ConvertRawPoolIn(poolFolder, run);
}

TRawPoolOutcome ConvertRawPoolIn(const QString& poolFolder, const TRawPoolConversion& run)
{
    // Checked before TPoolRun is built, so a folder without an index gives zero counts and no
    // entry in the alarm list.
    if (poolFolder.isEmpty() || FindFileCaseInsensitive(poolFolder, RawIndexFileName).isEmpty())
        return {};
    // The slash is needed because TPoolRun joins folder and file name by plain concatenation.
    return TPoolRun(run, WithTrailingSlash(poolFolder)).Run();
}
