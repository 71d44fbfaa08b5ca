/*
 * Carries out calls in a running script: builds the callee's frame on the run's stack, evaluates
 * the arguments into it, runs the routine and takes the result before the frame is popped. Eval
 * chooses the way in: EvalWithSelf first settles Self and the target, Invoke handles all ways of
 * passing arguments, and InvokeRoutine is the short path once Invoke has stored the lowered code.
 * Both leave it to RunFrame to switch the frame base, run the code and turn host errors into
 * script exceptions. From the bottom up, a call's slots are field copies, omitted var parameters,
 * the frame's parameters, then locals.
 */
#include "script/engine/runtime/CallNode.h"

#include "script/engine/base/ScriptErrors.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/Expr.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

const QString BreakOutside = QStringLiteral("break without for/while/repeat or case");
const QString ContinueOutside = QStringLiteral("continue without for/while/repeat or case");

TProcedure* ProcedureOf(const TFuncSymbol* func)
{
    return func->Executable != nullptr ? func->Executable->AsProcedure() : nullptr;
}

TInternalFunction* InternalOf(const TFuncSymbol* func)
{
    return func->Executable != nullptr ? func->Executable->AsInternal() : nullptr;
}

// The system classes' constructors have no code of their own: they fill the fields named by
// their parameters (Exception.Create(Msg), EHostException.Create(Cls, Msg)).
void RunSystemConstructor(TProgramRun& run, TFuncSymbol* func)
{
    // Reads the frame that RunFrame has entered: BasePointer plus a symbol's StackAddr is the slot
    // Invoke filled. Without a Self symbol there is no object to fill, and the call does nothing.
    auto* method = dynamic_cast<TMethodSymbol*>(func);
    if (method == nullptr || method->SelfSym == nullptr) {
        return;
    }
    TStack& stack = run.Stack();
    TScriptObj* obj =
        run.FindScriptObj(stack.Data[size_t(stack.BasePointer + method->SelfSym->StackAddr)].ToInt());
    if (obj == nullptr) {
        return;
    }
    static const std::pair<const char*, const char*> fields[] = {{"Msg", "Message"},
                                                                 {"Cls", "ExceptionClass"}};
    for (const auto& [paramName, fieldName] : fields) {
        auto* param = dynamic_cast<TParamSymbol*>(func->Params.FindLocal(QString::fromLatin1(paramName)));
        auto* field =
            dynamic_cast<TFieldSymbol*>(obj->ClassSym->Members.FindSymbol(QString::fromLatin1(fieldName)));
        // A pair counts only when the constructor has the parameter and the class has the field.
        // Exception.Create(Msg) has no Cls parameter, so the second pair is skipped for it.
        if (param != nullptr && field != nullptr) {
            obj->Data[size_t(field->Offset)] = stack.Data[size_t(stack.BasePointer + param->StackAddr)];
        }
    }
}

// The host error's own class name (EVariantError, std::runtime_error, ...), which a script
// reads in the ExceptionClass of the EHostException it catches.
QString HostErrorClassName(const std::exception& error)
{
    // typeid on a reference gives the error's dynamic class rather than std::exception.
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter; if it fails, the
    // mangled name is returned instead.
    const char* mangled = typeid(error).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
}

// A text a host function built counts against the data size like one the script built.
void CheckHostResultText(TProgramRun& run, const TFuncSymbol* func)
{
    if (func->Result != nullptr) {
        // The result is read through BasePointer, so this has to happen while the host function's
        // frame is still entered.
        const TStack& stack = run.Stack();
        stack.CheckTextLength(stack.Data[size_t(stack.BasePointer + func->Result->StackAddr)].TextLength());
    }
}

