#pragma once

#include "script/engine/tree/Expr.h"

class TFuncSymbol;
class TMethodSymbol;

// A call of a function, procedure, method, constructor or destructor. Its type is the function's
// result type; its arguments are the nodes as written (fewer than the parameters are allowed).
class TFuncExpr : public TDataExpr {
public:
    TFuncExpr(TProgram* prog, const TScriptPos& pos, TFuncSymbol* func, bool isInstruction);
    void AddArg(TExprPtr arg) { Args.push_back(std::move(arg)); }
    void ForEachChild(const TChildVisitor& visit) override;
    // "Too many arguments!" stops; an argument the parameter does not accept is added; an Integer
    // for a Float parameter is converted.
    void CheckTypes() override;
    // Simplifies the arguments, then lets the function replace the call.
    TExprPtr Simplify() override;

    TExprList Args;
    bool HasResult;
    TFuncSymbol* Func;
    bool IsInstruction;
    bool HasSelf = false;
    bool IsBeginGraphic;
};

// A method called on a base node: an object, or a class reference for class methods and
// constructors. The subclasses tell the runtime how Self is found and whether the call is
// dispatched on the object's class.
class TMethodStaticExpr : public TFuncExpr {
public:
    TMethodStaticExpr(TProgram* prog, const TScriptPos& pos, TMethodSymbol* method, TExprPtr base,
                      bool isInstruction);
    void ForEachChild(const TChildVisitor& visit) override;
    TMethodSymbol* Method() const;
    TExprPtr BaseExpr;
};

class TClassMethodStaticExpr : public TMethodStaticExpr {
public:
    using TMethodStaticExpr::TMethodStaticExpr;
};

class TConstructorStaticExpr : public TMethodStaticExpr {
public:
    using TMethodStaticExpr::TMethodStaticExpr;
    void* ExternalObject = nullptr;
};

class TDestructorStaticExpr : public TMethodStaticExpr {
public:
    using TMethodStaticExpr::TMethodStaticExpr;
};

class TMethodVirtualExpr : public TMethodStaticExpr {
public:
    TMethodVirtualExpr(TProgram* prog, const TScriptPos& pos, TMethodSymbol* method, TExprPtr base,
                       bool isInstruction);
    QString MethName;
};

class TClassMethodVirtualExpr : public TMethodVirtualExpr {
public:
    using TMethodVirtualExpr::TMethodVirtualExpr;
};

class TClassMethodObjVirtualExpr : public TMethodVirtualExpr {
public:
    using TMethodVirtualExpr::TMethodVirtualExpr;
};

class TConstructorVirtualExpr : public TMethodVirtualExpr {
public:
    using TMethodVirtualExpr::TMethodVirtualExpr;
    void* ExternalObject = nullptr;
};

class TDestructorVirtualExpr : public TMethodVirtualExpr {
public:
    using TMethodVirtualExpr::TMethodVirtualExpr;
};

// Chooses the call node by the method's kind and flags and whether the base is a class reference.
// Creating an object of an abstract class is refused with a syntax error at the call.
std::unique_ptr<TFuncExpr> CreateMethodCallExpr(TMethodSymbol* method, TExprPtr base, bool baseIsClassRef,
                                                bool isInstruction, const TScriptPos& pos);
