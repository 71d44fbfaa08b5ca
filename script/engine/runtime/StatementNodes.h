#pragma once

#include "script/engine/runtime/RunNodes.h"

#include <cstdint>

class TClassSymbol;

class TStepNode : public TRunNode {
public:
    TStepNode(const TScriptPos& pos, TFlow flow) : TRunNode(pos), Flow(flow) {}
    // The empty statement, break, continue and exit: the step hook, then the flow.
    TFlow Exec(TProgramRun& run) override;

private:
    TFlow Flow;
};

class TBlockNode : public TRunNode {
public:
    TBlockNode(const TScriptPos& pos, TRunNodeList statements)
        : TRunNode(pos), Statements(std::move(statements))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    TRunNodeList Statements;
};

class TRunDataNode;
class TLocalNode;

class TAssignNode : public TRunNode {
public:
    // size: the slots a record or array value takes; 1 for a single value.
    TAssignNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> target, TRunNodePtr value, int size);
    ~TAssignNode() override;
    TFlow Exec(TProgramRun& run) override;

private:
    std::unique_ptr<TRunDataNode> Target;
    TRunNodePtr Value;
    int Size;
    // The target when it is a local variable of one slot, written without a call.
    const TLocalNode* LocalTarget = nullptr;
};

// x := x + y without the step hook.
class TIncrNode : public TRunNode {
public:
    TIncrNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> target, TRunNodePtr value);
    ~TIncrNode() override;
    TFlow Exec(TProgramRun& run) override;

private:
    std::unique_ptr<TRunDataNode> Target;
    TRunNodePtr Value;
    // The value when it is a constant, read without a call.
    const TVariant* ConstValue = nullptr;
};

class TIfNode : public TRunNode {
public:
    TIfNode(const TScriptPos& pos, TRunNodePtr cond, TRunNodePtr thenNode, TRunNodePtr elseNode)
        : TRunNode(pos), Cond(std::move(cond)), Then(std::move(thenNode)), Else(std::move(elseNode))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    TRunNodePtr Cond;
    TRunNodePtr Then;
    TRunNodePtr Else;
};

class TCaseNode : public TRunNode {
public:
    // One item: a value (To empty) or a range, and the index of its statement.
    struct TItem {
        TRunNodePtr From;
        TRunNodePtr To;
        size_t Statement;
    };
    TCaseNode(const TScriptPos& pos, TRunNodePtr value, std::vector<TItem> items, TRunNodeList statements,
              TRunNodePtr elseNode)
        : TRunNode(pos), Value(std::move(value)), Items(std::move(items)), Statements(std::move(statements)),
          Else(std::move(elseNode))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    TRunNodePtr Value;
    std::vector<TItem> Items;
    TRunNodeList Statements;
    TRunNodePtr Else;
};

class TForNode : public TRunNode {
public:
    TForNode(const TScriptPos& pos, std::unique_ptr<TRunDataNode> var, TRunNodePtr from, TRunNodePtr to,
             TRunNodePtr body, bool isUpward);
    ~TForNode() override;
    TFlow Exec(TProgramRun& run) override;

private:
    std::unique_ptr<TRunDataNode> Var;
    TRunNodePtr From;
    TRunNodePtr To;
    TRunNodePtr Body;
    bool IsUpward;
};

// while (test first) and repeat (test last, ends when true).
class TLoopNode : public TRunNode {
public:
    TLoopNode(const TScriptPos& pos, bool isRepeat, TRunNodePtr cond, TRunNodePtr body)
        : TRunNode(pos), IsRepeat(isRepeat), Cond(std::move(cond)), Body(std::move(body))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    bool IsRepeat;
    TRunNodePtr Cond;
    TRunNodePtr Body;
};

class TTryExceptNode : public TRunNode {
public:
    struct THandler {
        TClassSymbol* Class;
        int VarAddr;
        TRunNodePtr Block;
    };
    TTryExceptNode(const TScriptPos& pos, TRunNodePtr tryNode, TRunNodePtr exceptNode,
                   std::vector<THandler> handlers, TRunNodePtr elseNode)
        : TRunNode(pos), Try(std::move(tryNode)), Except(std::move(exceptNode)),
          Handlers(std::move(handlers)), Else(std::move(elseNode))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    TFlow Handle(TProgramRun& run, std::int32_t objectId);
    TRunNodePtr Try;
    TRunNodePtr Except;
    std::vector<THandler> Handlers;
    TRunNodePtr Else;
};

// The finally block runs however the protected block is left: normally, by break, continue or
// exit, by a script exception, a host error or a stop, so resources are always released.
class TTryFinallyNode : public TRunNode {
public:
    TTryFinallyNode(const TScriptPos& pos, TRunNodePtr tryNode, TRunNodePtr finallyNode)
        : TRunNode(pos), Try(std::move(tryNode)), Finally(std::move(finallyNode))
    {
    }
    TFlow Exec(TProgramRun& run) override;

private:
    TRunNodePtr Try;
    TRunNodePtr Finally;
};

// raise Obj, or a bare raise that passes on the exception being handled.
class TRaiseNode : public TRunNode {
public:
    TRaiseNode(const TScriptPos& pos, TRunNodePtr object) : TRunNode(pos), Object(std::move(object)) {}
    TFlow Exec(TProgramRun& run) override;

private:
    TRunNodePtr Object;
};
