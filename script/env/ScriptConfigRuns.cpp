/*
 * Runs the scripts of one stored configuration in list order and writes their results to files
 * where an output name is given. RunScriptConfiguration plans each script's executions from the
 * mode and hands them to TConfigScriptRun, which compiles once and executes as often as planned.
 * Engine, context, log and output target are shared by the whole run, so the variables are reset
 * before each execution. A failing script does not stop the later ones; an unreadable workspace
 * table does. A negative JobIndex means a direct run, whose messages go to one box instead of a
 * log file.
 */
#include "script/env/ScriptConfigRuns.h"

#include "core/base/DisplayDates.h"
#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/env/ScriptConfigTables.h"
#include "script/env/ScriptIncludes.h"
#include "script/env/ScriptRuns.h"
#include "script/env/ScriptScrambler.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {

constexpr int FileNotFoundText = 145;
constexpr int TableNotAccessibleText = 485;
// Applies to the expanded name without its folder.
constexpr int OutputNameMaxLength = 255;

// The messages of one run: collected for the closing box of a direct run, written to the run
// log (entry line, message) for a job.
class TConfigLog {
public:
    // Keeps a reference to the run, which must outlive the log.
    explicit TConfigLog(const TScriptConfigRun& run) : Run(run), LogPath(ScriptConfigLogPath(run.JobIndex, run.ConfigIndex)) {}

    void Write(const QString& scriptFile, const QString& message)
    {
        // Recorded before the branches below, so it is there for direct runs and also for a job
        // whose log cannot be written. Only the first line of the message is kept.
        if (FirstFailure.isEmpty())
            FirstFailure = QFileInfo(scriptFile).fileName() + QStringLiteral(": ") +
                           message.section(QLatin1Char('\n'), 0, 0).trimmed();
        // The direct run's box lists every script's messages together: each says whose it is.
        if (Run.JobIndex < 0) {
            Messages.append(QFileInfo(scriptFile).fileName() + QStringLiteral(": ") + message);
            return;
        }
        if (!Enabled)
            return;
        const QString entry = EntryTime() + QStringLiteral(" - ") + scriptFile + QStringLiteral("\r\n") + message +
                              QStringLiteral("\r\n");
        if (const QString error = WriteTextFile(entry, LogPath, true); !error.isEmpty()) {
            // One failed write ends logging for this run: the problem is reported once and later
            // messages are skipped instead of failing again one by one.
            Enabled = false;
            LogProgramLine(QStringLiteral("Script configuration log %1 cannot be written: %2").arg(LogPath, error));
        }
    }
    void Write(const QString& scriptFile, const QStringList& messages)
    {
        for (const QString& message : messages)
            Write(scriptFile, message);
    }
    // The direct run's box.
    void ShowCollected() const
    {
        if (!Messages.isEmpty())
            ShowError(Messages.join(QLatin1Char('\n')));
    }
    // The first message written, with its script's file name.
    QString FirstFailure;

private:
    QString EntryTime() const
    {
        // Entries carry the end time the run was given, not the clock. An End without a day
        // fraction, that is midnight, is shown as a date alone.
        return FractionPart(Run.End) == 0 ? DisplayDateText(Run.End) : DisplayDateTimeText(Run.End);
    }

    const TScriptConfigRun& Run;
    const QString LogPath;
    QStringList Messages;
    bool Enabled = true;
};

// The variables of one execution and the station and sensor it puts into output names.
struct TExecution {
    // Entry i becomes _STATION(i + 1); the first one also fills #N in output names.
    QStringList Stations;
    QStringList Sensors;
    int SensorCount = 0;
};

// Both lists get one entry per id, so the same index means the same id, and a station with two
// listed sensors appears twice.
TExecution ListedSensors(const QStringList& sensors)
{
    TExecution execution;
    for (const QString& id : sensors) {
        QString station, sensor;
        SplitSensorId(id, station, sensor);
        execution.Stations.append(station);
        execution.Sensors.append(sensor);
    }
    execution.SensorCount = int(sensors.size());
    return execution;
}

// A target without a sensor leaves Sensors empty, so no _SENSOR1 is set, while SensorCount is
// still 1.
TExecution OneTarget(const TScriptConfigTarget& target)
{
    TExecution execution{{target.Station}, {}, 1};
    if (!target.Sensor.isEmpty())
        execution.Sensors.append(target.Sensor);
    return execution;
}

