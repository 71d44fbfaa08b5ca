/*
 * Finds the storage behind variables, array elements and object fields while a script runs. Ref
 * gives a container and an index, worked out anew at each use, because the frame base changes from
 * call to call. Eval and Assign of a local go straight to its slot.
 */
#include "script/engine/runtime/DataNodes.h"

#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/ClassSymbols.h"

TVariant TRunNode::Eval(TProgramRun& run)
{
    Exec(run);
    return {};
}

// A null node gives null. The pointer refers into the node and lives no longer than it.
const TVariant* ConstantOf(const TRunNode* node)
{
    const auto* constant = dynamic_cast<const TConstNode*>(node);
    return constant != nullptr ? &constant->Value() : nullptr;
}

TSlotRef TLocalNode::Ref(TProgramRun& run)
{
    TStack& stack = run.Stack();
    return {&stack.Data, stack.BasePointer + Offset};
}

TVariant TLocalNode::Eval(TProgramRun& run)
{
    return Slot(run.Stack());
}

void TLocalNode::Assign(TProgramRun& run, TVariant value)
{
    Slot(run.Stack()) = std::move(value);
}

TSlotRef TLevelNode::Ref(TProgramRun& run)
{
    TStack& stack = run.Stack();
    return {&stack.Data, stack.LevelBase(Level) + Offset};
}

TSlotRef TVarParamNode::Ref(TProgramRun& run)
{
    TStack& stack = run.Stack();
    // A negative Level means the current frame. The parameter's slot holds a stack index, put
    // there by the call.
    const int base = Level < 0 ? stack.BasePointer : stack.LevelBase(Level);
    return {&stack.Data, stack.ReferencedSlot(base + ParamAddr, Offset)};
}

TSlotRef TArrayNode::Ref(TProgramRun& run)
{
    int addr = Offset;
    for (size_t i = 0; i < Indices.size(); ++i) {
        const TIndex& index = Indices[i];
        const int value = index.Node->Eval(run).ToInt();
        if (value > index.High) {
            run.Msgs().RaiseRuntimeError(index.Node->Pos,
                                         QStringLiteral("Upper bound exceeded! Index %1").arg(i));
        }
        if (value < index.Low) {
            run.Msgs().RaiseRuntimeError(index.Node->Pos,
                                         QStringLiteral("Lower bound exceeded! Index %1").arg(i));
        }
        // With Low 1 and ElementSize 3, index 4 adds 9 slots.
        addr += (value - index.Low) * index.ElementSize;
    }
    // The base is addressed last: evaluating an index may grow the stack.
    TSlotRef base = Base->Ref(run);
    base.Addr += addr;
    return base;
}

TSlotRef TFieldNode::Ref(TProgramRun& run)
{
    TScriptObj* obj = nullptr;
    try {
        obj = run.FindScriptObj(Object->Eval(run).ToInt());
    } catch (const EVariantError&) {
        obj = nullptr;
    }
    if (obj == nullptr) {
        run.Msgs().RaiseRuntimeError(Pos, QStringLiteral("Invalid object reference"));
    }
    return {&obj->Data, Offset};
}
