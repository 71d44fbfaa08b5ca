/*
 * Builds and checks the tree nodes for calls. CreateMethodCallExpr picks the node class for a
 * method and hands it the base expression; arguments are added afterwards, so CheckTypes has to
 * wait until they are all in. CheckTypes compares them with the parameters and may wrap an Integer
 * argument in a conversion. Simplify works on the children first and then lets the called function
 * offer a replacement for the whole call.
 */
#include "script/engine/tree/CallExpr.h"

#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/OperatorExpr.h"
#include "script/engine/tree/Program.h"

namespace {

// Decides what may be passed to a var parameter. Constants and call results clear IsWritable; an
// indexed element takes the flag from its array.
bool IsVariable(const TExpr& expr)
{
    const auto* data = dynamic_cast<const TDataExpr*>(&expr);
    return data != nullptr && data->IsWritable;
}

} // namespace

TFuncExpr::TFuncExpr(TProgram* prog, const TScriptPos& pos, TFuncSymbol* func, bool isInstruction)
    : TDataExpr(prog, pos, func->Typ), HasResult(func->Typ != nullptr), Func(func),
      IsInstruction(isInstruction), IsBeginGraphic(func->Name.toUpper() == QLatin1String("BEGINGRAPHIC"))
{
    // A result has no place a script could assign to, so a call is refused as a var argument.
    IsWritable = false;
}

void TFuncExpr::ForEachChild(const TChildVisitor& visit)
{
    for (auto& arg : Args) {
        VisitSlot(visit, arg);
    }
}

void TFuncExpr::CheckTypes()
{
    // Raising ends the check here, so the loop below does not ask for a parameter beyond the last.
    if (static_cast<int>(Args.size()) > Func->ParamCount()) {
        Prog->Msgs().RaiseSyntaxError(Pos, QStringLiteral("Too many arguments!"));
    }
    for (size_t i = 0; i < Args.size(); ++i) {
        const TParamSymbol* param = Func->Param(static_cast<int>(i));
        TTypeSymbol* paramType = param->Typ;
        // This may put a new node into the slot, so arg must be read from it afterwards.
        WrapIntegerAsFloat(Args[i], paramType);
        const TExpr* arg = Args[i].get();
        // An argument without a type is, for instance, the call of a procedure. The tests form one
        // chain, so an argument gets at most one message, and the loop goes on to report the
        // others.
        if (arg->Typ == nullptr) {
            Prog->Msgs().AddSyntaxError(
                arg->Pos,
                QStringLiteral("Argument %1 expects type \"%2\"").arg(i).arg(TypeCaption(paramType)));
        } else if (!paramType->IsCompatible(arg->Typ)) {
            Prog->Msgs().AddSyntaxError(arg->Pos,
                                        QStringLiteral("Argument %1 expects type \"%2\" instead of \"%3\"")
                                            .arg(i)
                                            .arg(TypeCaption(paramType), TypeCaption(arg->Typ)));
        } else if (dynamic_cast<const TVarParamSymbol*>(param) != nullptr && !IsVariable(*arg)) {
            // The routine writes through the parameter: only a variable, a field or an array
            // element has a place it can write to.
            Prog->Msgs().AddSyntaxError(arg->Pos, QStringLiteral("Variable expected"));
        }
    }
}

TExprPtr TFuncExpr::Simplify()
{
    // The children are reached through the virtual ForEachChild, so a method's base expression is
    // simplified along with the arguments.
    TExpr::Simplify();
    TExpr* replacement = Func->Optimize(this);
    // Optimize returns the call itself to keep it. That must become nullptr: wrapping this in a
    // second owning pointer would free the node twice.
    return replacement != this ? TExprPtr(replacement) : nullptr;
}

TMethodStaticExpr::TMethodStaticExpr(TProgram* prog, const TScriptPos& pos, TMethodSymbol* method,
                                     TExprPtr base, bool isInstruction)
    : TFuncExpr(prog, pos, method, isInstruction), BaseExpr(std::move(base))
{
    HasSelf = true;
}

