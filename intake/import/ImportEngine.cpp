#include "intake/import/ImportEngine.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/NewValues.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/StagingSeries.h"
#include "core/stations/StationParams.h"
#include "core/stations/WorkspaceLoader.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportLineFormats.h"
#include "intake/import/ImportProblemSummary.h"
#include "intake/import/ImportRun.h"
#include "intake/raw/RawOracleExport.h"
#include "platform/table/Table.h"

#include <QFile>
#include <memory>

namespace {

constexpr int StoppedBeforeStoreText = 8130;

// Restores the caller's definition on every exit: reading may change separator, date order and
// columns.
class TDefinitionGuard {
public:
    explicit TDefinitionGuard(TImportInfo* definition) : definition(definition)
    {
        if (definition != nullptr)
            definition->Assign(saved);
    }
    ~TDefinitionGuard()
    {
        if (definition != nullptr)
            saved.Assign(*definition);
    }
    TDefinitionGuard(const TDefinitionGuard&) = delete;
    TDefinitionGuard& operator=(const TDefinitionGuard&) = delete;

private:
    TImportInfo* definition;
    TImportInfo saved;
};

TImportResult Failed(TImportError code, const QString& message, const TImportProblems& problems = {})
{
    TImportResult result;
    result.ErrorCode = code;
    result.Text = '-' + message;
    result.Problems = problems;
    return result;
}

const QString UvfStationQuestion = QStringLiteral(
    "Die Messstellennummer der Importdatei stimmt nicht mit der des aktiven Sensors überein.\n%1 statt %2\n"
    "Soll trotzdem importiert werden?");

// Adds the stored values of the days being imported to the staging series (an add never
// replaces an imported value, except an excluded one with "Overwrite_Errors").
void MergeStoredDays(TSensorData& stored, TStagingSeries& table, double firstDay, double lastDay)
{
    stored.Locate(firstDay + 0.1 / 86400);
    while (!stored.AtEnd && TimeNotAfter(stored.CurTime, lastDay + 1)) {
        table.AddValue(stored.CurFlags, CurrentProgramOptions().Overwrite_Errors, stored.CurTime, stored.CurValue);
        stored.MoveBy(1);
    }
}

// Keeps the day of a UVF file's first stamp at midnight complete when its days replace the
// stored ones.
void KeepDayBeforeMidnight(TSensorData& stored, TStagingSeries& table, double firstTime)
{
    stored.Locate(firstTime - 1 + 0.1 / 86400);
    while (!stored.AtEnd && TimeBefore(stored.CurTime, firstTime)) {
        table.AddValue(stored.CurFlags, false, stored.CurTime, stored.CurValue);
        stored.MoveBy(1);
    }
}

// The values the import stores, mirrored into the central database as the store commits their
// days; none when the sensor is not mirrored.
std::unique_ptr<TOracleCommitMirror> RemoteExport(const TImportRun& run)
{
    IRawOracleExportService* oracle = TService<IRawOracleExportService>::Get();
    if (oracle == nullptr || run.Stored.empty() || !oracle->ExportEnabled() ||
        oracle->IsExcluded(run.Workspace, run.Station, run.Sensor))
        return nullptr;
    const int workspace = run.Definition ? run.Definition->Number : run.Workspace;
    const auto list = [workspace, station = run.Station, sensor = run.Sensor](const QString& error) {
        IAlarmListService* alarms = TService<IAlarmListService>::Get();
        if (!error.isEmpty() && alarms != nullptr) {
            std::lock_guard lock(AlarmListLock);
            alarms->AddAlarmListEntry(0, 0, NowDateTime(), workspace, station, sensor, error, 0, 0, 1);
        }
    };
    auto mirror = std::make_unique<TOracleCommitMirror>(*oracle, run.Workspace, run.Station, run.Sensor, list);
    for (const TImportedValue& v : run.Stored)
        mirror->Add({v.Time, v.Value, v.Flags, false});
    return mirror;
}

// A step's early end of the run: the result to hand back, or none to go on.
using TStop = std::optional<TImportResult>;

// The first failures, before anything is read.
TStop CheckRequest(const TImportRequest& request)
{
    if (!request.Lines && !QFile::exists(request.FileName))
        return Failed(ieFileNotFound, LangText1(145, request.FileName));
    if (request.ImportType == 0 && request.Definition == nullptr)
        return Failed(ieNothingStored, LangText(429));
    return std::nullopt;
}

// A definition without columns reads date, time and value from the first three, ";"-separated.
void FillDefinitionDefaults(TImportInfo& d)
{
    if (!d.WithTime && d.DateColumn == 0 && d.TimeColumn == 0 && d.ValueColumn == 0) {
        d.DateColumn = 1;
        d.TimeColumn = 2;
        d.ValueColumn = 3;
        d.WithTime = true;
    }
    if (d.Separator.isEmpty())
        d.Separator = ";";
}

TStop ReadRequestLines(const TImportRequest& request, QStringList& lines)
{
    if (request.Lines && request.ImportType == 0) {
        lines = *request.Lines;
        return std::nullopt;
    }
    QFile file(request.FileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(ieFileUnreadable, file.errorString());
    lines = ReadSystemTextLines(file.readAll());
    return std::nullopt;
}

// Where the values go: the station folder with trailing "/" and the first line of values.
struct TImportTarget {
    QString StationFolder;
    int FirstLine = 0;
};

// Reads station and sensor from the file's header when the request does not name them; an
// interactive UVF run asks when the file's station differs from the requested one.
TStop ReadTargetNumbers(TImportRequest& request, const QStringList& lines, QString& station, QString& sensor,
                        int& firstLine)
{
    station = request.StationSensor.left(10);
    sensor = request.StationSensor.mid(11, 4);
    if (!request.StationFolder.isEmpty()) {
        if (request.ImportType == 1 && request.Confirm) {
            const QString fileStation = GetStationOfUvfNumber(request.WorkspacePath, UvfStationNumber(lines));
            if (!fileStation.isEmpty() && fileStation != station &&
                !request.Confirm({.Text = UvfStationQuestion.arg(fileStation, station),
                                  .Icon = TQuestionIcon::Warning}))
                return TImportResult{};
        }
        return std::nullopt;
    }
    if (station.size() == 10 && sensor.size() == 4 && request.StationSensor.size() == 15)
        return std::nullopt;
    station.clear();
    sensor.clear();
    if (request.ImportType == 0 && !lines.isEmpty()) {
        try {
            ReadFreeTextHeader(lines[0], request.Definition, station, sensor);
        } catch (const EConvertError& error) {
            // The named definition cannot be read: the file is refused with the reason.
            return Failed(ieBadHeader, LangText(623) + " (" + QString::fromUtf8(error.what()) + ')');
        }
        firstLine = 1;
    } else if (request.ImportType == 1) {
        ReadUvfHeader(lines, request.WorkspacePath, station, sensor);
    } else if (request.ImportType == 2) {
        ReadTagLineHeader(lines, station, sensor);
    }
    request.StationSensor = station + '/' + sensor;
    if (station.size() != 10 || sensor.size() != 4)
        return Failed(ieBadHeader, LangText(623));
    return std::nullopt;
}

// The target sensor: its checked numbers, station folder and parameters into the run.
TStop ResolveImportTarget(TImportRequest& request, const QStringList& lines, TImportRun& run, TImportTarget& target)
{
    QString station, sensor;
    if (TStop stop = ReadTargetNumbers(request, lines, station, sensor, target.FirstLine))
        return stop;
    // Numbers from a file reach paths only through the checking helper.
    if (!TryStationNumber(station, run.Station) || !TrySensorNumber(sensor, run.Sensor))
        return Failed(ieBadHeader, LangText(623) + " (" + request.StationSensor + ')');
    target.StationFolder = request.StationFolder.isEmpty()
                               ? StationFolderPath(WithoutTrailingSlash(request.WorkspacePath), run.Station)
                               : request.StationFolder;
    target.StationFolder = WithTrailingSlash(target.StationFolder);
    try {
        if (!ReadSensorParams(nullptr, target.StationFolder, run.Sensor, run.Workspace, run.Params))
            return Failed(ieNoSensor, LangText(624));
    } catch (const std::exception&) {
        return Failed(ieNoSensor, LangText(624));
    }
    if (!IsKnownImportType(request.ImportType))
        return Failed(ieNothingStored, LangText(429));
    run.Interval = run.Params.Aperiodic != 0 ? 0 : run.Params.Interval;
    return std::nullopt;
}

TStop OpenStagingSeries(const TImportTarget& target, const TImportRun& run, std::unique_ptr<TStagingSeries>& table)
{
    try {
        table = std::make_unique<TStagingSeries>(target.StationFolder, run.Sensor, run.Interval, run.Workspace);
    } catch (const EDatabaseError& error) {
        if (error.Kind() == EDatabaseError::TKind::Locked)
            return Failed(ieTableInUse, LangText(163));
        return Failed(ieTableNotMade, LangText(428) + " (" + error.Message() + ')');
    } catch (const std::exception& error) {
        return Failed(ieTableNotMade, LangText(428) + " (" + QString::fromStdString(error.what()) + ')');
    }
    return std::nullopt;
}

// Lets the reader of the format fill the staging series.
TStop ReadIntoStaging(const TImportRequest& request, const QStringList& lines, int firstLine, TImportRun& run)
{
    run.ValuesStart = request.ValuesStart;
    run.ValuesStep = request.ValuesStep;
    run.MarkEdited = request.MarkEdited;
    if (request.Lines) {
        run.SharedLines = request.SharedLines;
        run.LineNumberOffset = request.FirstLineNumber - 1;
    }
    if (request.Progress) {
        request.Progress(0, LangText(479));
        run.Progress = [&](int percent, double t) { request.Progress(percent, FormatDateUser(t)); };
    }
    ReadImportLines(request.ImportType, lines, firstLine, run);
    if (run.OffInterval)
        return Failed(ieOffInterval, LangText(431), run.Problems);
    if (run.ReadingFailed)
        return Failed(ieNothingStored, LangText(429) + ' ' + run.Problems.Last(), run.Problems);
    if (run.ValuesStored == 0)
        return Failed(ieNothingStored, LangText(429), run.Problems);
    return std::nullopt;
}

// The read time span; free-text files are reported by whole days.
struct TImportedSpan {
    double FirstTime = 0;
    double LastTime = 0;
    double FirstDay = 0;
    double LastDay = 0;
    QString FromText;
    QString ToText;
};

TImportedSpan ImportedSpan(const TStagingSeries& table, int importType)
{
    TImportedSpan span;
    span.FirstTime = table.FirstTime();
    span.LastTime = table.LastTime();
    span.FirstDay = DayOfTimeStamp(span.FirstTime);
    span.LastDay = DayOfTimeStamp(span.LastTime);
    span.FromText = FormatDateUser(importType == 0 ? span.FirstDay : span.FirstTime);
    span.ToText = FormatDateUser(importType == 0 ? span.LastDay : span.LastTime);
    return span;
}

QString SpanText(const TImportedSpan& span)
{
    return " [" + span.FromText + " - " + span.ToText + ']';
}

// Without "overwrite" the stored values of the imported days join the staging series and a
// free-text import fills the days missing from the store; with it a UVF file's first day stays
// complete.
TStop MergeWithStore(const TImportRequest& request, const TImportRun& run, const TImportTarget& target,
                     const TImportedSpan& span, TStagingSeries& table)
{
    const bool overwrite =
        request.Definition != nullptr ? request.Definition->Overwrite : CurrentProgramOptions().Overwrite_Days;
    try {
        const bool haveStore = QFile::exists(DataFilePath(target.StationFolder, run.Sensor));
        std::unique_ptr<TBinSensorData> stored;
        if (haveStore && (!overwrite || request.ImportType == 1))
            stored = std::make_unique<TBinSensorData>(target.StationFolder, run.Sensor, TDisplayChainParams{},
                                                      run.Workspace);
        if (!overwrite) {
            if (request.Progress)
                request.Progress(0, LangText(625) + SpanText(span));
            if (stored)
                MergeStoredDays(*stored, table, span.FirstDay, span.LastDay);
            if (request.ImportType == 0 && run.Interval > 0)
                for (double day = span.FirstDay; day <= span.LastDay; day += 1)
                    if (!stored || !stored->DayExists(day + 0.5))
                        table.FillMissingOfDay(day);
        } else if (request.ImportType == 1 && stored && SameTime(span.FirstTime, WholePart(span.FirstTime))) {
            KeepDayBeforeMidnight(*stored, table, span.FirstTime);
        }
    } catch (const std::exception&) {
        return Failed(ieStoreUnusable, LangText1(161, run.Station + '/' + run.Sensor), run.Problems);
    }
    return std::nullopt;
}

// The store takes the staging series; the central database's journal keeps the imported values
// of each commit's days just before it.
TStop SaveStaging(const TImportRequest& request, const TImportRun& run, const TImportTarget& target,
                  const TImportedSpan& span, TStagingSeries& table)
{
    try {
        if (request.Progress)
            request.Progress(100, LangText(63) + SpanText(span));
        CreateSensorDataStore(target.StationFolder, run.Sensor, run.Workspace);
        TDayWriterSettings settings;
        settings.Unattended = !request.Confirm;
        const std::unique_ptr<TOracleCommitMirror> mirror = RemoteExport(run);
        if (mirror)
            mirror->JoinTo(settings);
        table.SaveToSensor(target.StationFolder, run.Sensor, false, !request.MarkEdited, request.NoOriginals, settings);
        if (mirror)
            mirror->StoreDone();
    } catch (const std::exception& error) {
        return Failed(ieStoreUnusable,
                      LangText1(161, run.Station + '/' + run.Sensor) + ' ' + QString::fromStdString(error.what()),
                      run.Problems);
    }
    return std::nullopt;
}

// The mirror table follows the store, so it never holds values the series does not; the newest
// value then takes the new-value road.
void PublishImported(const TImportRequest& request, const TImportRun& run)
{
    if (request.StationTable != nullptr)
        for (const TImportedValue& v : run.Stored)
            MirrorIntoStationTable(*request.StationTable, run.Sensor, v.Time, v.Value, v.Flags);
    ProcessNewValue(run.Workspace, run.Station, run.Sensor, float(run.LastStoredValue), run.LastStoredTime, false,
                    false);
}

bool KeepsStoredValues(const TImportRequest& request, const TImportRun& run)
{
    IRawOracleExportService* oracle = TService<IRawOracleExportService>::Get();
    return request.StationTable != nullptr || (oracle != nullptr && oracle->ExportEnabled() &&
                                               !oracle->IsExcluded(run.Workspace, run.Station, run.Sensor));
}

} // namespace

void PurgeStationTable(TTable& table, const QString& sensor, double now)
{
    const double keepFrom = WholePart(now - 7 + 1);
    table.SetFilter({QStringLiteral("SENSOR")}, {sensor});
    table.First();
    while (!table.Eof() && table.FieldByName("TIMESTAMP").AsDateTime() < keepFrom)
        table.Delete();
    table.CancelFilter();
}

void MirrorIntoStationTable(TTable& table, const QString& sensor, double t, double value, int flags)
{
    if (table.Locate({QStringLiteral("SENSOR"), QStringLiteral("TIMESTAMP")}, {sensor, t})) {
        if ((table.FieldByName("FLAG").AsInteger() & 0x2000) == 0 || (flags & 0x2000) != 0)
            return;
        table.Edit();
    } else {
        table.Append();
        table.FieldByName("SENSOR").SetAsString(sensor);
        table.FieldByName("TIMESTAMP").SetAsDateTime(t);
    }
    table.FieldByName("VALUE").SetAsFloat(value);
    table.FieldByName("FLAG").SetAsInteger(flags);
    table.Post();
}

TImportResult ImportFile(TImportRequest& request)
{
    const TOperationOptions options;
    TDefinitionGuard guard(request.Definition);
    if (TStop stop = CheckRequest(request))
        return *stop;
    if (request.Definition != nullptr)
        FillDefinitionDefaults(*request.Definition);
    // Values without time stamps get their times by the step: without a step forward every value
    // after the first would fall on the time of the one before.
    if (request.ImportType == 0 && request.Definition != nullptr && request.Definition->IsValuesOnly() &&
        !(request.ValuesStep > 0))
        return Failed(ieOffInterval, LangText(427));
    QStringList lines;
    if (TStop stop = ReadRequestLines(request, lines))
        return *stop;

    TImportRun run;
    run.Definition = request.Definition;
    run.Workspace = GetWorkspaceOfPath(request.WorkspacePath);
    TImportTarget target;
    if (TStop stop = ResolveImportTarget(request, lines, run, target))
        return *stop;
    run.KeepStored = KeepsStoredValues(request, run);
    std::unique_ptr<TStagingSeries> table;
    if (TStop stop = OpenStagingSeries(target, run, table))
        return *stop;
    run.Table = table.get();
    if (request.StationTable != nullptr)
        PurgeStationTable(*request.StationTable, run.Sensor, NowDateTime());
    if (TStop stop = ReadIntoStaging(request, lines, target.FirstLine, run))
        return *stop;

    const TImportedSpan span = ImportedSpan(*table, request.ImportType);
    if (TStop stop = MergeWithStore(request, run, target, span, *table))
        return *stop;
    TImportResult result;
    result.Problems = run.Problems;
    result.LinesRead = run.LinesRead;
    // The question names the lines not read as they stand, so the user decides knowing of them.
    const QString readSpan = LangText2(566, FormatDateUser(span.FirstDay), FormatDateUser(span.LastDay));
    const QString storeQuestion =
        WithImportProblems(readSpan, run.Problems, QStringLiteral("\n")) + '\n' + LangText(567);
    if (request.Confirm &&
        !request.Confirm({.Text = storeQuestion, .Buttons = TQuestionButtons::YesNoCancel})) {
        result.Text = '-' + LangText(626);
        return result;
    }
    if (request.Stopped && request.Stopped())
        return Failed(ieStopped, LangText(StoppedBeforeStoreText), run.Problems);
    if (TStop stop = SaveStaging(request, run, target, span, *table))
        return *stop;
    table.reset();
    // Sensors computed from this one keep values of the days just replaced; marked, they are
    // recomputed at their next update, as after a raw transfer.
    MarkVirtualSensorsInvalid(request.WorkspacePath, run.Station + '/' + run.Sensor,
                              span.FirstDay, span.LastDay + 1);
    PublishImported(request, run);

    result.FirstDay = span.FirstDay;
    result.LastDay = span.LastDay;
    result.ValuesStored = run.ValuesStored;
    result.Text = '+' + LangText2(627, span.FromText,
                                  span.ToText + QStringLiteral(" [%1/%2]").arg(run.LinesRead).arg(run.ValuesStored));
    return result;
}
