/*
 * Imports several columns of one file into the sensors of one station by running the single-sensor
 * import once per mapped column. ImportMultiColumnFile first makes sure that the station and the
 * sensors exist, then imports column by column, steering the engine through the caller's shared
 * definition. ImportSondeLog prepares such a run from downloaded log lines: it saves and rereads
 * them, detects the layout, maps the columns and hands over. Results travel as text whose first
 * character, '+' or '-', tells success from failure.
 */
#include "intake/import/MultiColumnImport.h"

#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportLineFormats.h"
#include "intake/import/ImportProblemSummary.h"
#include "intake/import/MultiColumnLayout.h"
#include "intake/raw/RawTransferTarget.h"

#include <QDir>

namespace {

constexpr int MaxSensorNameLength = 40;

// The sensor starts from the default parameters and is named by its number. In a sonde import a
// hit in the parameter list replaces the name and sets the unit and the axis range. The parameters
// are stored before the day index table and the data store are created.
void CreateSensorForImport(const TMultiColumnImport& run, const QString& workspaceFolder,
                           const QString& stationFolder, const QString& station, const QString& sensor)
{
    TSsParameter p;
    InitSensorParams(sensor, p);
    p.Name = sensor;
    p.Aperiodic = 1;
    p.Interval = 0;
    // An empty std::function throws when called, so the lookup is tested first. The list is keyed
    // by plain integers: sensor "0012" asks for 12.
    if (run.Definition->SondeFlags && run.SondeParameters)
        if (const std::optional<TSondeParameter> parameter = run.SondeParameters(sensor.toInt())) {
            p.Unit = parameter->Unit;
            // The cut comes after the unit is added, so a long name can lose part or all of its
            // "[unit]".
            p.Name = (parameter->LongName + QStringLiteral(" [") + parameter->Unit + QLatin1Char(']'))
                         .left(MaxSensorNameLength);
            p.YMax = float(parameter->Max);
            p.YMin = float(parameter->Min);
        }
    StoreNewSensor(run.Workspace, workspaceFolder, stationFolder, station, p);
    CreateSensorDayIndexTable(stationFolder, sensor, run.Workspace);
    CreateSensorDataStore(stationFolder, sensor, run.Workspace);
}

// Puts the station and sensor behind the sign, so the line still starts with it: "-no data"
// becomes "-[station/0012] no data".
QString Tagged(const QString& result, const QString& station, const QString& sensor)
{
    if (result.isEmpty())
        return result;
    return result.left(1) + QLatin1Char('[') + station + QLatin1Char('/') + sensor + QStringLiteral("] ") +
           result.mid(1);
}

} // namespace

TSondeParameterLookup SondeParameterList(const QStringList& lines)
{
    QMap<int, TSondeParameter> parameters;
    for (const QString& line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        const int number = line.left(equals).trimmed().toInt(&ok);
        // Without '=' the index is -1 and left(-1) returns the whole line, so a bare "12" would
        // pass as a number; the index test rejects it.
        if (equals <= 0 || !ok)
            continue;
        const QStringList fields = line.mid(equals + 1).split(QLatin1Char(';'));
        TSondeParameter p;
        // value() gives an empty text for a field that is not there, so short lines are accepted.
        // When a number is repeated, the later line replaces the earlier one.
        p.LongName = fields.value(0).trimmed();
        p.ShortName = fields.value(1).trimmed();
        p.Unit = fields.value(2).trimmed();
        TryStrToFloatLocal(fields.value(3), p.Min);
        TryStrToFloatLocal(fields.value(4), p.Max);
        parameters.insert(number, p);
    }
    // The map is captured by value, so the lookup stays usable after this function returns.
    return [parameters](int number) -> std::optional<TSondeParameter> {
        const auto found = parameters.constFind(number);
        return found == parameters.constEnd() ? std::nullopt : std::optional<TSondeParameter>(*found);
    };
}

