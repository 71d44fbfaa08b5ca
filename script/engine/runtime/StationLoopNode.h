#pragma once

#include "script/engine/runtime/RunNodes.h"

class TRunDataNode;

enum class TStationLoopKind : std::uint8_t { Sensors, Stations, Regions };

// FORSENSORS, FORSTATIONS and FORREGIONS: the body runs once per line of the station database's
// sorted "number=name" list of the run's workspace, with the number (and the name) as texts in
// the loop variables. A list that cannot be read runs the body no time, without a message.
class TStationLoopNode : public TRunNode {
public:
    TStationLoopNode(const TScriptPos& pos, TStationLoopKind kind, TRunNodePtr of,
                     std::unique_ptr<TRunDataNode> var, std::unique_ptr<TRunDataNode> nameVar,
                     TRunNodePtr body);
    ~TStationLoopNode() override;
    TFlow Exec(TProgramRun& run) override;

private:
    QStringList ReadList(TProgramRun& run);

    TStationLoopKind Kind;
    TRunNodePtr Of; // the station, or the area (optional)
    std::unique_ptr<TRunDataNode> Var;
    std::unique_ptr<TRunDataNode> NameVar;
    TRunNodePtr Body;
};
