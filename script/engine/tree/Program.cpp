/*
 * Builds programs and routines and takes them down in dependency order. A root program creates the
 * message list, stack and nil type; a routine copies pointers to them from its parent, so it must
 * not outlive the root. Routines nest through Parent and their level, but the root owns them all
 * in one flat list.
 */
#include "script/engine/tree/Program.h"

#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/StatementExpr.h"

namespace {

constexpr int StackChunkSize = 4096;

template <class T> T* Lookup(TSymbolTable* table, const char* name)
{
    // Gives null when the symbol is absent or of another kind, so a base type pointer can be null.
    return table != nullptr ? dynamic_cast<T*>(table->FindSymbol(QString::fromLatin1(name))) : nullptr;
}

} // namespace

TProgram::TProgram(TSymbolTable* systemTable, std::int64_t maxDataSize, IAdapter* adapter)
    : Adapter(adapter), AddrGenerator(0, 0, TAddrGenerator::Upward), Root(this),
      Table(std::make_unique<TSymbolTable>(systemTable, &AddrGenerator)),
      OwnMsgs(std::make_unique<TMsgs>(this)), OwnStack(std::make_unique<TStack>(StackChunkSize, maxDataSize)),
      OwnNil(std::make_unique<TNilSymbol>()), MsgList(OwnMsgs.get()), DataStack(OwnStack.get())
{
    InitBlock = std::make_unique<TBlockExpr>(this, NullPos, nullptr);
    TypBoolean = Lookup<TTypeSymbol>(systemTable, "Boolean");
    TypDateTime = Lookup<TTypeSymbol>(systemTable, "DateTime");
    TypFloat = Lookup<TTypeSymbol>(systemTable, "Float");
    TypInteger = Lookup<TTypeSymbol>(systemTable, "Integer");
    TypNil = OwnNil.get();
    TypObject = Lookup<TClassSymbol>(systemTable, "TObject");
    TypString = Lookup<TTypeSymbol>(systemTable, "String");
    TypVariant = Lookup<TTypeSymbol>(systemTable, "Variant");
}

TProgram::TProgram(TProgram* parent, TSymbolTable* parentTable)
    : Adapter(parent->Adapter), AddrGenerator(parent->Level() + 1, 0, TAddrGenerator::Upward), Parent(parent),
      Root(parent->Root), Table(std::make_unique<TSymbolTable>(parentTable, &AddrGenerator)),
      MsgList(parent->MsgList), DataStack(parent->DataStack)
{
    InitBlock = std::make_unique<TBlockExpr>(this, NullPos, nullptr);
    TypBoolean = parent->TypBoolean;
    TypDateTime = parent->TypDateTime;
    TypFloat = parent->TypFloat;
    TypInteger = parent->TypInteger;
    TypNil = parent->TypNil;
    TypObject = parent->TypObject;
    TypString = parent->TypString;
    TypVariant = parent->TypVariant;
}

TProgram::~TProgram()
{
    // Trees refer to symbols, routines to their parent's table: free them before the tables.
    MainBlock.reset();
    InitBlock.reset();
    // Newest first: a nested routine is created after the one enclosing it, so it goes before the
    // parent whose table it uses.
    while (!Procedures.empty()) {
        Procedures.pop_back();
    }
    // The context goes last: nothing of the program refers to it any more.
    Context.reset();
}

TProcedure* TProgram::CreateProcedure(TSymbolTable* parentTable)
{
    auto proc = std::make_unique<TProcedure>(this, parentTable);
    TProcedure* raw = proc.get();
    // Stored in the root even when this is a routine. Called on a level 1 routine, it makes a
    // level 2 one with this as its parent.
    Root->Procedures.push_back(std::move(proc));
    return raw;
}

TProcedure::TProcedure(TProgram* parent, TSymbolTable* parentTable) : TProgram(parent, parentTable) {}

void TProcedure::AssignTo(TFuncSymbol* func)
{
    // The table refers to the symbol's own parameter table without owning it.
    Table->InsertParent(0, &func->Params);
    func->Executable = this;
    Func = func;
}

void TProcedure::InitSymbol(TFuncSymbol*)
{
    Table->Initialize();
    // A routine without a body gets just its table initialised.
    if (MainBlock) {
        MainBlock->Prepare();
    }
}
