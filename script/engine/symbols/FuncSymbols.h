#pragma once

#include "script/engine/symbols/Symbols.h"

#include <memory>
#include <vector>

class TExpr;
class TFuncSymbol;
class TClassSymbol;
class TInternalFunction;
class TProcedure;

// The code behind a function symbol: a script routine or a host function. The runtime adds the
// call itself; the front end needs the set-up at the end of compilation and the optimisation.
class IExecutable {
public:
    virtual ~IExecutable() = default;
    virtual void InitSymbol(TFuncSymbol* func) = 0;
    // A replacement for a call node, or the node itself.
    virtual TExpr* Optimize(TExpr* funcExpr) = 0;
    // The kind of code, asked on every call: cheaper than a type test.
    virtual TInternalFunction* AsInternal() { return nullptr; }
    virtual TProcedure* AsProcedure() { return nullptr; }
};

enum class TFuncKind : std::uint8_t { fkFunction = 0, fkProcedure = 1, fkConstructor = 2, fkDestructor = 3 };

// One parameter of a host-declared function: by reference, name, type name.
struct TParamRec {
    bool IsVarParam = false;
    QString Name;
    QString TypeName;
};
using TParamList = std::vector<TParamRec>;

// A routine: its parameters (negative addresses below the frame base, in the order added), its
// "Result" for a function, its nesting level and the executable that runs it.
class TFuncSymbol : public TSymbol {
public:
    TFuncSymbol(const QString& name, TFuncKind kind, int funcLevel);
    static std::unique_ptr<TFuncSymbol> CreateFromParams(TSymbolTable& table, const QString& name,
                                                         const QString& resultTypeName,
                                                         const TParamList& params);

    QString GetCaption() const override;
    QString GetDescription() const override;
    void Initialize() override;

    // Sets the result type and creates "Result" with the next parameter address.
    virtual void SetType(TTypeSymbol* typ);
    virtual void AddParam(std::unique_ptr<TParamSymbol> param);
    void AddParams(TSymbolTable& table, const TParamList& params);
    TExpr* Optimize(TExpr* funcExpr);
    // The declared parameters, in order.
    int ParamCount() const { return Params.Count(); }
    TParamSymbol* Param(int index) const;
    int Level() const { return AddrGenerator.Level; }

    TAddrGenerator AddrGenerator;
    IExecutable* Executable = nullptr;
    TSymbolTable InternalParams;
    bool IsForwarded = false;
    TFuncKind Kind;
    TSymbolTable Params;
    TDataSymbol* Result = nullptr;
};

enum class TMethodKind : std::uint8_t {
    mkProcedure,
    mkFunction,
    mkConstructor,
    mkDestructor,
    mkClassProcedure,
    mkClassFunction
};

enum class TMethodAttribute : std::uint8_t {
    maVirtual = 1,
    maAbstract = 2,
    maOverride = 4,
    maReintroduce = 8
};
using TMethodAttributes = std::uint8_t;

class TMethodSymbol : public TFuncSymbol {
public:
    // classSym is the class, or its metaclass for a class method.
    TMethodSymbol(const QString& name, TFuncKind kind, TTypeSymbol* classSym);
    static std::unique_ptr<TMethodSymbol> CreateFromParams(TSymbolTable& table, TClassSymbol* classSym,
                                                           const QString& resultTypeName,
                                                           const TParamList& params, const QString& name,
                                                           TMethodAttributes attributes,
                                                           TMethodKind methodKind);
    void SetOverlap(TMethodSymbol* meth);
    void SetOverride(TMethodSymbol* meth);

    TClassSymbol* ClassSymbol;
    bool IsAbstract = false;
    bool IsClassMethod = false;
    bool IsVirtual = false;
    bool IsOverride = false;
    bool IsOverlap = false;
    TMethodSymbol* ParentMeth = nullptr;
    TDataSymbol* SelfSym = nullptr;
};

// A variable a script unit provides through read and write functions.
class TExternalVarSymbol : public TValueSymbol {
public:
    using TValueSymbol::TValueSymbol;
    std::unique_ptr<TFuncSymbol> ReadFunc;
    std::unique_ptr<TFuncSymbol> WriteFunc;
};
