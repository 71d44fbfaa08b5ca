/*
 * Executes the statements of a lowered script. Control flow travels as the returned TFlow: a block
 * stops at the first flow that is not Normal, and loops take Break and Continue but pass Exit on.
 * Script exceptions and errors travel as C++ exceptions through the try nodes, which share
 * HandledException and StopSuspended with the rest of the run. Evaluating an expression may grow
 * the stack, so slots are looked up after it and not kept across it.
 */
#include "script/engine/runtime/StatementNodes.h"

#include "script/engine/base/FloatFaults.h"
#include "script/engine/base/ScriptErrors.h"
#include "script/engine/base/VariantOps.h"
#include "script/engine/runtime/DataNodes.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/ClassSymbols.h"

namespace {

const char* const UserException = "User defined exception!";

// Runs a loop body: whether the loop ends, and the flow it passes on (exit) if so.
bool EndsLoop(TFlow flow, TFlow& passOn)
{
    if (flow == TFlow::Break) {
        passOn = TFlow::Normal;
        return true;
    }
    if (flow == TFlow::Exit) {
        passOn = TFlow::Exit;
        return true;
    }
    // Normal and Continue alike: the blocks inside have already skipped the rest of the body, so
    // the loop just goes on to its next round.
    return false;
}

} // namespace

TFlow TStepNode::Exec(TProgramRun& run)
{
    run.CheckStep(*this);
    return Flow;
}

TFlow TBlockNode::Exec(TProgramRun& run)
{
    for (const TRunNodePtr& statement : Statements) {
        const TFlow flow = statement->Exec(run);
        if (flow != TFlow::Normal) {
            return flow;
        }
    }
    return TFlow::Normal;
}

TAssignNode::TAssignNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> target, TRunNodePtr value,
                         int size)
    : TRunNode(pos), Target(std::move(target)), Value(std::move(value)), Size(size)
{
    // Only a view into Target, which keeps the ownership. Null, for other targets or several
    // slots, sends Exec down the general paths.
    LocalTarget = Size <= 1 ? dynamic_cast<const TLocalNode*>(Target.get()) : nullptr;
}

TAssignNode::~TAssignNode() = default;

TFlow TAssignNode::Exec(TProgramRun& run)
{
    run.CheckStep(*this);
    if (LocalTarget != nullptr) {
        // The slot is found after the value: evaluating it may grow the stack.
        TVariant value = Value->Eval(run);
        LocalTarget->Slot(run.Stack()) = std::move(value);
        return TFlow::Normal;
    }
    if (Size <= 1) {
        Target->Assign(run, Value->Eval(run));
        return TFlow::Normal;
    }
    // Copied through a buffer: the source may overlap the target or move when the stack grows.
    auto* source = static_cast<TRunDataNode*>(Value.get());
    // A value of several slots must be a data node, since the cast above is unchecked.
    const TSlotRef from = source->Ref(run);
    // Moving slots 10 to 12 directly to 11 to 13, front to back, would overwrite slot 11 before it
    // was read.
    TData values(from.Data->begin() + from.Addr, from.Data->begin() + from.Addr + Size);
    const TSlotRef to = Target->Ref(run);
    std::move(values.begin(), values.end(), to.Data->begin() + to.Addr);
    return TFlow::Normal;
}

TIncrNode::TIncrNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> target, TRunNodePtr value)
    : TRunNode(pos), Target(std::move(target)), Value(std::move(value))
{
    ConstValue = ConstantOf(Value.get());
}

TIncrNode::~TIncrNode() = default;

namespace {

// Appending in place keeps string building linear. Kept out of the increment's own code, whose
// number paths are the hot ones.
Q_NEVER_INLINE void AppendText(const TStack& stack, TVariant& slot, const TVariant& value)
{
    // The combined length is checked before the slot is changed.
    stack.CheckTextLength(slot.TextLength() + value.TextLength());
    QString text = slot.ToString();
    // Emptying the slot gives up its hold on the text, so the append below need not copy it for
    // the slot's sake. The value is the caller's own copy and survives this even when a text is
    // added to itself.
    slot = TVariant();
    text += value.ToString();
    slot = TVariant(text);
}

} // namespace