// Runs a script routine's code with its locals pushed, for a routine reached through dispatch.
inline TFlow RunCode(TProgramRun& run, int locals, TRunNode& code)
{
    // A TCallNode that comes here through RunExecutable has pushed no locals itself, so these
    // slots start at the frame base, just where Invoke puts the locals of a routine it runs
    // directly.
    TStack& stack = run.Stack();
    // Most small routines have no locals: no push and no pop.
    if (locals > 0) {
        stack.Push(locals);
    }
    // Popping in a destructor brings the stack back to its earlier height when Exec throws as
    // well.
    struct TPop {
        TStack& Stack;
        int Count;
        ~TPop()
        {
            if (Count > 0) {
                Stack.Pop(Count);
            }
        }
    } pop{stack, locals};
    const TFlow flow = code.Exec(run);
    // Exit ends this routine only and must not unwind the caller too. Break and Continue pass
    // through, and RunFrame reports them as errors.
    return flow == TFlow::Exit ? TFlow::Normal : flow;
}

} // namespace

QString WrongArgumentCountText(size_t given, const TFuncSymbol& func)
{
    // Each arg() call fills the lowest marker left, so the caption goes in last: a percent sign in
    // it cannot be taken for a marker. With 2 given and 3 declared, the text reads "(2 instead of
    // 3)".
    return QStringLiteral("Invalid number of parameters (%1 instead of %2) to call function %3")
        .arg(given)
        .arg(func.ParamCount())
        .arg(func.GetCaption());
}

QString SeveralSlotsParameterText(const TParamSymbol& param, const TFuncSymbol& func)
{
    // The two-argument arg() fills both markers in one pass, so a "%2" inside the parameter's
    // caption stays as it is.
    return QStringLiteral("Use 'Parameter' property to set paramter \"%1\" of Function \"%2\"")
        .arg(param.GetCaption(), func.GetCaption());
}

TFlow RunProcedure(TProgramRun& run, TProcedure* proc, TRunNode& code)
{
    return RunCode(run, proc->AddrGenerator.DataSize(), code);
}

TFlow RunExecutable(TProgramRun& run, TFuncSymbol* func, int argCount, const TScriptPos& pos)
{
    // Host functions first: a script routine called by its name runs its lowered code without this.
    if (auto* internal = InternalOf(func)) {
        TProgramInfo info(run, func, argCount);
        info.SetCallPos(pos);
        // The watch's count is compared before and after the host function, so a call that leaves
        // it unchanged writes no trace.
        const TInternalCallWatch* watch = InternalCallWatch();
        const int before = watch != nullptr ? watch->Count() : 0;
        internal->Execute(info);
        if (watch != nullptr) {
            if (const int after = watch->Count(); after != before) {
                watch->Trace(run, func->Name, before, after, pos.Line);
            }
        }
        CheckHostResultText(run, func);
        return TFlow::Normal;
    }
    if (auto* proc = ProcedureOf(func)) {
        return RunProcedure(run, proc, run.CodeOf(proc));
    }
    // Only a constructor without an Executable counts as a system one. A destructor without one
    // has nothing to run, since EvalWithSelf frees the object after the call.
    if (func->Executable == nullptr && func->Kind == TFuncKind::fkConstructor) {
        RunSystemConstructor(run, func);
        return TFlow::Normal;
    }
    if (func->Executable == nullptr && func->Kind == TFuncKind::fkDestructor) {
        return TFlow::Normal;
    }
    // Within a TCallNode call, RunFrame catches this like other host errors and raises it as a
    // script exception at the call's position.
    throw EVariantError(QStringLiteral("%1 has no implementation").arg(func->Name).toStdString());
}

TCallNode::TCallNode(const TScriptPos& pos, TFuncSymbol* func, TCallKind kind, TRunNodePtr base,
                     TClassSymbol* cls, std::vector<TArgPass> args, bool isInstruction)
    : TRunDataNode(pos), Func(func), Kind(kind), Base(std::move(base)), Class(cls), Args(std::move(args)),
      IsInstruction(isInstruction)
{
    // Looks at the member Args, as the parameter args has been moved from. The counts and flags
    // set here hold for the node's whole life, because the arguments do not change afterwards.
    bool allByValue = true;
    for (const TArgPass& arg : Args) {
        FieldCopyCount += arg.Kind == TPassKind::FieldCopy ? 1 : 0;
        allByValue = allByValue && arg.Kind == TPassKind::Value;
    }
    Layout = LayoutOf(func, Args.size());
    // A plain constructor call is left out because Eval must give an empty value for it, whereas
    // InvokeRoutine returns the routine's result.
    IsRoutineByValue = Kind == TCallKind::Plain && func->Kind != TFuncKind::fkConstructor && allByValue &&
                       Layout.OmittedVarSlots == 0;
}