void TMethodStaticExpr::ForEachChild(const TChildVisitor& visit)
{
    // The base comes before the arguments in every walk over the children.
    VisitSlot(visit, BaseExpr);
    TFuncExpr::ForEachChild(visit);
}

TMethodSymbol* TMethodStaticExpr::Method() const
{
    // The cast holds because the constructor accepts nothing but a method symbol for Func.
    return static_cast<TMethodSymbol*>(Func);
}

TMethodVirtualExpr::TMethodVirtualExpr(TProgram* prog, const TScriptPos& pos, TMethodSymbol* method,
                                       TExprPtr base, bool isInstruction)
    : TMethodStaticExpr(prog, pos, method, std::move(base), isInstruction), MethName(method->Name)
{
}

namespace {

// Returns the common base class so that both branches of a conditional expression have the same
// type, which they need to compile.
template <class TNode>
std::unique_ptr<TFuncExpr> MakeCall(TMethodSymbol* method, TExprPtr base, bool isInstruction,
                                    const TScriptPos& pos)
{
    TProgram* prog = base->Prog;
    return std::make_unique<TNode>(prog, pos, method, std::move(base), isInstruction);
}

} // namespace

std::unique_ptr<TFuncExpr> CreateMethodCallExpr(TMethodSymbol* method, TExprPtr base, bool baseIsClassRef,
                                                bool isInstruction, const TScriptPos& pos)
{
    TProgram* prog = base->Prog;
    // Read now because base is empty once it has been moved into the call.
    TTypeSymbol* baseType = base->Typ;
    std::unique_ptr<TFuncExpr> call;
    // A constructor creates an object when called on a class reference; on an existing object it
    // runs as an ordinary method.
    if (method->Kind == TFuncKind::fkConstructor) {
        if (baseIsClassRef) {
            auto* meta = dynamic_cast<TClassOfSymbol*>(baseType);
            // Without a class reference type to ask, the class that declares the constructor is
            // taken.
            TClassSymbol* cls = meta != nullptr ? meta->Class() : method->ClassSymbol;
            if (cls->IsAbstract) {
                prog->Msgs().RaiseSyntaxError(pos,
                                              QStringLiteral("Can't call a method of an abstract class!"));
            }
            call = method->IsVirtual
                       ? MakeCall<TConstructorVirtualExpr>(method, std::move(base), isInstruction, pos)
                       : MakeCall<TConstructorStaticExpr>(method, std::move(base), isInstruction, pos);
            // The result is the class named in the call, not the one declaring the constructor: a
            // constructor inherited from a parent still yields the child class.
            call->Typ = cls;
        } else {
            call = method->IsVirtual
                       ? MakeCall<TMethodVirtualExpr>(method, std::move(base), isInstruction, pos)
                       : MakeCall<TMethodStaticExpr>(method, std::move(base), isInstruction, pos);
            // The object is already there, so the call keeps the type of its base.
            call->Typ = baseType;
        }
    } else if (method->Kind == TFuncKind::fkDestructor) {
        call = method->IsVirtual
                   ? MakeCall<TDestructorVirtualExpr>(method, std::move(base), isInstruction, pos)
                   : MakeCall<TDestructorStaticExpr>(method, std::move(base), isInstruction, pos);
    } else if (method->IsClassMethod) {
        // A static class method has a fixed target, so the kind of base matters just for the
        // virtual ones: a class reference and an object get different nodes.
        if (!method->IsVirtual) {
            call = MakeCall<TClassMethodStaticExpr>(method, std::move(base), isInstruction, pos);
        } else if (baseIsClassRef) {
            call = MakeCall<TClassMethodVirtualExpr>(method, std::move(base), isInstruction, pos);
        } else {
            call = MakeCall<TClassMethodObjVirtualExpr>(method, std::move(base), isInstruction, pos);
        }
    } else {
        call = method->IsVirtual ? MakeCall<TMethodVirtualExpr>(method, std::move(base), isInstruction, pos)
                                 : MakeCall<TMethodStaticExpr>(method, std::move(base), isInstruction, pos);
    }
    return call;
}