TFlow TIncrNode::Exec(TProgramRun& run)
{
    const TVariant value = ConstValue != nullptr ? *ConstValue : Value->Eval(run);
    // Taken after the value, whose evaluation may move the stack and leave an earlier reference
    // dangling.
    TVariant& slot = Target->Ref(run).Slot();
    if (slot.Kind() == TVarKind::Float && value.Kind() == TVarKind::Float) {
        slot.SetFloat(CheckedFloat(slot.ToFloat() + value.ToFloat()));
    } else if (slot.Kind() == TVarKind::String && value.Kind() == TVarKind::String) {
        AppendText(run.Stack(), slot, value);
    } else {
        // Mixed kinds and all others end here, and the result replaces the slot's value together
        // with its kind.
        slot = VarAdd(slot, value);
    }
    return TFlow::Normal;
}

TFlow TIfNode::Exec(TProgramRun& run)
{
    run.CheckStep(*this);
    if (Cond->IsTrue(run)) {
        return Then ? Then->Exec(run) : TFlow::Normal;
    }
    return Else ? Else->Exec(run) : TFlow::Normal;
}

TFlow TCaseNode::Exec(TProgramRun& run)
{
    run.CheckStep(*this);
    // Evaluated once, while the items' bounds are evaluated in order and only until one matches.
    const TVariant value = Value->Eval(run);
    for (const TItem& item : Items) {
        bool matches = false;
        if (!item.To) {
            matches = VarCompare(value, item.From->Eval(run), TRelOp::Equal);
        } else {
            // Both bounds belong to the range: for 3..5 the value 5 matches and 6 fails at the
            // upper bound, which is not evaluated when the lower one fails.
            matches = VarCompare(value, item.From->Eval(run), TRelOp::GreaterEqual) &&
                      VarCompare(value, item.To->Eval(run), TRelOp::LessEqual);
        }
        if (matches) {
            // Items hold an index, so several of them can lead to one statement. A match with an
            // empty statement still keeps Else from running.
            return Statements[item.Statement] ? Statements[item.Statement]->Exec(run) : TFlow::Normal;
        }
    }
    return Else ? Else->Exec(run) : TFlow::Normal;
}

TForNode::TForNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> var, TRunNodePtr from, TRunNodePtr to,
                   TRunNodePtr body, bool isUpward)
    : TRunNode(pos), Var(std::move(var)), From(std::move(from)), To(std::move(to)), Body(std::move(body)),
      IsUpward(isUpward)
{
}

TForNode::~TForNode() = default;

TFlow TForNode::Exec(TProgramRun& run)
{
    // Both bounds are read once, before the variable is assigned, so the body cannot move them. An
    // empty range leaves the variable untouched.
    const TVariant start = From->Eval(run);
    const TVariant end = To->Eval(run);
    if (!VarCompare(start, end, IsUpward ? TRelOp::LessEqual : TRelOp::GreaterEqual)) {
        return TFlow::Normal;
    }
    // 64 bits, so a loop up to the largest Integer ends instead of wrapping around.
    std::int64_t i = start.ToInt();
    const std::int64_t last = end.ToInt();
    const std::int64_t step = IsUpward ? 1 : -1;
    Var->Assign(run, static_cast<std::int32_t>(i));
    TFlow passOn = TFlow::Normal;
    // The count runs on i, not on the script's variable, so assigning to that variable in the body
    // does not change the number of rounds.
    while (IsUpward ? i <= last : i >= last) {
        run.CheckStep(*this);
        if (Body && EndsLoop(Body->Exec(run), passOn)) {
            return passOn;
        }
        i += step;
        // The step past the end is stored too: after 1 to 3 the variable holds 4. After a loop up
        // to 2147483647 the next value does not fit, so it is not stored.
        if (i >= INT32_MIN && i <= INT32_MAX) {
            // In place; the slot is looked up again since the body may have grown the stack.
            Var->Ref(run).Slot().SetInt(static_cast<std::int32_t>(i));
        }
    }
    return TFlow::Normal;
}

