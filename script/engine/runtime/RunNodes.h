#pragma once

#include "script/engine/base/ScriptPos.h"
#include "script/engine/base/Variant.h"

#include <memory>
#include <vector>

class TProgramRun;
class TExpr;

// How a statement ended: normally, or by break, continue or exit travelling to the loop or call
// that takes it. Returned instead of thrown, so loops with break stay cheap.
enum class TFlow : std::uint8_t { Normal, Break, Continue, Exit };

// The runtime form of one expression node. The lowering turns the compiler's checked tree into
// these once per routine, so evaluation dispatches on one virtual call per node and never looks
// at types or symbols again.
class TRunNode {
public:
    explicit TRunNode(const TScriptPos& pos) : Pos(pos) {}
    virtual ~TRunNode() = default;
    TRunNode(const TRunNode&) = delete;
    TRunNode& operator=(const TRunNode&) = delete;

    virtual TVariant Eval(TProgramRun& run);
    // The value as a condition; comparisons answer without making a value.
    virtual bool IsTrue(TProgramRun& run) { return Eval(run).ToBool(); }
    // Runs the node as a statement.
    virtual TFlow Exec(TProgramRun& run)
    {
        Eval(run);
        return TFlow::Normal;
    }
    TScriptPos Pos;
    // The compiler's node this one was made from, for the debugger; none for host calls.
    TExpr* Source = nullptr;
};

using TRunNodePtr = std::unique_ptr<TRunNode>;
using TRunNodeList = std::vector<TRunNodePtr>;

// Where a data node's value lives: the stack or an object's data, from a first slot on.
struct TSlotRef {
    TData* Data;
    int Addr;
    TVariant& Slot(int i = 0) const { return (*Data)[static_cast<size_t>(Addr + i)]; }
};

// A node that denotes data: its value can be read and, when writable, assigned.
class TRunDataNode : public TRunNode {
public:
    using TRunNode::TRunNode;
    virtual TSlotRef Ref(TProgramRun& run) = 0;
    TVariant Eval(TProgramRun& run) override { return Ref(run).Slot(); }
    virtual void Assign(TProgramRun& run, TVariant value) { Ref(run).Slot() = std::move(value); }
    // Whether Ref gives a stack address that a var parameter may hold.
    virtual bool IsStackData() const { return true; }
};
