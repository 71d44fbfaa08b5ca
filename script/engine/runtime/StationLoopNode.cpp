/*
 * Runs a loop body once for each line of a sensor, station or area list. Exec fetches the whole
 * list through ReadList before the first round, then for each line fills the loop variables, calls
 * the step hook and runs the body.
 */
#include "script/engine/runtime/StationLoopNode.h"

#include "core/stations/StationLists.h"
#include "script/engine/runtime/ProgramRun.h"

namespace {

constexpr int StationDigits = 10;
constexpr int MaxNameLength = 100;

} // namespace

TStationLoopNode::TStationLoopNode(const TScriptPos& pos, TStationLoopKind kind, TRunNodePtr of,
                                   std::unique_ptr<TRunDataNode> var, std::unique_ptr<TRunDataNode> nameVar,
                                   TRunNodePtr body)
    : TRunNode(pos), Kind(kind), Of(std::move(of)), Var(std::move(var)), NameVar(std::move(nameVar)),
      Body(std::move(body))
{
}

TStationLoopNode::~TStationLoopNode() = default;

QStringList TStationLoopNode::ReadList(TProgramRun& run)
{
    QStringList list;
    bool found = false;
    switch (Kind) {
    // This kind needs Of, which is evaluated untested; for Stations it may be empty. A number
    // longer than ten characters is not cut.
    case TStationLoopKind::Sensors: {
        // Station numbers are ten-digit keys: 4711 means 0000004711.
        const QString station = Of->Eval(run).ToString().rightJustified(StationDigits, QLatin1Char('0'));
        found = ListStationSensors(run.WorkspacePath, station, list, 0);
        break;
    }
    case TStationLoopKind::Stations:
        found = ListStations(run.WorkspacePath, list, run.WorkspaceNumber,
                             Of ? Of->Eval(run).ToString() : QString());
        break;
    case TStationLoopKind::Regions:
        found = ListAreas(run.WorkspacePath, list, run.WorkspaceNumber);
        break;
    }
    return found ? list : QStringList();
}

TFlow TStationLoopNode::Exec(TProgramRun& run)
{
    const QStringList list = ReadList(run);
    for (const QString& line : list) {
        // "0000004711=Mill" splits at 10 into "0000004711" and "Mill". Without a "=" the index is
        // -1, and both variables get the whole line, the name cut to 100 characters.
        const qsizetype split = line.indexOf(QLatin1Char('='));
        Var->Assign(run, line.left(split));
        if (NameVar) {
            NameVar->Assign(run, line.mid(split + 1).left(MaxNameLength));
        }
        run.CheckStep(*this);
        const TFlow flow = Body ? Body->Exec(run) : TFlow::Normal;
        // Break ends this loop only and is not passed on, while Exit must reach the caller;
        // Continue simply goes on to the next line.
        if (flow == TFlow::Break) {
            break;
        }
        if (flow == TFlow::Exit) {
            return flow;
        }
    }
    return TFlow::Normal;
}