TFlow TLoopNode::Exec(TProgramRun& run)
{
    TFlow passOn = TFlow::Normal;
    for (;;) {
        if (!IsRepeat && !Cond->IsTrue(run)) {
            return TFlow::Normal;
        }
        // Checked in each round, so even a loop with an empty body can be stopped or paused.
        run.CheckStep(*this);
        if (Body && EndsLoop(Body->Exec(run), passOn)) {
            return passOn;
        }
        if (IsRepeat && Cond->IsTrue(run)) {
            return TFlow::Normal;
        }
    }
}

TFlow TTryExceptNode::Exec(TProgramRun& run)
{
    std::int32_t objectId = 0;
    try {
        return Try->Exec(run);
    } catch (const EScriptException& exception) {
        objectId = exception.ObjectId;
    } catch (const EScriptError&) {
        // Stops and reported run-time errors always end the run.
        throw;
    } catch (const std::exception& error) {
        run.Msgs().RaiseRuntimeError(Pos, QString::fromStdString(error.what()));
    }
    // Outside the catch clauses, so only the id reaches the handler's script code, not the C++
    // exception.
    return Handle(run, objectId);
}

TFlow TTryExceptNode::Handle(TProgramRun& run, std::int32_t objectId)
{
    const std::int32_t outer = run.HandledException;
    // The destructor below puts the outer id back even when a handler throws: if 7 is handled
    // inside the handler of 4, a later bare raise there passes on 4 again.
    run.HandledException = objectId;
    struct TRestore {
        TProgramRun& Run;
        std::int32_t Outer;
        ~TRestore() { Run.HandledException = Outer; }
    } restore{run, outer};

    TScriptObj* obj = run.FindScriptObj(objectId);
    for (const THandler& handler : Handlers) {
        // The first handler that accepts the class wins, so their order matters; an id without an
        // object matches none.
        if (obj != nullptr && handler.Class->IsCompatible(obj->ClassSym)) {
            TStack& stack = run.Stack();
            stack.Data[static_cast<size_t>(stack.BasePointer + handler.VarAddr)] = objectId;
            return handler.Block ? handler.Block->Exec(run) : TFlow::Normal;
        }
    }
    TRunNode* block = Handlers.empty() ? Except.get() : Else.get();
    const TFlow flow = block != nullptr ? block->Exec(run) : TFlow::Normal;
    // Skipped when the block throws, so an object passed on by a bare raise still exists for the
    // next handler.
    run.FreeScriptObj(objectId);
    return flow;
}

TFlow TTryFinallyNode::Exec(TProgramRun& run)
{
    TFlow flow = TFlow::Normal;
    try {
        flow = Try->Exec(run);
    } catch (...) {
        // Raised before the finally block runs, because the exception may come from a stop, which
        // would otherwise end the block at its first step check. A counter, so that nested finally
        // blocks add up.
        ++run.StopSuspended;
        struct TResume {
            TProgramRun& Run;
            ~TResume() { --Run.StopSuspended; }
        } resume{run};
        Finally->Exec(run);
        // The finally block's own flow is dropped here, so a break or exit in it does not swallow
        // the exception.
        throw;
    }
    // Outside the try, so an exception from the finally block does not run it a second time.
    const TFlow finallyFlow = Finally->Exec(run);
    // A flow of the finally block wins: exit in the try part and break here give Break, while a
    // normal end keeps Exit.
    return finallyFlow != TFlow::Normal ? finallyFlow : flow;
}

TFlow TRaiseNode::Exec(TProgramRun& run)
{
    run.CheckStep(*this);
    // A bare raise throws the id that Handle stored; 0 means that no exception is being handled.
    const std::int32_t id = Object ? Object->Eval(run).ToInt() : run.HandledException;
    if (!Object && id == 0) {
        run.Msgs().RaiseRuntimeError(Pos, QStringLiteral("raise without an exception to pass on"));
    }
    throw EScriptException(UserException, id, Pos);
}