TCallNode::TFrameLayout TCallNode::LayoutOf(TFuncSymbol* func, size_t argCount)
{
    // Addresses are kept relative to the frame base, so one layout serves calls at any stack
    // depth. argCount must not exceed the routine's parameter count, as each parameter found is
    // used unchecked.
    TFrameLayout layout;
    layout.FrameSize = func->AddrGenerator.DataSize();
    auto* proc = ProcedureOf(func);
    layout.Level = proc != nullptr ? proc->Level() : func->Level();
    if (auto* method = dynamic_cast<TMethodSymbol*>(func); method != nullptr && method->SelfSym != nullptr) {
        layout.HasSelf = true;
        layout.SelfAddr = method->SelfSym->StackAddr;
    }
    for (size_t i = 0; i < argCount; ++i) {
        layout.ParamAddrs.push_back(func->Param(static_cast<int>(i))->StackAddr);
    }
    for (int i = static_cast<int>(argCount); i < func->ParamCount(); ++i) {
        const TParamSymbol* param = func->Param(i);
        if (dynamic_cast<const TVarParamSymbol*>(param) != nullptr) {
            // A type of size 0 still gets one slot, so that the parameter has something to refer
            // to. Two omitted var parameters of sizes 1 and 4 make OmittedVarSlots 5.
            const int size = param->Typ != nullptr ? std::max(param->Typ->Size, 1) : 1;
            layout.OmittedVarAddrs.push_back(param->StackAddr);
            layout.OmittedVarSizes.push_back(size);
            layout.OmittedVarSlots += size;
        }
    }
    if (func->Result != nullptr) {
        layout.ResultAddr = func->Result->StackAddr;
        layout.ResultSize = func->Result->Size;
        if (const auto* base = dynamic_cast<const TBaseSymbol*>(func->Result->Typ)) {
            layout.HasPlainResult = true;
            layout.PlainResultInit = base->DefaultValue;
        }
    }
    return layout;
}

TRunNode* TCallNode::LoweredCode(TProgramRun& run)
{
    // Lowered code belongs to one run, so a node used by another run must fetch it again.
    // Comparing CodeRun rather than Code keeps a null result from being looked up on every call.
    if (CodeRun != &run) {
        // A host function or system method has no lowered code; that is kept as well.
        auto* proc = ProcedureOf(Func);
        Code = proc != nullptr ? &run.CodeOf(proc) : nullptr;
        CodeLocals = proc != nullptr ? proc->AddrGenerator.DataSize() : 0;
        CodeRun = &run;
    }
    return Code;
}

const TCallNode::TFrameLayout& TCallNode::DispatchedLayout(TFuncSymbol* func)
{
    // A node-based map keeps each layout in place while a nested call through this node adds
    // another.
    auto found = DispatchedLayouts.find(func);
    // A dispatched routine has its own addresses and result, so the layout of Func cannot stand in
    // for it. The function alone is key enough, as this node's argument count is fixed.
    if (found == DispatchedLayouts.end()) {
        found = DispatchedLayouts.emplace(func, LayoutOf(func, Args.size())).first;
    }
    return found->second;
}

TSlotRef TCallNode::Ref(TProgramRun& run)
{
    // A record or array result has been copied whole into ResultData by the call.
    TVariant value = Eval(run);
    // TakeResult leaves a result of one slot, or none, out of ResultData, so it is stored here to
    // give the reference a place to point at. The reference holds only until the next call through
    // this node overwrites ResultData.
    if (Func->Result == nullptr || Func->Result->Size <= 1) {
        ResultData.assign(1, std::move(value));
    }
    return {&ResultData, 0};
}