// The executions of the script at position (from 1) under the configuration's mode; false when
// a workspace table could not be opened.
bool PlanExecutions(const TScriptConfigRun& run, const TScriptConfiguration& config, int position,
                    QList<TExecution>& executions)
{
    executions.clear();
    QList<TScriptConfigTarget> targets;
    switch (config.Mode) {
    case scmAllSensorsOnce: executions.append(ListedSensors(config.Sensors)); break;
    case scmEverySensor:
        // Three sensors give three executions with SensorCount 1 each. No sensors give no
        // execution, and the script is then only compiled.
        for (const QString& id : config.Sensors)
            executions.append(ListedSensors({id}));
        break;
    case scmCorrespondingSensor:
        // Script 1 gets sensor 1, script 2 gets sensor 2. A script beyond the end of the sensor
        // list still runs once, without station and sensor.
        executions.append(position <= config.Sensors.size() ? ListedSensors({config.Sensors[position - 1]})
                                                            : TExecution{});
        break;
    case scmEveryWorkspaceSensor:
    case scmEveryWorkspaceStation: {
        const bool read = config.Mode == scmEveryWorkspaceSensor
                              ? ReadWorkspaceSensorTargets(run.Workspace, targets, run.JobIndex < 0)
                              : ReadWorkspaceStationTargets(run.Workspace, targets, run.JobIndex < 0);
        if (!read)
            return false;
        for (const TScriptConfigTarget& target : targets)
            executions.append(OneTarget(target));
        break;
    }
    case scmWithoutParameters: executions.append(TExecution{}); break;
    // An unknown mode plans nothing and still returns true; RunScriptConfiguration then skips the
    // script.
    default: break;
    }
    return true;
}

// The context is shared by all executions, so the old variables must go first: after an execution
// with three sensors, one with a single sensor would otherwise still find _STATION2 and _SENSOR3.
void SetExecutionVariables(TScriptContext& context, const TScriptConfigRun& run, const TExecution& execution)
{
    context.ClearVariables();
    for (qsizetype i = 0; i < execution.Stations.size(); ++i)
        context.SetVariable(QStringLiteral("_STATION%1").arg(i + 1), execution.Stations[i]);
    for (qsizetype i = 0; i < execution.Sensors.size(); ++i)
        context.SetVariable(QStringLiteral("_SENSOR%1").arg(i + 1), execution.Sensors[i]);
    context.SetVariable(QStringLiteral("_SENSORCOUNT"), std::int32_t(execution.SensorCount));
    context.SetVariable(QStringLiteral("_STARTTIME"), double(run.Start));
    context.SetVariable(QStringLiteral("_ENDTIME"), double(run.End));
}

// Station and sensor of output names: those of the last execution that set them.
struct TOutputTarget {
    QString Station;
    QString Sensor;
    // An execution without station or sensor keeps the earlier ones. As the target lasts for the
    // whole run, a script beyond the end of the sensor list names its file after the last script
    // that had a sensor.
    void Follow(const TExecution& execution)
    {
        if (!execution.Stations.isEmpty())
            Station = execution.Stations.first();
        if (!execution.Sensors.isEmpty())
            Sensor = execution.Sensors.first();
    }
};

// The output file of an execution, or empty with the reason when its name cannot be used: the
// numbers put into it must be numbers, and the name must stay inside the output folder.
QString OutputFilePath(const TScriptConfigScript& script, TDateTime end, const TOutputTarget& target,
                       QString& problem)
{
    // Only takes the result of the two checks; the trimmed texts themselves go into the name. An
    // empty station or sensor skips its check and replaces its placeholder with nothing.
    QString number;
    if (!target.Station.isEmpty() && !TryStationNumber(target.Station, number)) {
        problem = QStringLiteral("station number \"%1\" cannot be part of a file name").arg(target.Station);
        return {};
    }
    if (!target.Sensor.isEmpty() && !TrySensorNumber(target.Sensor, number)) {
        problem = QStringLiteral("sensor number \"%1\" cannot be part of a file name").arg(target.Sensor);
        return {};
    }
    const QString name = ExpandOutputFileName(script.OutputName, end, target.Station.trimmed(), target.Sensor.trimmed());
    // Tested after the placeholders are filled in, since they change the name's length and
    // characters.
    problem = PathNameProblem(name.trimmed(), OutputNameMaxLength);
    if (!problem.isEmpty())
        return {};
    QString folder = ExpandOutputFileName(script.OutputPath.trimmed(), end, target.Station.trimmed(),
                                          target.Sensor.trimmed());
    // Folder and name are simply joined, so a missing separator is added. An empty folder stays
    // empty, because a lone "/" would point to the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return LocalFilePath(folder + name, {});
}

// Written beside the target and renamed over it, so a reader never sees half a file.
QString WriteOutputFile(const QString& path, const QString& text)
{
    // Empty when the file was written, otherwise the reason, which ExecuteOnce reports.
    return ReplaceFileSaying(path, text.toUtf8());
}

