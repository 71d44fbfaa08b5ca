#pragma once

// The expression-node model shared by the compiler, which builds and checks the tree, and the
// runtime, which prepares and evaluates it. A node knows its source position, the program
// (TProgram or TProcedure) it belongs to and its type (none for statements); it owns its children
// through unique_ptr. The compiler calls CheckTypes on every node it completes, Simplify when it
// optimises and Prepare once after compiling; the runtime adds the evaluation to these classes.

#include "script/engine/base/ScriptPos.h"
#include "script/engine/base/Variant.h"

#include <functional>
#include <memory>
#include <vector>

class TProgram;
class TTypeSymbol;
class TDataSymbol;
class TFieldSymbol;
class TExpr;

using TExprPtr = std::unique_ptr<TExpr>;
// A list of nodes that owns them.
using TExprList = std::vector<TExprPtr>;
using TChildVisitor = std::function<void(TExprPtr& child)>;

class TExpr {
public:
    TExpr(TProgram* prog, const TScriptPos& pos, TTypeSymbol* typ = nullptr) : Pos(pos), Prog(prog), Typ(typ)
    {
    }
    virtual ~TExpr() = default;
    TExpr(const TExpr&) = delete;
    TExpr& operator=(const TExpr&) = delete;

    // One-time preparation after compilation; by default the children's.
    virtual void Prepare();
    // The optimised replacement of this node, or none to keep it. By default the children are
    // simplified in place.
    virtual TExprPtr Simplify();
    // Compile-time type check and implicit conversions; reports through the program's messages.
    virtual void CheckTypes() {}
    // Every owned child slot, in field order; an empty slot is skipped.
    virtual void ForEachChild(const TChildVisitor&) {}
    // Node levels from here down to the deepest leaf. Measured once, when the compiler has
    // completed the node: later changes only fold subtrees, which makes them lower.
    int Height();

    TScriptPos Pos;
    TProgram* Prog;
    TTypeSymbol* Typ;

private:
    int MeasuredHeight = 0;
};

// Passes a child slot to the visitor unless it is empty.
inline void VisitSlot(const TChildVisitor& visit, TExprPtr& slot)
{
    if (slot) {
        visit(slot);
    }
}

// Replaces the node in its slot by its simplified form; drops empty statements from lists.
void SimplifyInPlace(TExprPtr& expr);
void SimplifyList(TExprList& list);

// The empty statement.
class TNullExpr : public TExpr {
public:
    using TExpr::TExpr;
};

// A node that denotes data: a value in slots of a TData, reached by an address. Offset is added
// to the address, so a record member is the same node moved by the member's offset.
class TDataExpr : public TExpr {
public:
    using TExpr::TExpr;
    bool IsWritable = true;
    int Offset = 0;
};

// A variable of the level being run: BasePointer + Offset on the stack.
class TVarExpr : public TDataExpr {
public:
    TVarExpr(TProgram* prog, const TScriptPos& pos, TDataSymbol* dataSym);
    TDataSymbol* DataSym;
};

// A variable of an enclosing routine or of the main program: LevelBase(level) + Offset.
class TVarParentExpr : public TVarExpr {
public:
    using TVarExpr::TVarExpr;
};

// A var parameter: its slot holds the stack address of the variable passed.
class TVarParamExpr : public TVarExpr {
public:
    TVarParamExpr(TProgram* prog, const TScriptPos& pos, TDataSymbol* dataSym);
    int ParamAddr; // the parameter's own slot; Offset moves within the variable it refers to
};

class TVarParamParentExpr : public TVarParamExpr {
public:
    using TVarParamExpr::TVarParamExpr;
};

// A constant: its own data, not writable.
class TConstExpr : public TDataExpr {
public:
    TConstExpr(TProgram* prog, const TScriptPos& pos, const TVariant& value, TTypeSymbol* typ);
    TConstExpr(TProgram* prog, const TScriptPos& pos, TData data, TTypeSymbol* typ);
    TData Data;
};

// An element of a static array: base data node, one index node per dimension. Types holds the
// array type, then the element type after each index.
class TArrayExpr : public TDataExpr {
public:
    TArrayExpr(TProgram* prog, const TScriptPos& pos, TExprPtr base);
    // Adds an index; the node's type moves to the element type of the current type.
    void AddIndex(TExprPtr index);
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr BaseExpr;
    TExprList IndexExprs;
    std::vector<TTypeSymbol*> Types;
};

// A field of a script object: the object node gives the id, Offset the field's slot in the
// object's data.
class TFieldExpr : public TDataExpr {
public:
    TFieldExpr(TProgram* prog, const TScriptPos& pos, TExprPtr objectExpr, TFieldSymbol* field);
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr ObjectExpr;
    TFieldSymbol* Field;
};

// Whether the node is a constant (for folding and constant declarations).
inline TConstExpr* AsConst(TExpr* expr)
{
    return dynamic_cast<TConstExpr*>(expr);
}