TFuncSymbol* TCallNode::FindVirtual(TProgramRun& run, TClassSymbol* cls) const
{
    // The search starts at the object's own class, and a method that is not virtual but marked
    // IsOverlap is passed over in favour of its parent. If C.Show is such a method and its
    // ParentMeth B.Show is virtual, B.Show runs.
    auto* method = dynamic_cast<TMethodSymbol*>(cls->Members.FindSymbol(Func->Name));
    while (method != nullptr && !method->IsVirtual && method->IsOverlap && method->ParentMeth != nullptr) {
        method = method->ParentMeth;
    }
    if (method == nullptr) {
        run.Msgs().RaiseRuntimeError(Pos, QStringLiteral("Method \"%1\" not found").arg(Func->Name));
    }
    return method;
}

TVariant TCallNode::Eval(TProgramRun& run)
{
    if (IsInstruction) {
        run.CheckStep(*this);
    }
    // The first call in a run fails this test and goes through Invoke, which stores the code;
    // later calls take the short path. A host function has no lowered code and stays with Invoke.
    if (IsRoutineByValue && CodeRun == &run && Code != nullptr) {
        return InvokeRoutine(run);
    }
    if (Kind != TCallKind::Plain) {
        return EvalWithSelf(run);
    }
    // No Self, nothing made or freed: the most common call, kept short.
    if (Func->Kind == TFuncKind::fkConstructor) {
        Invoke(run, Func, nullptr);
        return {};
    }
    return Invoke(run, Func, nullptr);
}

TVariant TCallNode::EvalWithSelf(TProgramRun& run)
{
    TVariant self;
    TFuncSymbol* target = Func;
    switch (Kind) {
    case TCallKind::Plain:
        break;
    case TCallKind::Method:
    case TCallKind::Destructor:
        self = Base->Eval(run);
        break;
    case TCallKind::ClassMethod:
        // Self of a class method is the class name as text, the same form that the VirtualClassRef
        // case reads from its base.
        self = Class->Name;
        break;
    case TCallKind::Constructor:
        self = run.CreateObject(Class);
        // The host object is attached before the constructor runs, so the constructor's code can
        // already use it.
        run.FindScriptObj(self.ToInt())->ExternalObject = ExternalObject;
        break;
    case TCallKind::VirtualMethod:
    case TCallKind::VirtualDestructor:
    case TCallKind::VirtualClassObj: {
        self = Base->Eval(run);
        TScriptObj* obj = run.FindScriptObj(self.ToInt());
        // Dispatch needs the object's class, so a nil reference ends the call here, whereas Free
        // below accepts nil.
        if (obj == nullptr) {
            run.Msgs().RaiseRuntimeError(Pos, QStringLiteral("Invalid object reference"));
        }
        target = FindVirtual(run, obj->ClassSym);
        if (Kind == TCallKind::VirtualClassObj) {
            self = obj->ClassSym->Name;
        }
        break;
    }
    case TCallKind::VirtualClassRef:
    case TCallKind::VirtualConstructor: {
        const QString name = Base->Eval(run).ToString();
        auto* cls = dynamic_cast<TClassSymbol*>(run.Program().Table->FindSymbol(name));
        if (cls == nullptr) {
            run.Msgs().RaiseRuntimeError(Pos, QStringLiteral("Class \"%1\" not found").arg(name));
        }
        target = FindVirtual(run, cls);
        self = Kind == TCallKind::VirtualConstructor ? TVariant(run.CreateObject(cls)) : TVariant(cls->Name);
        break;
    }
    }

    // Free: the object's destructor, then the object goes; nil is left alone.
    if (Func->Executable == nullptr && Func->Name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0 &&
        Kind == TCallKind::Method) {
        TScriptObj* obj = run.FindScriptObj(self.ToInt());
        if (obj != nullptr) {
            // Destroy is looked up from the object's actual class, not from the class the call was
            // written against, so a descendant's destructor is the one that runs.
            auto* destroy =
                dynamic_cast<TFuncSymbol*>(obj->ClassSym->Members.FindSymbol(QStringLiteral("Destroy")));
            if (destroy != nullptr) {
                Invoke(run, destroy, &self);
            }
            run.FreeScriptObj(self.ToInt());
        }
        return {};
    }

    TVariant result = Invoke(run, target, &self);
    // The third test covers a constructor called on an existing object, with Kind Method: that
    // call too yields the object rather than the routine's result.
    const bool isConstructor = Kind == TCallKind::Constructor || Kind == TCallKind::VirtualConstructor ||
                               target->Kind == TFuncKind::fkConstructor;
    if (isConstructor) {
        return self;
    }
    if (Kind == TCallKind::Destructor || Kind == TCallKind::VirtualDestructor) {
        // The object goes only after its destructor has returned, since that code still reaches
        // the fields through Self.
        run.FreeScriptObj(self.ToInt());
    }
    return result;
}