// The same program object is executed several times, so the previous execution's text is removed
// before it can reach the next output file. The content type is kept, and a result of another
// class is left alone.
void EmptyResult(TProgramRun& program)
{
    if (auto* result = dynamic_cast<TStringResult*>(program.Result()))
        result->SetResult({}, result->ContentType);
}

// ProgramName receives the file name and ProgramFile the folder. The kind is "Job" with the job's
// name, or "Config" with the configuration's name.
void SetConfigurationProgramInfo(TProgramRun& program, const TScriptConfigRun& run, const TScriptConfiguration& config,
                                 const QString& localFile)
{
    program.ProgramName = ExtractFileName(localFile);
    program.ProgramFile = ExtractFilePath(localFile);
    program.ProgramKind = run.JobIndex >= 0 ? QStringLiteral("Job") : QStringLiteral("Config");
    program.ProgramKindInfo = run.JobIndex >= 0 ? run.JobName : config.Name;
}

// One script of the list: compiled once, then executed as planned. False when it failed.
class TConfigScriptRun {
public:
    // Apart from the context, these are kept as references to objects of the running
    // RunScriptConfiguration call, so this object must not outlive it.
    TConfigScriptRun(const TScriptConfigRun& run, const TScriptConfiguration& config, TConfigLog& log,
                     TScriptEngine& engine, std::shared_ptr<TScriptContext> context, TOutputTarget& target)
        : Run(run), Config(config), Log(log), Engine(engine), Context(std::move(context)), Target(target)
    {
    }

    bool Execute(const TScriptConfigScript& script, const QList<TExecution>& executions)
    {
        const QString localFile = LocalFilePath(script.File, {});
        QString text;
        // A file that exists but cannot be read gets the same message as a missing one.
        if (!QFileInfo(localFile).isFile() || !ReadScriptLines(localFile, text)) {
            Log.Write(script.File, LangText1(FileNotFoundText, script.File));
            return false;
        }
        // From the second script on, the shared context still holds the previous script's folder,
        // so this is set before compiling.
        Context->ScriptFolder = ExtractFilePath(localFile);
        QStringList messages;
        std::unique_ptr<TProgramRun> program;
        try {
            program = CompileScript({Run.Workspace, Context->WorkspacePath, nullptr}, PlainScriptText(text), &messages,
                                    Engine, Context);
        } catch (const std::exception& error) {
            // An exception becomes a message like a compile error, and program stays null, so the
            // test below covers both.
            messages.append(QString::fromStdString(error.what()));
        }
        // Any message rejects the script, even when a program came back with it.
        if (!program || !messages.isEmpty()) {
            Log.Write(script.File, messages);
            return false;
        }
        SetConfigurationProgramInfo(*program, Run, Config, localFile);
        bool clean = true;
        // ExecuteOnce stands left of the &&, so each planned execution runs even after one has
        // failed; the other way round, the first failure would skip the rest.
        for (const TExecution& execution : executions)
            clean = ExecuteOnce(*program, script, execution) && clean;
        return clean;
    }

private:
    // Resets the variables, the messages and the result before executing. A failed execution
    // returns before the output step, so an output file from earlier stays as it is.
    bool ExecuteOnce(TProgramRun& program, const TScriptConfigScript& script, const TExecution& execution)
    {
        SetExecutionVariables(*Context, Run, execution);
        Target.Follow(execution);
        program.Msgs().Clear();
        EmptyResult(program);
        QStringList messages;
        QString result;
        if (!ExecuteScriptProgram(program, &messages, false, Run.TimeoutSeconds, result)) {
            Log.Write(script.File, messages);
            return false;
        }
        // Without an output name the result text is dropped and the execution counts as
        // successful.
        if (script.OutputName.isEmpty())
            return true;
        QString problem;
        const QString path = OutputFilePath(script, Run.End, Target, problem);
        if (path.isEmpty()) {
            Log.Write(script.File, QStringLiteral("Output file not written: %1").arg(problem));
            // One arg call fills all three places at once, so a "%1" inside a file name is not
            // taken for a place to fill, as it could be with chained calls.
            LogProgramLine(QStringLiteral("Script configuration %1: output file of %2 not written: %3")
                               .arg(Config.Index, script.File, problem));
            return false;
        }
        if (const QString error = WriteOutputFile(path, result); !error.isEmpty()) {
            Log.Write(script.File, QStringLiteral("Output file %1 not written: %2").arg(path, error));
            LogProgramLine(QStringLiteral("Script configuration %1: output file %2 not written: %3")
                               .arg(Config.Index, path, error));
            return false;
        }
        return true;
    }

    const TScriptConfigRun& Run;
    const TScriptConfiguration& Config;
    TConfigLog& Log;
    TScriptEngine& Engine;
    std::shared_ptr<TScriptContext> Context;
    TOutputTarget& Target;
};

}  // namespace

