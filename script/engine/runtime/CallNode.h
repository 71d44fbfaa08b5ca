#pragma once

#include "script/engine/runtime/RunNodes.h"

#include <QString>
#include <climits>
#include <unordered_map>
#include <vector>

class TFuncSymbol;
class TParamSymbol;
class TClassSymbol;
class TProcedure;
class TStack;

// How the argument of one parameter reaches the new frame.
enum class TPassKind : std::uint8_t { Value, Data, StackAddr, FieldCopy };

struct TArgPass {
    TRunNodePtr Node;
    TPassKind Kind;
    int Size; // slots copied for Data
};

// How a call finds Self and the routine it runs.
enum class TCallKind : std::uint8_t {
    Plain,
    Method,          // Self := the object
    ClassMethod,     // Self := the name of the base's class
    Constructor,     // a new object of Class
    Destructor,      // the object, freed after the call
    VirtualMethod,   // Self := the object, the routine found in its class
    VirtualClassRef, // the base is a class name
    VirtualClassObj, // class method through an object
    VirtualConstructor,
    VirtualDestructor
};

// A call of a script routine, a host function, a method, constructor or destructor.
class TCallNode : public TRunDataNode {
public:
    TCallNode(const TScriptPos& pos, TFuncSymbol* func, TCallKind kind, TRunNodePtr base, TClassSymbol* cls,
              std::vector<TArgPass> args, bool isInstruction);
    TVariant Eval(TProgramRun& run) override;
    TSlotRef Ref(TProgramRun& run) override;
    bool IsStackData() const override { return false; }
    TFlow Exec(TProgramRun& run) override
    {
        Eval(run);
        return TFlow::Normal;
    }
    // The host object a constructor call hands to its new object.
    void* ExternalObject = nullptr;

private:
    // The frame layout of a routine, taken once for the routine the node names.
    struct TFrameLayout {
        int FrameSize = 0;
        int Level = 0;
        bool HasSelf = false;
        int SelfAddr = 0;
        // The result's first slot relative to the frame base and its size, if there is one.
        static constexpr int NoResult = INT_MIN;
        int ResultAddr = NoResult;
        int ResultSize = 0;
        std::vector<int> ParamAddrs;
        // Var parameters the call leaves out: each refers to slots of its own below the frame,
        // which nothing else shares. Their parameter addresses, and the slots they take in all.
        std::vector<int> OmittedVarAddrs;
        std::vector<int> OmittedVarSizes;
        int OmittedVarSlots = 0;
        // The initial value of a one-slot result of a base type, set without asking the type.
        bool HasPlainResult = false;
        TVariant PlainResultInit;
    };
    static TFrameLayout LayoutOf(TFuncSymbol* func, size_t argCount);
    // A call with Self: a method, class method, constructor or destructor, dispatched or not.
    TVariant EvalWithSelf(TProgramRun& run);
    // self: the value of Self for a method, constructor or destructor; none for a plain call.
    TVariant Invoke(TProgramRun& run, TFuncSymbol* func, const TVariant* self);
    // The common call, kept apart from Invoke's dispatch, field copies and Self: the routine the
    // node names, its code lowered for this run, every argument passed by value.
    TVariant InvokeRoutine(TProgramRun& run);
    // Runs the routine in the pushed frame; a host error leaving it becomes a script exception.
    TFlow RunFrame(TProgramRun& run, TFuncSymbol* func, int level, int locals, TRunNode* code);
    static void InitResult(TStack& stack, const TFuncSymbol* func, const TFrameLayout& layout, int top);
    TVariant TakeResult(TStack& stack, const TFrameLayout& layout, int top);
    // The rare parts of a call, kept out of its common path.
    void FillFieldCopies(TProgramRun& run, int copyBase);
    static void ReferOmittedVars(TStack& stack, const TFrameLayout& layout, int top, int firstSlot);
    void WriteBackFieldCopies(TProgramRun& run, int copyBase);
    static void PassDataOrAddress(TProgramRun& run, const TArgPass& arg, int slot, int& copySlot);
    TFuncSymbol* FindVirtual(TProgramRun& run, TClassSymbol* cls) const;
    // The lowered body of Func for this run, none for a host function or system method.
    TRunNode* LoweredCode(TProgramRun& run);
    const TFrameLayout& DispatchedLayout(TFuncSymbol* func);

    TFuncSymbol* Func;
    TCallKind Kind;
    TRunNodePtr Base;
    TClassSymbol* Class;
    std::vector<TArgPass> Args;
    bool IsInstruction;
    // A plain call, not of a constructor, with no var or record argument and no var parameter
    // left out: InvokeRoutine's case.
    bool IsRoutineByValue = false;
    int FieldCopyCount = 0;
    TFrameLayout Layout;
    std::unordered_map<TFuncSymbol*, TFrameLayout> DispatchedLayouts;
    TData ResultData;
    // The lowered body of a script routine called without dispatch and the run that made it.
    TProgramRun* CodeRun = nullptr;
    TRunNode* Code = nullptr;
    int CodeLocals = 0;
};

// Runs a routine's code in a frame that the caller has filled: a script routine, a host function
// or a system method. Exit ends it; break and continue that reach it are returned. pos is where
// the script made the call, for the errors and the trace of host calls.
TFlow RunExecutable(TProgramRun& run, TFuncSymbol* func, int argCount, const TScriptPos& pos);
// Runs a script routine's code with its locals pushed.
TFlow RunProcedure(TProgramRun& run, TProcedure* proc, TRunNode& code);
// The error of a host call whose number of arguments does not match the routine's parameters.
QString WrongArgumentCountText(size_t given, const TFuncSymbol& func);
// The error of a host call that gives a value to a parameter of several slots (a record, an array).
QString SeveralSlotsParameterText(const TParamSymbol& param, const TFuncSymbol& func);