void TCallNode::FillFieldCopies(TProgramRun& run, int copyBase)
{
    // Object fields passed to var parameters are copied into slots below the frame and written
    // back after the call, so the routine changes the field itself.
    TStack& stack = run.Stack();
    int copySlot = copyBase;
    for (TArgPass& arg : Args) {
        if (arg.Kind == TPassKind::FieldCopy) {
            // Evaluated before the slot is indexed, because evaluation may grow the stack and move
            // its data. Slots are given out in the order of Args, which PassDataOrAddress and
            // WriteBackFieldCopies must follow as well.
            TVariant value = arg.Node->Eval(run);
            stack.Data[size_t(copySlot++)] = std::move(value);
        }
    }
}

void TCallNode::ReferOmittedVars(TStack& stack, const TFrameLayout& layout, int top, int firstSlot)
{
    // With firstSlot 11 and sizes 1 and 3, the first parameter refers to slot 11 and the second to
    // slot 12, which takes slots 12 to 14.
    int slot = firstSlot;
    for (size_t i = 0; i < layout.OmittedVarAddrs.size(); ++i) {
        stack.Data[size_t(top + layout.OmittedVarAddrs[i])] = slot;
        slot += layout.OmittedVarSizes[i];
    }
}

void TCallNode::WriteBackFieldCopies(TProgramRun& run, int copyBase)
{
    TStack& stack = run.Stack();
    for (TArgPass& arg : Args) {
        if (arg.Kind == TPassKind::FieldCopy) {
            // Assign takes its value by copy, so the stack may move while the target is being
            // worked out. This is reached only after a normal return: a routine that throws leaves
            // the fields as they were.
            static_cast<TRunDataNode*>(arg.Node.get())->Assign(run, stack.Data[size_t(copyBase++)]);
        }
    }
}

void TCallNode::PassDataOrAddress(TProgramRun& run, const TArgPass& arg, int slot, int& copySlot)
{
    TStack& stack = run.Stack();
    // All kinds but Value need an argument node that is a TRunDataNode, because the casts below
    // are unchecked.
    switch (arg.Kind) {
    case TPassKind::Value:
        break;
    case TPassKind::Data: {
        // Copied straight from its place: the frame is pushed already, so nothing grows the
        // stack after Ref, and the source, made before the frame, lies outside it.
        const TSlotRef from = static_cast<TRunDataNode*>(arg.Node.get())->Ref(run);
        const auto first = from.Data->begin() + from.Addr;
        std::copy(first, first + arg.Size, stack.Data.begin() + slot);
        break;
    }
    case TPassKind::StackAddr:
        // Only the slot index is passed, so the variable must live on the stack. A field lives in
        // its object's own data, where such an index would mean nothing; that is what FieldCopy is
        // for.
        stack.Data[size_t(slot)] = static_cast<TRunDataNode*>(arg.Node.get())->Ref(run).Addr;
        break;
    case TPassKind::FieldCopy:
        stack.Data[size_t(slot)] = copySlot++;
        break;
    }
}

