#pragma once

#include "script/engine/tree/Expr.h"

class TSymbolTable;

// A sequence of statements with an optional table of its own (declarations inside begin-end).
class TBlockExpr : public TExpr {
public:
    TBlockExpr(TProgram* prog, const TScriptPos& pos, std::unique_ptr<TSymbolTable> table);
    ~TBlockExpr() override;
    void AddStatement(TExprPtr statement) { Statements.push_back(std::move(statement)); }
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr Simplify() override;
    TExprList Statements;
    std::unique_ptr<TSymbolTable> Table;
};

class TAssignExpr : public TExpr {
public:
    TAssignExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right);
    void ForEachChild(const TChildVisitor& visit) override;
    void CheckTypes() override;
    // x := x + y (or y + x where that keeps the value's kind) becomes TIncrExpr.
    TExprPtr Simplify() override;
    TExprPtr Left; // a TDataExpr
    TExprPtr Right;
};

// Copies all slots of a record or array value.
class TAssignDataExpr : public TAssignExpr {
public:
    TAssignDataExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right);
    TExprPtr Simplify() override;
    int Size;
};

class TIncrExpr : public TExpr {
public:
    TIncrExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right);
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr Left; // a TDataExpr
    TExprPtr Right;
};

class TIfExpr : public TExpr {
public:
    TIfExpr(TProgram* prog, const TScriptPos& pos, TExprPtr cond, TExprPtr thenExpr, TExprPtr elseExpr);
    void ForEachChild(const TChildVisitor& visit) override;
    void CheckTypes() override;
    TExprPtr CondExpr;
    TExprPtr ElseExpr;
    TExprPtr ThenExpr;
};

// One item of a case list. The items of one list share their instruction; the first owns it.
class TCaseCondition {
public:
    virtual ~TCaseCondition() = default;
    virtual void ForEachChild(const TChildVisitor& visit) = 0;
    // Checks against the type of the case value, at the item's position.
    virtual void CheckTypes(TTypeSymbol* valueType) = 0;
    bool OwnsStatement = false;
    TExprPtr OwnedStatement;
    TExpr* Statement = nullptr;
    TExpr* ValueExpr = nullptr; // the case's value node, not owned
};

class TCompareCaseCondition : public TCaseCondition {
public:
    explicit TCompareCaseCondition(TExprPtr compareExpr) : CompareExpr(std::move(compareExpr)) {}
    void ForEachChild(const TChildVisitor& visit) override { VisitSlot(visit, CompareExpr); }
    void CheckTypes(TTypeSymbol* valueType) override;
    TExprPtr CompareExpr;
};

class TRangeCaseCondition : public TCaseCondition {
public:
    TRangeCaseCondition(TExprPtr fromExpr, TExprPtr toExpr)
        : FromExpr(std::move(fromExpr)), ToExpr(std::move(toExpr))
    {
    }
    void ForEachChild(const TChildVisitor& visit) override;
    void CheckTypes(TTypeSymbol* valueType) override;
    TExprPtr FromExpr;
    TExprPtr ToExpr;
};

class TCaseExpr : public TExpr {
public:
    TCaseExpr(TProgram* prog, const TScriptPos& pos, TExprPtr valueExpr);
    // Appends the items of one case list; the first takes the instruction they share.
    void AddConditions(std::vector<std::unique_ptr<TCaseCondition>> items, TExprPtr statement);
    void ForEachChild(const TChildVisitor& visit) override;
    std::vector<std::unique_ptr<TCaseCondition>> CaseConditions;
    TExprPtr ElseExpr;
    TExprPtr ValueExpr;
};

class TForExpr : public TExpr {
public:
    TForExpr(TProgram* prog, const TScriptPos& pos, TExprPtr varExpr, TExprPtr fromExpr, TExprPtr toExpr,
             bool isUpward);
    void ForEachChild(const TChildVisitor& visit) override;
    void CheckTypes() override;
    TExprPtr DoExpr;
    TExprPtr FromExpr;
    TExprPtr ToExpr;
    TExprPtr VarExpr; // a TDataExpr
    bool IsUpward;
};

class TLoopExpr : public TExpr {
public:
    using TExpr::TExpr;
    void ForEachChild(const TChildVisitor& visit) override;
    void CheckTypes() override;
    TExprPtr CondExpr;
    TExprPtr LoopExpr;
};

class TWhileExpr : public TLoopExpr {
public:
    using TLoopExpr::TLoopExpr;
};

class TRepeatExpr : public TLoopExpr {
public:
    using TLoopExpr::TLoopExpr;
};

class TBreakExpr : public TExpr {
public:
    using TExpr::TExpr;
};

class TContinueExpr : public TExpr {
public:
    using TExpr::TExpr;
};

class TExitExpr : public TExpr {
public:
    using TExpr::TExpr;
};

class TExceptionExpr : public TExpr {
public:
    using TExpr::TExpr;
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr TryExpr;
    TExprPtr HandlerExpr;
};

// on Name: Class do instruction; the exception variable belongs to the node.
class TExceptDoExpr : public TExpr {
public:
    TExceptDoExpr(TProgram* prog, const TScriptPos& pos, std::unique_ptr<TDataSymbol> exceptionVar);
    ~TExceptDoExpr() override;
    void ForEachChild(const TChildVisitor& visit) override { VisitSlot(visit, DoBlockExpr); }
    std::unique_ptr<TDataSymbol> ExceptionVar;
    TExprPtr DoBlockExpr;
};

class TExceptExpr : public TExceptionExpr {
public:
    using TExceptionExpr::TExceptionExpr;
    void ForEachChild(const TChildVisitor& visit) override;
    TExprList DoExprs; // TExceptDoExpr handlers
    TExprPtr ElseExpr;
};

class TFinallyExpr : public TExceptionExpr {
public:
    using TExceptionExpr::TExceptionExpr;
};

class TRaiseExpr : public TExpr {
public:
    TRaiseExpr(TProgram* prog, const TScriptPos& pos, TExprPtr exceptionExpr);
    void ForEachChild(const TChildVisitor& visit) override { VisitSlot(visit, ExceptionExpr); }
    TExprPtr ExceptionExpr;
};

// The system's loops over the station database. VarExpr gets the number, NameVarExpr (optional)
// the name of each item.
class TForSensorsExpr : public TExpr {
public:
    using TExpr::TExpr;
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr DoExpr;
    TExprPtr StationExpr;
    TExprPtr VarExpr;
    TExprPtr NameVarExpr;
};

class TForStationsExpr : public TExpr {
public:
    using TExpr::TExpr;
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr DoExpr;
    TExprPtr AreaExpr;
    TExprPtr VarExpr;
    TExprPtr NameVarExpr;
};

class TForRegionsExpr : public TExpr {
public:
    using TExpr::TExpr;
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr DoExpr;
    TExprPtr VarExpr;
    TExprPtr NameVarExpr;
};
