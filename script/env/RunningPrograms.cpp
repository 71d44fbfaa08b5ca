/*
 * Lists the running scripts and lets a caller pause, stop or query one of them by serial number.
 * The functions hand out copies and serials rather than program pointers, since a program may be
 * gone by the next call. Each call looks its program up afresh through ForEachRunningScript, and
 * work on a TProgramRun is done inside that callback. An unknown serial is an ordinary outcome,
 * answered with false or an empty optional.
 */
#include "script/env/RunningPrograms.h"

#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptContext.h"

#include <functional>
#include <unordered_map>

namespace {

// Runs act on the program with that serial under the list's lock; false when there is none.
bool WithProgram(std::uint64_t serial, const std::function<void(TProgramRun&)>& act)
{
    // Also keeps act from running twice, as the loop goes on through the remaining programs after
    // a match.
    bool found = false;
    TProgramRun::ForEachRunningScript([&](TProgramRun& run) {
        if (!found && run.Serial == serial) {
            found = true;
            act(run);
        }
    });
    return found;
}

} // namespace

// Puts the detail in brackets after the kind: "Plugin" with "Graph" gives "Plugin [Graph]", and
// "ExecScript" called by "Main" gives "ExecScript [Main]". Without a caller name it stays
// "ExecScript".
QString RunKindText(const QString& kind, const QString& kindInfo, const QString& callerName)
{
    if (kind == QLatin1String("Plugin")) {
        return kind + QStringLiteral(" [") + kindInfo + QLatin1Char(']');
    }
    if (kind == QLatin1String("ExecScript") && !callerName.isEmpty()) {
        return kind + QStringLiteral(" [") + callerName + QLatin1Char(']');
    }
    return kind;
}

std::vector<TRunningProgramRow> RunningProgramRows()
{
    // The pointers serve as keys for matching callers once the lock is gone and must not be
    // dereferenced.
    struct TListed {
        const TProgramRun* Run;
        const TProgramRun* Parent;
        QString KindInfo;
        TRunningProgramRow Row;
    };
    std::vector<TListed> listed;
    // One pass under the lock: a caller is only known by its copy here, never read later.
    TProgramRun::ForEachRunningScript([&](TProgramRun& run) {
        TRunningProgramRow row;
        row.Serial = run.Serial;
        row.Name = run.ProgramName;
        row.Folder = run.ProgramFile;
        row.Kind = run.ProgramKind;
        row.State = run.StateText();
        row.Start = run.StartTime;
        listed.push_back({&run, run.ParentProgram, run.ProgramKindInfo, std::move(row)});
    });
    // Points into listed, which must not grow or be reordered from here on.
    std::unordered_map<const TProgramRun*, const TRunningProgramRow*> byRun;
    for (const TListed& entry : listed) {
        byRun.emplace(entry.Run, &entry.Row);
    }
    std::vector<TRunningProgramRow> rows;
    for (const TListed& entry : listed) {
        TRunningProgramRow row = entry.Row;
        // A caller that is no longer in the list counts as none, and the row gets parent serial 0.
        const auto parent = entry.Parent != nullptr ? byRun.find(entry.Parent) : byRun.end();
        const bool hasParent = parent != byRun.end();
        row.ParentSerial = hasParent ? parent->second->Serial : 0;
        row.Kind = RunKindText(row.Kind, entry.KindInfo, hasParent ? parent->second->Name : QString());
        // Changes just this copy, so a nameless caller still reads as an empty name above and adds
        // no brackets to its callee's kind.
        if (row.Name.isEmpty()) {
            row.Name = QStringLiteral("---");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<bool> RunningProgramPaused(std::uint64_t serial)
{
    std::optional<bool> paused;
    WithProgram(serial, [&](TProgramRun& run) { paused = run.IsPaused(); });
    return paused;
}

bool StopRunningProgram(std::uint64_t serial)
{
    // Holds the context beyond the lock, so that it still exists when its windows are closed even
    // if the program ends in between.
    std::shared_ptr<TScriptContext> context;
    const bool found = WithProgram(serial, [&](TProgramRun& run) {
        run.Stop();
        if (TScriptContext* own = TScriptContext::Of(run)) {
            context = own->weak_from_this().lock();
        }
    });
    // Its windows go with it; they look at the list themselves as they close, so after the lock.
    if (context) {
        context->Windows.CloseAll();
    }
    return found;
}

bool SetRunningProgramPaused(std::uint64_t serial, bool paused)
{
    return WithProgram(serial, [paused](TProgramRun& run) { run.SetPaused(paused); });
}

std::optional<QStringList> RunningProgramErrors(std::uint64_t serial)
{
    // Stays empty when the serial is unknown; an empty list means that the program still runs or
    // ended without errors.
    std::optional<QStringList> errors;
    WithProgram(serial, [&](TProgramRun& run) {
        // While it runs, its own thread writes the list; the errors are read once it is over.
        if (run.IsRunning()) {
            errors = QStringList();
            return;
        }
        const TMsgs& msgs = run.Msgs();
        QStringList texts;
        // One error of any sort brings in the whole message list, not just the entries that are
        // errors.
        if (msgs.HasErrors() || msgs.HasSyntaxErrors() || msgs.HasRuntimeErrors()) {
            for (int i = 0; i < msgs.Count(); ++i) {
                texts.append(msgs.GetMsg(i)->AsText());
            }
        }
        errors = texts;
    });
    return errors;
}