namespace {

// Pops the whole frame, field copies, parameters and locals, however the call ends.
struct TFrameGuard {
    TProgramRun& Run;
    // Stays 0 until a push has succeeded, so a failing push pops nothing. Callers create the guard
    // after EnterCall, which pairs LeaveCall with calls that were really entered.
    int Count = 0;
    ~TFrameGuard()
    {
        Run.Stack().Pop(Count);
        Run.LeaveCall();
    }
};

// Tells the debugger that a call begins and, however it ends, that it ended.
struct TDebugCallScope {
    TProgramRun& Run;
    TExpr* Call;
    TDebugCallScope(TProgramRun& run, TExpr* call) : Run(run), Call(call)
    {
        if (Run.Debugger != nullptr && Call != nullptr) {
            Run.Debugger->EnterFunc(Call->Prog, Call);
        }
    }
    ~TDebugCallScope()
    {
        if (Run.Debugger != nullptr && Call != nullptr) {
            Run.Debugger->LeaveFunc(Call->Prog, Call);
        }
    }
};

} // namespace

Q_ALWAYS_INLINE void TCallNode::InitResult(TStack& stack, const TFuncSymbol* func, const TFrameLayout& layout, int top)
{
    // Set before the code runs, so a function that never assigns its result returns the default of
    // its type.
    if (layout.HasPlainResult) {
        stack.Data[size_t(top + layout.ResultAddr)] = layout.PlainResultInit;
    } else if (func->Result != nullptr && func->Result->Typ != nullptr) {
        func->Result->Typ->InitData(stack.Data, top + func->Result->StackAddr);
    }
}

Q_ALWAYS_INLINE TVariant TCallNode::TakeResult(TStack& stack, const TFrameLayout& layout, int top)
{
    if (layout.ResultAddr == TFrameLayout::NoResult) {
        return {};
    }
    const auto first = stack.Data.begin() + top + layout.ResultAddr;
    // A record or array is copied whole into ResultData, as its slots vanish with the frame; the
    // returned value is just its first slot. In a recursive call the outer call fills ResultData
    // last, so its own result remains.
    if (layout.ResultSize > 1) {
        ResultData.assign(first, first + layout.ResultSize);
        return *first;
    }
    return std::move(*first); // the frame is cleared next
}

Q_ALWAYS_INLINE TFlow TCallNode::RunFrame(TProgramRun& run, TFuncSymbol* func, int level, int locals, TRunNode* code)
{
    TStack& stack = run.Stack();
    TFlow flow = TFlow::Normal;
    try {
        // Restores the caller's frame base and level base before any handler below runs.
        struct TFrameEntry {
            TStack& Stack;
            int Level;
            int Locals;
            int PreviousBase;
            int PreviousLevelBase;
            TFrameEntry(TStack& stack, int level, int locals)
                : Stack(stack), Level(level), Locals(locals), PreviousBase(stack.EnterFrame(locals)),
                  PreviousLevelBase(stack.SetLevelBase(level, stack.BasePointer))
            {
            }
            ~TFrameEntry()
            {
                Stack.LeaveFrame(PreviousBase, Locals);
                Stack.RestoreLevelBase(Level, PreviousLevelBase);
            }
        } entry(stack, level, locals);
        // Code given here already has its locals pushed; without it, RunExecutable finds the
        // implementation and locals is 0.
        if (code != nullptr) {
            flow = code->Exec(run);
            flow = flow == TFlow::Exit ? TFlow::Normal : flow;
        } else {
            flow = RunExecutable(run, func, static_cast<int>(Args.size()), Pos);
        }
    } catch (const EScriptException&) {
        // Errors that are already the script's own pass unchanged; the std::exception handler
        // below would otherwise wrap them a second time.
        throw;
    } catch (const EScriptError&) {
        throw;
    } catch (const std::exception& error) {
        const QString message = QString::fromStdString(error.what());
        const std::int32_t id = run.CreateHostException(HostErrorClassName(error), message);
        throw EScriptException(error.what(), id, Pos);
    }
    // No loop of the caller may react to a break or continue from inside the routine, so one that
    // gets this far is an error at the call.
    if (flow == TFlow::Break) {
        run.Msgs().RaiseRuntimeError(Pos, BreakOutside);
    }
    if (flow == TFlow::Continue) {
        run.Msgs().RaiseRuntimeError(Pos, ContinueOutside);
    }
    return flow;
}

