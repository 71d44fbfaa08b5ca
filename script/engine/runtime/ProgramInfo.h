#pragma once

#include "script/engine/base/ScriptPos.h"
#include "script/engine/base/Variant.h"

#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

class TProgramRun;
class TFuncSymbol;
class TSymbol;
class TDataSymbol;
class TSymbolTable;
class TTypeSymbol;
class TClassSymbol;
class TScriptObj;

// A misuse of the program information by host code (a name that is not there, a value of the
// wrong size). It is a host error: raised inside a host function it becomes an EHostException the
// script can catch; a host caller gets it directly.
class EInfoError : public std::runtime_error {
public:
    explicit EInfoError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Keeps a value outside the data stack: an external variable of a unit or an object's property.
// Read fills data with the current value, Write stores it.
class IDataMaster {
public:
    virtual ~IDataMaster() = default;
    virtual QString Caption() const = 0;
    virtual int Size() const = 0;
    virtual void Read(TData& data) = 0;
    virtual void Write(const TData& data) = 0;
};
using IDataMasterPtr = std::shared_ptr<IDataMaster>;

class IInfo;
using IInfoPtr = std::shared_ptr<IInfo>;

// One value of a running program as host code sees it: a variable, constant, field, record
// member, array element, object, class reference or function. Operations that do not fit the kind
// of value raise EInfoError.
class IInfo {
public:
    virtual ~IInfo() = default;
    // Calls a function with the values set through Parameter; the result, or none for a procedure.
    virtual IInfoPtr Call() = 0;
    // Calls a function with one value per parameter.
    virtual IInfoPtr Call(const std::vector<TVariant>& args) = 0;
    virtual IInfoPtr Element(const std::vector<int>& indices) = 0;
    // A constructor whose new object will carry the host object externalObject.
    virtual IInfoPtr GetConstructor(const QString& name, void* externalObject) = 0;
    virtual TData Data() = 0;
    virtual void* ExternalObject() = 0;
    virtual IInfoPtr Member(const QString& name) = 0;
    virtual IInfoPtr Method(const QString& name) = 0;
    virtual TScriptObj* Obj() = 0;
    virtual IInfoPtr Parameter(const QString& name) = 0;
    virtual TTypeSymbol* TypeSym() = 0;
    virtual TVariant Value() = 0;
    virtual void SetData(const TData& data) = 0;
    virtual void SetExternalObject(void* externalObject) = 0;
    virtual void SetValue(const TVariant& value) = 0;
};

// What host code sees of one call, or of a program it calls into: arguments, results, variables
// and functions by name. A host function gets one made on the caller's stack for every call, so
// calls are re-entrant and several programs may call the same function from their own threads.
class TProgramInfo {
public:
    // The call of func that has just filled its frame; argCount arguments were written.
    TProgramInfo(TProgramRun& run, TFuncSymbol* func, int argCount);
    // Host code calling into an open program: names are those of the program's table.
    explicit TProgramInfo(TProgramRun& run);

    // A one-slot variable, parameter or constant by name; "Result" is the function's result.
    TVariant ReadVar(const QString& name) const;
    // For a var parameter this writes the caller's variable. "Result" of a procedure is ignored.
    void WriteVar(const QString& name, const TVariant& value);
    TData ReadData(const QString& name) const;
    void WriteData(const QString& name, const TData& data);
    TVariant Value(int paramIndex) const;
    void SetResult(const TVariant& value);
    void SetResultValue(const TVariant& value) { SetResult(value); }
    bool FuncExists(const QString& name) const;
    bool VarExists(const QString& name) const;
    IInfoPtr GetVarInfo(const QString& name) const;
    IInfoPtr GetFuncInfo(const QString& name) const;
    // Names are then looked up in func's parameters, or in the program's table without one.
    void SetFuncSym(TFuncSymbol* func);

    // The number of arguments written in the call; later parameters are Unassigned.
    int ArgCount() const { return Args; }
    TProgramRun& Run() const { return ProgramRun; }
    TFuncSymbol* Func() const { return FuncSym; }
    // Self of a method call, whose fields the names reach; none outside methods.
    TScriptObj* ScriptObj() const { return Self; }
    void SetScriptObj(TScriptObj* obj) { Self = obj; }
    // Where the script made the call, so the errors a host function adds point at that line;
    // unset for host code calling into a program.
    const TScriptPos& CallPos() const { return Pos; }
    void SetCallPos(const TScriptPos& pos) { Pos = pos; }

private:
    TSymbolTable* Table() const;
    TVariant* ParamSlot(const QString& name) const;
    TVariant* ParamSlot(const TDataSymbol* param) const;

    TProgramRun& ProgramRun;
    TFuncSymbol* FuncSym;
    TScriptObj* Self = nullptr;
    TScriptPos Pos = NullPos;
    int Args;
    int FrameBase;
};