// With an end on 9 March at 07:05 and station 12, "#M#D_#H_#N.txt" gives "0309_0705_12.txt". #H
// stands for hour and minute together, and the placeholders must be written in upper case.
QString ExpandOutputFileName(const QString& text, TDateTime end, const QString& station, const QString& sensor)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(end, year, month, day, hour, minute, second, msec);
    auto digits = [](int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); };
    QString result = text;
    result.replace(QLatin1String("#Y"), digits(year, 4));
    result.replace(QLatin1String("#M"), digits(month, 2));
    result.replace(QLatin1String("#D"), digits(day, 2));
    result.replace(QLatin1String("#H"), digits(hour, 2) + digits(minute, 2));
    result.replace(QLatin1String("#N"), station);
    result.replace(QLatin1String("#S"), sensor);
    return result;
}

// The job's index is used when there is one, otherwise the configuration's, so job 5 and
// configuration 5 share a name. The width of 3 is a minimum: 7 gives ScriptLog007.txt, 1234 gives
// ScriptLog1234.txt.
QString ScriptConfigLogPath(int jobIndex, int configIndex)
{
    const int index = jobIndex >= 0 ? jobIndex : configIndex;
    return QDir(ProgramDataDir).filePath(QStringLiteral("ScriptLog%1.txt").arg(index, 3, 10, QLatin1Char('0')));
}

bool RunScriptConfiguration(const TScriptConfigRun& run)
{
    QString failure;
    return RunScriptConfiguration(run, failure);
}

// On return, failure names the table that could not be opened or, if there was none, holds the
// first message written to the log.
bool RunScriptConfiguration(const TScriptConfigRun& run, QString& failure)
{
    failure.clear();
    TScriptConfiguration config;
    QString failedTable;
    switch (ReadScriptConfiguration(run.Workspace, run.ConfigIndex, config, run.JobIndex < 0, failedTable)) {
    // A missing configuration counts as success with an empty failure, as there is nothing to run.
    case TScriptConfigRead::Missing: return true;
    case TScriptConfigRead::Failed:
        LogProgramLine(QStringLiteral("Script configuration %1 of workspace %2: table %3 cannot be opened")
                           .arg(ScriptConfigIndexText(run.ConfigIndex))
                           .arg(run.Workspace)
                           .arg(failedTable));
        failure = LangText1(TableNotAccessibleText, WorkspaceFolder(run.Workspace) + failedTable);
        return false;
    case TScriptConfigRead::Read: break;
    }
    TConfigLog log(run);
    const std::unique_ptr<TScriptEngine> engine = CreateScriptEngine();
    const QString workspacePath = WorkspaceFolder(run.Workspace);
    auto context = std::make_shared<TScriptContext>(run.Workspace, workspacePath, nullptr, QString());
    context->Unattended = run.JobIndex >= 0;
    TOutputTarget target;
    bool clean = true;
    bool tablesOpened = true;
    for (int position = 1; position <= config.Scripts.size(); ++position) {
        QList<TExecution> executions;
        // Planned anew for each script, because the corresponding-sensor mode depends on the
        // position. The workspace modes read their table again each time.
        if (!PlanExecutions(run, config, position, executions)) {
            LogProgramLine(QStringLiteral("Script configuration %1 of workspace %2: the workspace's stations or "
                                          "sensors cannot be read")
                               .arg(config.Index)
                               .arg(run.Workspace));
            // As failure is now set, the log's first message does not replace it after the loop.
            failure = LangText1(TableNotAccessibleText, WorkspaceFolder(run.Workspace) +
                                                            (config.Mode == scmEveryWorkspaceSensor
                                                                 ? QStringLiteral("QUICKCFG3")
                                                                 : QStringLiteral("MS_DATEI")));
            tablesOpened = false;
            break;
        }
        // Relies on the modes running from scmAllSensorsOnce to scmWithoutParameters. Without this
        // skip a script of an unknown mode would still be compiled, and its compile errors would
        // count as a failure.
        if (config.Mode < scmAllSensorsOnce || config.Mode > scmWithoutParameters)
            continue;
        TConfigScriptRun scriptRun(run, config, log, *engine, context, target);
        // Execute is called first, so a script runs even when an earlier one failed.
        clean = scriptRun.Execute(config.Scripts[position - 1], executions) && clean;
    }
    // Shown once after the loop, also when an unreadable table ended it early, so the messages of
    // the scripts that did run are not lost.
    if (run.JobIndex < 0)
        log.ShowCollected();
    if (failure.isEmpty())
        failure = log.FirstFailure;
    return tablesOpened && clean;
}