// Works in two passes over the mapping, whose keys are columns and whose values are sensor
// numbers. The definition belongs to the caller and is changed: FixedSeparator, ValueColumn and,
// with separate flags, FlagColumn keep their last settings afterwards.
TMultiColumnOutcome ImportMultiColumnFile(const TMultiColumnImport& run)
{
    TMultiColumnOutcome outcome;
    const QString workspaceFolder = WorkspaceFolder(run.Workspace);
    QString station;
    if (!TryStationNumber(run.Station.left(StationNumberLength), station)) {
        outcome.Protocol << QStringLiteral("-") + run.Station + QStringLiteral(": ") +
                                QStringLiteral("not a usable station number");
        return outcome;
    }
    TMsParameter stationParams;
    if (!ReadStationParams(nullptr, workspaceFolder, station, run.Workspace, stationParams)) {
        CreateStationForImport(run.Workspace, workspaceFolder, station, 0, stationParams);
        outcome.Protocol << QStringLiteral("+Created station ") + station;
    }
    outcome.Station = station;
    const QString stationFolder = BuildStationDir(workspaceFolder, station);
    TImportInfo& d = *run.Definition;
    for (auto entry = d.Mapping.cbegin(); entry != d.Mapping.cend(); ++entry) {
        QString sensor;
        TSsParameter existing;
        if (!TrySensorNumber(entry.value(), sensor)) {
            outcome.Protocol << QStringLiteral("-[") + station + QLatin1Char('/') + entry.value() +
                                    QStringLiteral("] not a usable sensor number");
            // The mark keeps the second pass away from this column, whose sensor number cannot be
            // used.
            outcome.ColumnFailed[entry.key()] = true;
            continue;
        }
        if (!ReadSensorParams(nullptr, stationFolder, sensor, run.Workspace, existing)) {
            CreateSensorForImport(run, workspaceFolder, stationFolder, station, sensor);
            outcome.Protocol << QStringLiteral("+Created sensor ") + sensor;
        }
    }
    d.FixedSeparator = true;
    TSharedFreeTextLines sharedLines; // each line is split once for all columns
    int done = 0;
    for (auto entry = d.Mapping.cbegin(); entry != d.Mapping.cend(); ++entry, ++done) {
        if (outcome.ColumnFailed.value(entry.key()))
            continue;
        const QString sensor = CheckedSensorNumber(entry.value());
        // Skipped columns count as done too. With four columns the calls report 0, 25, 50 and 75,
        // so 100 is never reported.
        if (run.Progress)
            run.Progress(entry.key(), done * 100 / int(d.Mapping.size()));
        d.ValueColumn = entry.key();
        // With separate flags, each value column is followed directly by its flag column.
        if (d.SeparateFlags)
            d.FlagColumn = entry.key() + 1;
        TImportRequest request;
        request.WorkspacePath = workspaceFolder;
        request.ImportType = 0;
        request.FileName = run.FileName;
        request.StationFolder = stationFolder;
        request.ValuesStart = run.ValuesStart;
        request.ValuesStep = run.ValuesStep;
        request.StationSensor = station + QLatin1Char('/') + sensor;
        request.NoOriginals = true;
        request.Definition = &d;
        request.Lines = run.Lines;
        request.FirstLineNumber = run.FirstLineNumber;
        request.SharedLines = &sharedLines;
        QString result;
        TImportProblems problems;
        // An exception becomes a "-" result for this column, and the loop goes on with the next
        // one.
        try {
            const TImportResult imported = ImportFile(request);
            result = imported.Text;
            problems = imported.Problems;
        } catch (const std::exception& error) {
            result = QLatin1Char('-') + QString::fromUtf8(error.what());
        }
        outcome.Protocol << Tagged(result, station, sensor);
        for (const QString& line : ImportProblemSummary(problems))
            outcome.Protocol << QStringLiteral("  ") + line;
        // Only a leading '-' counts as failure; an empty result counts as success.
        outcome.ColumnFailed[entry.key()] = result.startsWith(QLatin1Char('-'));
    }
    return outcome;
}

TMultiColumnOutcome ImportSondeLog(int workspace, const QString& station, const QString& programDataFolder,
                                   const QStringList& logLines, const QMap<QString, int>& sondeParameterKeys,
                                   const TSondeParameterLookup& sondeParameters)
{
    const QString folder = WithTrailingSlash(programDataFolder) + QStringLiteral("Monitoring");
    const QString fileName = folder + QStringLiteral("/TmpLogFile.txt");
    if (!QDir().mkpath(folder) || !WriteTextLines(logLines, fileName).isEmpty()) {
        TMultiColumnOutcome failed;
        failed.Protocol << QStringLiteral("-") + fileName + QStringLiteral(" cannot be written");
        return failed;
    }
    // From here on the lines are those read back from the file, so they match the file named in
    // the request.
    const QStringList lines = ReadSystemTextFile(fileName);
    TImportInfo definition = NewMultiColumnDefinition();
    // The order matters: detection sets the separator and header length that GridRows needs, and
    // the resulting column count limits the mapping.
    DetectMultiColumnLayout(lines, definition);
    definition.MaxColumns = GridColumnCount(GridRows(lines, definition));
    AutoMapColumns(lines, definition, definition.MaxColumns, sondeParameterKeys);
    if (definition.Mapping.isEmpty()) {
        // Without a column to import the log would be read for nothing and say nothing.
        TMultiColumnOutcome nothing;
        nothing.Protocol << QStringLiteral("-No column of the log file matches a sonde parameter of QVParams.txt");
        return nothing;
    }
    TMultiColumnImport run;
    run.Workspace = workspace;
    run.Station = station;
    run.FileName = fileName;
    // With 6 header lines, indexes 0 to 5 are dropped and the first remaining line is number 7 of
    // the file.
    run.Lines = lines.mid(definition.HeaderLines);
    run.FirstLineNumber = definition.HeaderLines + 1;
    // The pointer to the local definition is valid because the import finishes before this
    // function returns.
    run.Definition = &definition;
    run.SondeParameters = sondeParameters;
    return ImportMultiColumnFile(run);
}
