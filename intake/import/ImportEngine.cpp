#include "intake/import/ImportEngine.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/NewValues.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/StagingSeries.h"
#include "core/stations/StationParams.h"
#include "core/stations/WorkspaceLoader.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportLineFormats.h"
#include "intake/import/ImportRun.h"
#include "intake/raw/RawOracleExport.h"
#include "platform/table/Table.h"

#include <QFile>
#include <memory>

namespace {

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

TImportResult Failed(int code, const QString& message, const QStringList& problems = {})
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
        table.AddValue(stored.CurFlags, ProgramOptions.Overwrite_Errors, stored.CurTime, stored.CurValue);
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

void WriteRemoteExport(const TImportRun& run)
{
    IRawOracleExportService* oracle = TService<IRawOracleExportService>::Get();
    if (oracle == nullptr || !oracle->ExportEnabled() || oracle->IsExcluded(run.Workspace, run.Station, run.Sensor))
        return;
    IAlarmListService* alarms = TService<IAlarmListService>::Get();
    for (const TImportedValue& v : run.Stored) {
        const QString error = oracle->WriteValue(run.Workspace, run.Station, run.Sensor, 1, v.Flags, v.Value, v.Time);
        if (!error.isEmpty() && alarms != nullptr) {
            std::lock_guard lock(AlarmListLock);
            alarms->AddAlarmListEntry(0, 0, NowDateTime(), run.Definition ? run.Definition->Number : run.Workspace,
                                      run.Station, run.Sensor, error, 0, 0, 1);
        }
    }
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
    TDefinitionGuard guard(request.Definition);
    TImportInfo* d = request.Definition;
    TImportRun run;
    run.Definition = d;
    run.Workspace = GetWorkspaceOfPath(request.WorkspacePath);
    const bool overwrite = d != nullptr ? d->Overwrite : ProgramOptions.Overwrite_Days;
    const bool interactive = bool(request.Confirm);

    if (!request.Lines && !QFile::exists(request.FileName))
        return Failed(12, LangText1(145, request.FileName));
    if (request.ImportType == 0 && d == nullptr)
        return Failed(11, LangText(429));
    if (d != nullptr) {
        if (!d->WithTime && d->DateColumn == 0 && d->TimeColumn == 0 && d->ValueColumn == 0) {
            d->DateColumn = 1;
            d->TimeColumn = 2;
            d->ValueColumn = 3;
            d->WithTime = true;
        }
        if (d->Separator.isEmpty())
            d->Separator = ";";
    }

    QStringList lines;
    if (request.Lines && request.ImportType == 0) {
        lines = *request.Lines;
    } else {
        QFile file(request.FileName);
        if (!file.open(QIODevice::ReadOnly))
            return Failed(1, file.errorString());
        lines = ReadSystemTextLines(file.readAll());
    }

    // The target sensor.
    QString station = request.StationSensor.left(10);
    QString sensor = request.StationSensor.mid(11, 4);
    int first = 0;
    QString stationFolder = request.StationFolder;
    if (!stationFolder.isEmpty()) {
        if (request.ImportType == 1 && interactive) {
            const QString fileStation = GetStationOfUvfNumber(request.WorkspacePath, UvfStationNumber(lines));
            if (!fileStation.isEmpty() && fileStation != station &&
                !request.Confirm(UvfStationQuestion.arg(fileStation, station)))
                return {};
        }
    } else if (station.size() != 10 || sensor.size() != 4 || request.StationSensor.size() != 15) {
        station.clear();
        sensor.clear();
        if (request.ImportType == 0 && !lines.isEmpty()) {
            ReadFreeTextHeader(lines[0], d, station, sensor);
            first = 1;
        } else if (request.ImportType == 1) {
            ReadUvfHeader(lines, request.WorkspacePath, station, sensor);
        } else if (request.ImportType == 2) {
            ReadTagLineHeader(lines, station, sensor);
        }
        request.StationSensor = station + '/' + sensor;
        if (station.size() != 10 || sensor.size() != 4)
            return Failed(10, LangText(623));
    }
    // Numbers from a file reach paths only through the checking helper.
    QString checkedStation, checkedSensor;
    if (!TryStationNumber(station, checkedStation) || !TrySensorNumber(sensor, checkedSensor))
        return Failed(10, LangText(623) + " (" + request.StationSensor + ')');
    run.Station = checkedStation;
    run.Sensor = checkedSensor;
    if (stationFolder.isEmpty())
        stationFolder = StationFolderPath(WithoutTrailingSlash(request.WorkspacePath), run.Station);
    stationFolder = WithTrailingSlash(stationFolder);
    try {
        if (!ReadSensorParams(nullptr, stationFolder, run.Sensor, run.Workspace, run.Params))
            return Failed(3, LangText(624));
    } catch (const std::exception&) {
        return Failed(3, LangText(624));
    }
    if (!IsKnownImportType(request.ImportType))
        return Failed(11, LangText(429));
    run.Interval = run.Params.Aperiodic != 0 ? 0 : run.Params.Interval;
    IRawOracleExportService* oracle = TService<IRawOracleExportService>::Get();
    run.KeepStored = request.StationTable != nullptr ||
                     (oracle != nullptr && oracle->ExportEnabled() &&
                      !oracle->IsExcluded(run.Workspace, run.Station, run.Sensor));

    std::unique_ptr<TStagingSeries> table;
    try {
        table = std::make_unique<TStagingSeries>(stationFolder, run.Sensor, run.Interval, run.Workspace);
    } catch (const EDatabaseError& error) {
        if (error.Kind() == EDatabaseError::TKind::Locked)
            return Failed(4, LangText(163));
        return Failed(5, LangText(428) + " (" + error.Message() + ')');
    } catch (const std::exception& error) {
        return Failed(5, LangText(428) + " (" + QString::fromStdString(error.what()) + ')');
    }
    run.Table = table.get();
    if (request.StationTable != nullptr)
        PurgeStationTable(*request.StationTable, run.Sensor, NowDateTime());

    run.ValuesStart = request.ValuesStart;
    run.ValuesStep = request.ValuesStep;
    run.MarkEdited = request.MarkEdited;
    if (request.Progress) {
        request.Progress(0, LangText(479));
        run.Progress = [&](int percent, double t) { request.Progress(percent, FormatDateUser(t)); };
    }
    ReadImportLines(request.ImportType, lines, first, run);

    TImportResult result;
    result.Problems = run.Problems;
    result.LinesRead = run.LinesRead;
    if (run.OffInterval)
        return Failed(13, LangText(431), run.Problems);
    if (run.ReadingFailed)
        return Failed(11, LangText(429) + ' ' + run.Problems.last(), run.Problems);

    if (run.ValuesStored == 0)
        return Failed(11, LangText(429), run.Problems);
    const double firstTime = table->FirstTime();
    const double lastTime = table->LastTime();
    const double firstDay = DayOfTimeStamp(firstTime);
    const double lastDay = DayOfTimeStamp(lastTime);
    const QString fromText = FormatDateUser(request.ImportType == 0 ? firstDay : firstTime);
    const QString toText = FormatDateUser(request.ImportType == 0 ? lastDay : lastTime);

    try {
        const bool haveStore = QFile::exists(DataFilePath(stationFolder, run.Sensor));
        std::unique_ptr<TBinSensorData> stored;
        if (haveStore && (!overwrite || request.ImportType == 1))
            stored = std::make_unique<TBinSensorData>(stationFolder, run.Sensor, TDisplayChainParams{}, run.Workspace);
        if (!overwrite) {
            if (request.Progress)
                request.Progress(0, LangText(625) + " [" + fromText + " - " + toText + ']');
            if (stored)
                MergeStoredDays(*stored, *table, firstDay, lastDay);
            if (request.ImportType == 0 && run.Interval > 0)
                for (double day = firstDay; day <= lastDay; day += 1)
                    if (!stored || !stored->DayExists(day + 0.5))
                        table->FillMissingOfDay(day);
        } else if (request.ImportType == 1 && stored && SameTime(firstTime, WholePart(firstTime))) {
            KeepDayBeforeMidnight(*stored, *table, firstTime);
        }
    } catch (const std::exception&) {
        return Failed(2, LangText1(161, run.Station + '/' + run.Sensor), run.Problems);
    }

    if (interactive && !request.Confirm(LangText2(566, FormatDateUser(firstDay), FormatDateUser(lastDay)) + '\n' +
                                        LangText(567))) {
        result.Text = '-' + LangText(626);
        return result;
    }
    try {
        if (request.Progress)
            request.Progress(100, LangText(63) + " [" + fromText + " - " + toText + ']');
        CreateSensorDataStore(stationFolder, run.Sensor, run.Workspace);
        TDayWriterSettings settings;
        settings.Unattended = !interactive;
        table->SaveToSensor(stationFolder, run.Sensor, false, !request.MarkEdited, request.NoOriginals, settings);
    } catch (const std::exception& error) {
        return Failed(2, LangText1(161, run.Station + '/' + run.Sensor) + ' ' + QString::fromStdString(error.what()),
                      run.Problems);
    }
    table.reset();

    // The mirror table and the remote export follow the store, so they never hold values the
    // series does not.
    if (request.StationTable != nullptr)
        for (const TImportedValue& v : run.Stored)
            MirrorIntoStationTable(*request.StationTable, run.Sensor, v.Time, v.Value, v.Flags);
    WriteRemoteExport(run);
    ProcessNewValue(run.Workspace, run.Station, run.Sensor, float(run.LastStoredValue), run.LastStoredTime, false,
                    false);

    result.FirstDay = firstDay;
    result.LastDay = lastDay;
    result.ValuesStored = run.ValuesStored;
    result.Text = '+' + LangText2(627, fromText,
                                  toText + QStringLiteral(" [%1/%2]").arg(run.LinesRead).arg(run.ValuesStored));
    return result;
}