TVariant TCallNode::InvokeRoutine(TProgramRun& run)
{
    TStack& stack = run.Stack();
    run.EnterCall(Pos);
    TFrameGuard guard{run};
    const int locals = CodeLocals;
    const int pushed = Layout.FrameSize + locals;
    stack.Push(pushed);
    guard.Count = pushed;
    // The frame base, from which all parameter addresses count. With StackPointer 10, FrameSize 3
    // and 2 locals, the push gives 15 and top is 13.
    const int top = stack.StackPointer - locals;
    const int* paramAddr = Layout.ParamAddrs.data();
    for (const TArgPass& arg : Args) {
        // The slot is found after the value: evaluating it may grow the stack.
        TVariant value = arg.Node->Eval(run);
        stack.Data[size_t(top + *paramAddr++)] = std::move(value);
    }
    InitResult(stack, Func, Layout, top);
    const TDebugCallScope debugScope(run, Source);
    RunFrame(run, Func, Layout.Level, locals, Code);
    return TakeResult(stack, Layout, top);
}

TVariant TCallNode::Invoke(TProgramRun& run, TFuncSymbol* func, const TVariant* self)
{
    TStack& stack = run.Stack();
    run.EnterCall(Pos);
    TFrameGuard guard{run};

    // The routine the node names, its code lowered for this run, runs here with its locals
    // pushed in the same step as its parameters; any other target runs through RunExecutable.
    TRunNode* code = func != Func ? nullptr : CodeRun == &run ? Code : LoweredCode(run);
    const int locals = code != nullptr ? CodeLocals : 0;
    const TFrameLayout& layout = func == Func ? Layout : DispatchedLayout(func);

    // Below the frame: the copies of object fields passed to var parameters, then the slots of
    // var parameters left out.
    const int copyBase = stack.StackPointer;
    if (const int ownSlots = FieldCopyCount + layout.OmittedVarSlots; ownSlots > 0) {
        stack.Push(ownSlots);
        // Set before the copies are filled: evaluating a field can throw, and the slots pushed so
        // far must then be popped.
        guard.Count = ownSlots;
        if (FieldCopyCount > 0) {
            FillFieldCopies(run, copyBase);
        }
    }
    const int pushed = layout.FrameSize + locals;
    stack.Push(pushed);
    guard.Count += pushed;
    // With StackPointer 10, one field copy, 2 omitted slots, FrameSize 3 and 2 locals, the copy is
    // slot 10, the omitted slots are 11 and 12, and top is 16.
    const int top = stack.StackPointer - locals;
    int copySlot = copyBase;
    for (size_t i = 0; i < Args.size(); ++i) {
        const int slot = top + layout.ParamAddrs[i];
        const TArgPass& arg = Args[i];
        if (arg.Kind == TPassKind::Value) {
            TVariant value = arg.Node->Eval(run);
            stack.Data[size_t(slot)] = std::move(value);
        } else {
            PassDataOrAddress(run, arg, slot, copySlot);
        }
    }
    if (layout.OmittedVarSlots > 0) {
        ReferOmittedVars(stack, layout, top, copyBase + FieldCopyCount);
    }
    InitResult(stack, func, layout, top);
    // A plain call passes no self, and a routine without a Self symbol has no slot for one.
    if (layout.HasSelf && self != nullptr) {
        stack.Data[size_t(top + layout.SelfAddr)] = *self;
    }

    // Created after the guard and so destroyed before it: the debugger hears of the end while the
    // frame is still on the stack.
    const TDebugCallScope debugScope(run, Source);
    RunFrame(run, func, layout.Level, locals, code);
    if (FieldCopyCount > 0) {
        WriteBackFieldCopies(run, copyBase);
    }
    return TakeResult(stack, layout, top);
}
