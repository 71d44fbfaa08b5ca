/*
 * Compiles script text into a TProgram in one recursive-descent pass. Compile creates the program,
 * loads the unit tables, parses the text and then prepares the result for running. The parse
 * methods read from Tok, look names up in CurrentTable and build nodes for CurrentProg; routines,
 * blocks and include files swap some of these pointers for their own, and TRestore puts them back.
 * Expression levels call one another from the loosest operators down to single names, with the
 * nesting counted in Depth. Error and ErrorAt leave the parse by exception up to Compile, while
 * AddSyntaxError only notes a message.
 */
#include "script/engine/compiler/Compiler.h"

#include "script/engine/base/ScriptErrors.h"
#include "script/engine/compiler/ScriptFiles.h"
#include "script/engine/compiler/Tokenizer.h"
#include "script/engine/compiler/UnitOrder.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/CallExpr.h"
#include "script/engine/tree/OperatorExpr.h"
#include "script/engine/tree/StatementExpr.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

using T = TTokenType;

// Deeper nesting of statements, expressions or include files, and taller expression trees, are
// refused, so no text can exhaust the stack of the compiling or running thread.
constexpr int MaxNesting = 400;
constexpr int MaxIncludeDepth = 16;

// Counts levels of nesting (one by default) while it lives.
class TNestingGuard {
public:
    // Adds its levels at once, so callers create the guard first and ask TooDeep() next; a Depth
    // of 400 passes and 401 does not. Levels is kept so that the destructor takes back the same
    // amount, also when an error unwinds the stack.
    explicit TNestingGuard(int& depth, int levels = 1) : Depth(depth += levels), Levels(levels) {}
    ~TNestingGuard() { Depth -= Levels; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
    bool TooDeep() const { return Depth > MaxNesting; }

private:
    int& Depth;
    int Levels;
};

const QString TypeTooDeep = QStringLiteral("Type nested too deeply");

// Restores a value when the scope ends, also on the way out of an error.
template <class TValue> class TRestore {
public:
    // Saved copies the old value in the initializer list, before the body overwrites it. The
    // referenced variable must outlive this object.
    TRestore(TValue& ref, TValue value) : Ref(ref), Saved(ref) { Ref = value; }
    ~TRestore() { Ref = Saved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    TValue& Ref;
    TValue Saved;
};

// Null means the expression is no data place; callers then refuse it as an assignment target, loop
// variable or array base.
TDataExpr* AsData(TExpr* expr)
{
    return dynamic_cast<TDataExpr*>(expr);
}

// Compares symbol and offset, since ParseMember turns a record member into the same symbol with a
// moved offset: two members of one record are different places. Nodes other than TVarExpr count as
// different.
bool SameDataPlace(const TExpr* a, const TExpr* b)
{
    const auto* va = dynamic_cast<const TVarExpr*>(a);
    const auto* vb = dynamic_cast<const TVarExpr*>(b);
    return va != nullptr && vb != nullptr && va->DataSym == vb->DataSym && va->Offset == vb->Offset;
}

// The alias is tested first because it is a type symbol too and would otherwise be returned
// itself. One step is enough for aliases from ParseType, which points them at a resolved type.
// Null comes back for a null symbol or one that is no type.
TTypeSymbol* Unaliased(TSymbol* sym)
{
    if (auto* alias = dynamic_cast<TAliasSymbol*>(sym)) {
        return alias->Typ;
    }
    return dynamic_cast<TTypeSymbol*>(sym);
}

QString KindDeclarationMessage(TFuncKind kind)
{
    switch (kind) {
    case TFuncKind::fkFunction:
        return QStringLiteral("Declaration should be FUNCTION!");
    case TFuncKind::fkProcedure:
        return QStringLiteral("Declaration should be PROCEDURE!");
    case TFuncKind::fkConstructor:
        return QStringLiteral("Declaration should be CONSTRUCTOR!");
    case TFuncKind::fkDestructor:
        return QStringLiteral("Declaration should be DESTRUCTOR!");
    }
    return {};
}

} // namespace

// ---- compilation ---------------------------------------------------------------------------

std::unique_ptr<TProgram> TvsCompiler::Compile(const QString& text, const TConfiguration& config)
{
    // Compile returns the program after a failure as well; its message list then holds the reason.
    // config is only pointed to and must live until the call ends.
    Config = &config;
    Optimize = (config.CompilerOptions & coOptimize) != 0;
    // A MaxDataSize of 0 sets no limit of its own: the largest 32-bit int is used.
    auto program = std::make_unique<TProgram>(
        config.SystemTable(), config.MaxDataSize != 0 ? config.MaxDataSize : 2147483647, config.Adapter);
    program->Timeout = config.Timeout;
    Prog = program.get();
    CurrentProg = Prog;
    CurrentTable = Prog->Table.get();
    Msgs = &Prog->Msgs();
    Depth = 0;
    // A compile that ended in an error can leave its include chain behind, because ParseSwitch
    // removes an entry only on success, and ScriptClasses would still point at classes of an
    // earlier program.
    IncludeChain.clear();
    ScriptClasses.clear();
    try {
        // Units come first, so that their names can be found when the text is parsed. The call is
        // inside the try, which turns a failing unit into a message.
        LoadUnits();
        const QString scriptText = config.Adapter != nullptr ? config.Adapter->Adapt(text, *Msgs) : text;
        TTokenizer tokenizer(scriptText, *Msgs, MainModuleName);
        InstallSwitchHandler(tokenizer);
        // Declared after the tokenizer and so destroyed before it: Tok is reset while the
        // tokenizer still exists.
        TRestore<TTokenizer*> current(Tok, &tokenizer);
        Prog->MainBlock = ParseScript();
        if (Optimize) {
            Prog->MainBlock->Simplify();
        }
        // Reached only if nothing was raised. Messages that were merely added do not stop these
        // steps.
        Prog->Table->Initialize();
        Prog->MainBlock->Prepare();
    } catch (const EScriptError&) {
        // the message is in the list
    } catch (const std::exception& e) {
        // A failure without a message of its own (an incomplete class, a unit): the program is
        // still returned, so its caller can show why it does not run.
        Msgs->AddError(QString::fromStdString(e.what()));
    }
    Prog = CurrentProg = nullptr;
    CurrentTable = nullptr;
    Msgs = nullptr;
    return program;
}

// Asks every unit for its symbol table, in the order worked out by SortUnits, and links the tables
// to the program's own one. Each unit also gets unitTable, which at that moment names the units
// handled before it.
void TvsCompiler::LoadUnits()
{
    std::vector<IScriptUnit*> order;
    try {
        order = SortUnits(Config->Units);
    } catch (const EUnitOrderError& e) {
        Msgs->RaiseSyntaxError(NullPos, QString::fromStdString(e.what()));
    }
    auto unitTable = std::make_unique<TSymbolTable>();
    for (IScriptUnit* unit : order) {
        std::unique_ptr<TSymbolTable> table;
        try {
            table = unit->GetUnitTable(Config->SystemTable(), unitTable.get());
        } catch (const std::exception& e) {
            Prog->UnitTables.clear();
            Msgs->RaiseError(QString::fromStdString(e.what()));
        }
        // Each unit is named in two tables: in unitTable for the units after it, and in the
        // program's table for script text such as Unit.Name. Both symbols are given a plain
        // pointer to the table, which UnitTables owns.
        unitTable->AddSymbol(std::make_unique<TUnitSymbol>(unit->GetUnitName(), false, table.get()));
        Prog->Table->AddSymbol(std::make_unique<TUnitSymbol>(unit->GetUnitName(), false, table.get()));
        Prog->Table->AddParent(table.get());
        Prog->UnitTables.push_back(std::move(table));
    }
    // Kept as long as the unit tables, since each unit was handed a pointer to it.
    Prog->UnitTables.push_back(std::move(unitTable));
}

// Parses a whole text, either the main script or an include file. The block has no table of its
// own, so declarations go into the current table and an include file's names stay known after it.
std::unique_ptr<TBlockExpr> TvsCompiler::ParseScript()
{
    auto block = std::make_unique<TBlockExpr>(CurrentProg, CurrentPos(), nullptr);
    while (Tok->HasMore()) {
        if (TExprPtr statement = ParseStatementOrDecl()) {
            block->AddStatement(std::move(statement));
        }
        if (!Tok->HasMore()) {
            break;
        }
        Expect(T::ttSEMI, QStringLiteral("\";\" expected."));
    }
    return block;
}

// Type and routine declarations are accepted only through here, that is at the top of a text or
// directly in a routine's body; a nested BEGIN block goes through ParseBlockItem. A null result
// means the declaration left no statement to run.
TExprPtr TvsCompiler::ParseStatementOrDecl()
{
    if (Tok->Accept(T::ttTYPE)) {
        ParseTypeDecl();
        return nullptr;
    }
    const std::pair<T, TFuncKind> routines[] = {{T::ttPROCEDURE, TFuncKind::fkProcedure},
                                                {T::ttFUNCTION, TFuncKind::fkFunction},
                                                {T::ttCONSTRUCTOR, TFuncKind::fkConstructor},
                                                {T::ttDESTRUCTOR, TFuncKind::fkDestructor}};
    for (const auto& [token, kind] : routines) {
        if (Tok->Accept(token)) {
            ParseRoutine(kind, false);
            return nullptr;
        }
    }
    if (Tok->Accept(T::ttCLASS)) {
        if (Tok->Accept(T::ttPROCEDURE)) {
            ParseRoutine(TFuncKind::fkProcedure, true);
        } else if (Tok->Accept(T::ttFUNCTION)) {
            ParseRoutine(TFuncKind::fkFunction, true);
        } else {
            Error(QStringLiteral("PROCEDURE or FUNCTION expected"));
        }
        return nullptr;
    }
    return ParseBlockItem();
}

TExprPtr TvsCompiler::ParseBlockItem()
{
    if (Tok->Accept(T::ttVAR)) {
        return ParseVarDecl();
    }
    if (Tok->Accept(T::ttCONST)) {
        ParseConstDecl();
        return nullptr;
    }
    return ParseInstruction();
}

// ---- declarations --------------------------------------------------------------------------

QString TvsCompiler::TakeName(const QString& missingMessage)
{
    // Callers read Tok->ErrorPos right after this call as the position of the name, so the Check
    // has to stay.
    if (!Tok->Check(T::ttName)) {
        Error(missingMessage);
    }
    const QString name = Tok->Current()->Text;
    Tok->Drop();
    return name;
}

// Declares one or more variables. Only a single name can take an initial value: "var x: Integer =
// 5" becomes an assignment run at this place, while the others get their type's default through
// AddDefaultValue. After "var a, b: Integer" an "=" is left unread and the caller reports the
// missing ";".
TExprPtr TvsCompiler::ParseVarDecl()
{
    QStringList names;
    do {
        names << TakeName(QStringLiteral("Name expected"));
    } while (Tok->Accept(T::ttCOMMA));
    Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
    const TScriptPos pos = CurrentPos();
    TTypeSymbol* typ = ParseType(QString(), nullptr);
    CheckDataSize(typ);
    std::vector<TDataSymbol*> symbols;
    for (const QString& name : names) {
        // Checked right before each name is added, so "var a, a" is caught too.
        CheckNameFree(name);
        symbols.push_back(CurrentTable->Add(std::make_unique<TDataSymbol>(name, typ)));
    }
    if (symbols.size() == 1 && Tok->Accept(T::ttEQ)) {
        TExprPtr value = ParseExpression();
        auto assign = std::make_unique<TAssignExpr>(CurrentProg, pos, MakeVarExpr(symbols.front(), pos),
                                                    std::move(value));
        assign->CheckTypes();
        return assign;
    }
    for (TDataSymbol* sym : symbols) {
        AddDefaultValue(sym, pos);
    }
    return nullptr;
}

// The default is built now, as constant data of the variable's full size, and its assignment goes
// into the InitBlock of the current program or routine instead of the place of the declaration.
void TvsCompiler::AddDefaultValue(TDataSymbol* dataSym, const TScriptPos& pos)
{
    TData data(static_cast<size_t>(dataSym->Size));
    dataSym->Typ->InitData(data, 0);
    auto value = std::make_unique<TConstExpr>(CurrentProg, pos, std::move(data), dataSym->Typ);
    CurrentProg->InitBlock->AddStatement(
        std::make_unique<TAssignDataExpr>(CurrentProg, pos, MakeVarExpr(dataSym, pos), std::move(value)));
}

void TvsCompiler::CheckDataSize(const TTypeSymbol* typ)
{
    // A value that could never fit the data stack is refused here, before its default value
    // is built.
    const int maxSize = Prog->Stack().MaxSize;
    // A negative size is refused too, as AddDefaultValue would cast it to a huge unsigned count.
    if (typ->Size > maxSize || typ->Size < 0) {
        Error(QStringLiteral("Maximal data size exceeded (%1 Variants)").arg(maxSize));
    }
}

void TvsCompiler::ParseConstDecl()
{
    const QString name = TakeName(QStringLiteral("Name expected"));
    CheckNameFree(name);
    Expect(T::ttEQ, QStringLiteral("\"=\" expected"));
    TExprPtr value = ParseExpression();
    // Done whether or not Optimize is set: an expression such as 2 * 3 has to become a single
    // TConstExpr to be accepted.
    SimplifyInPlace(value);
    TConstExpr* constant = AsConst(value.get());
    if (constant == nullptr) {
        Error(QStringLiteral("Constant value expected"));
    }
    // Added last, so the expression cannot use the constant it defines.
    CurrentTable->AddSymbol(std::make_unique<TConstSymbol>(name, constant->Data, constant->Typ));
}

// Reads one declaration; the next type needs its own TYPE. The new type enters the table only
// after it is parsed, so it cannot name itself in its own body unless a forward class declaration
// came first.
void TvsCompiler::ParseTypeDecl()
{
    const QString name = TakeName(QStringLiteral("Name expected"));
    Expect(T::ttEQ, QStringLiteral("\"=\" expected"));
    std::unique_ptr<TTypeSymbol> created;
    // created receives a new type to be added below. It stays null when ParseClassType filled in a
    // forward class, which the table already owns.
    ParseType(name, &created);
    if (!created) {
        return; // a forward-declared class, now complete
    }
    CheckNameFree(name);
    CurrentTable->AddSymbol(std::move(created));
}

// Settles who owns a new type. A named one goes to the caller through created and from there into
// the symbol table; an inline one goes on the current table's destruction list, so the returned
// plain pointer stays good as long as that table.
TTypeSymbol* TvsCompiler::Keep(std::unique_ptr<TTypeSymbol> typ, const QString& name,
                               std::unique_ptr<TTypeSymbol>* created)
{
    TTypeSymbol* raw = typ.get();
    if (!name.isEmpty() && created != nullptr) {
        *created = std::move(typ);
    } else {
        CurrentTable->AddToDestructionList(std::move(typ));
    }
    return raw;
}

// Reads a type for a declaration (name set, created given) or for inline use, as in a variable,
// field or parameter (empty name, created null). Inline use of an existing type returns that type
// itself; a declaration wraps it in an alias under the new name.
TTypeSymbol* TvsCompiler::ParseType(const QString& name, std::unique_ptr<TTypeSymbol>* created)
{
    // Types nest through records and arrays; their captions and checks recurse as deep.
    const TNestingGuard nesting(Depth);
    if (nesting.TooDeep()) {
        Error(TypeTooDeep);
    }
    if (Tok->Accept(T::ttRECORD)) {
        return ParseRecordType(name, created);
    }
    if (Tok->Accept(T::ttARRAY)) {
        return ParseArrayType(name, created);
    }
    if (Tok->Accept(T::ttCLASS)) {
        return ParseClassType(name, created);
    }
    TTypeSymbol* base = ParseTypeName();
    if (name.isEmpty()) {
        return base;
    }
    return Keep(std::make_unique<TAliasSymbol>(name, base), name, created);
}

// Finds a type by Name or Unit.Name. After a unit name only that unit's own table is searched.
// Aliases are resolved here, so callers compare and store the real type.
TTypeSymbol* TvsCompiler::ParseTypeName()
{
    QString typeName = TakeName(QStringLiteral("Type expected"));
    TSymbol* sym = CurrentTable->FindSymbol(typeName);
    if (auto* unit = dynamic_cast<TUnitSymbol*>(sym)) {
        Expect(T::ttDOT, QStringLiteral("Dot \".\" expected"));
        typeName = TakeName(QStringLiteral("Name expected"));
        sym = unit->Table->FindLocal(typeName);
    }
    if (sym == nullptr) {
        Error(QStringLiteral("Type \"%1\" not found").arg(typeName));
    }
    TTypeSymbol* typ = Unaliased(sym);
    if (typ == nullptr) {
        Error(QStringLiteral("%1 is not a Type!").arg(typeName));
    }
    return typ;
}

// Collects members group by group until END; the last group may go without ";". A repeated member
// is noted at its own position and skipped, and parsing goes on to find further errors.
TTypeSymbol* TvsCompiler::ParseRecordType(const QString& name, std::unique_ptr<TTypeSymbol>* created)
{
    auto record = std::make_unique<TRecordSymbol>(name);
    while (!Tok->Accept(T::ttEND)) {
        std::vector<std::pair<QString, TScriptPos>> names;
        do {
            if (!Tok->Check(T::ttName)) {
                Error(QStringLiteral("Name expected"));
            }
            names.emplace_back(Tok->Current()->Text, Tok->ErrorPos);
            Tok->Drop();
        } while (Tok->Accept(T::ttCOMMA));
        Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
        TTypeSymbol* typ = ParseType(QString(), nullptr);
        for (const auto& [memberName, pos] : names) {
            if (record->Members.FindLocal(memberName) != nullptr) {
                Msgs->AddSyntaxError(pos, QStringLiteral("Name \"%1\" already exists").arg(memberName));
                continue;
            }
            record->AddMember(std::make_unique<TMemberSymbol>(memberName, typ));
        }
        CheckDataSize(record.get());
        if (!Tok->Accept(T::ttSEMI)) {
            Expect(T::ttEND, QStringLiteral("END expected"));
            break;
        }
    }
    return Keep(std::move(record), name, created);
}

TTypeSymbol* TvsCompiler::ParseArrayType(const QString& name, std::unique_ptr<TTypeSymbol>* created)
{
    Expect(T::ttALEFT, QStringLiteral("\"[\" expected"));
    auto bound = [this]() {
        const TScriptPos pos = CurrentPos();
        TExprPtr expr = ParseExpression();
        SimplifyInPlace(expr);
        TConstExpr* constant = AsConst(expr.get());
        if (constant == nullptr) {
            ErrorAt(pos, QStringLiteral("Bound isn't a constant expression"));
        }
        // The type must be TypInteger itself; a compatible type is not enough.
        if (constant->Typ != Prog->TypInteger) {
            ErrorAt(pos, QStringLiteral("Bound isn't of type integer"));
        }
        return constant->Data.front().ToInt();
    };
    std::vector<std::pair<int, int>> ranges;
    do {
        const int low = bound();
        Expect(T::ttDOTDOT, QStringLiteral("\"..\" expected"));
        const int high = bound();
        if (low > high) {
            Error(QStringLiteral("Lower bound is bigger than upper bound!"));
        }
        ranges.emplace_back(low, high);
    } while (Tok->Accept(T::ttCOMMA));
    Expect(T::ttARIGHT, QStringLiteral("\"]\" expected"));
    Expect(T::ttOF, QStringLiteral("OF expected"));
    // Every range is one more array type around the element type.
    const TNestingGuard nesting(Depth, static_cast<int>(ranges.size()));
    if (nesting.TooDeep()) {
        Error(TypeTooDeep);
    }
    TTypeSymbol* element = ParseType(QString(), nullptr);
    // array [a..b, c..d] of T is an array a..b of arrays c..d of T: built from the inside out.
    for (size_t i = ranges.size(); i-- > 0;) {
        const auto [low, high] = ranges[i];
        // Computed in 64 bits because high - low + 1 can exceed an int, as for
        // -2147483648..2147483647. An element of size 0 counts as 1, which bounds the number of
        // elements as well.
        if ((std::int64_t(high) - low + 1) * std::max(1, element->Size) > Prog->Stack().MaxSize) {
            Error(QStringLiteral("Maximal data size exceeded (%1 Variants)").arg(Prog->Stack().MaxSize));
        }
        auto array = std::make_unique<TArraySymbol>(i == 0 ? name : QString(), low, high, element);
        // i == 0 is the outermost array: it alone carries the declared name and goes out through
        // created.
        element = i == 0 ? Keep(std::move(array), name, created) : Keep(std::move(array), QString(), nullptr);
    }
    return element;
}

// Looks only at the innermost table and the current routine's parameters, so a name from an outer
// scope may be declared again. The parameter test also holds inside nested blocks of the routine,
// where a variable could otherwise hide a parameter.
void TvsCompiler::CheckNameFree(const QString& name)
{
    bool taken = CurrentTable->FindLocal(name) != nullptr;
    if (auto* proc = dynamic_cast<TProcedure*>(CurrentProg); proc != nullptr && proc->Func != nullptr) {
        taken = taken || proc->Func->Params.FindLocal(name) != nullptr;
    }
    if (taken) {
        Error(QStringLiteral("Name \"%1\" already exists").arg(name));
    }
}

// Picks the node by two questions: is the symbol a var parameter, and does its level equal that of
// the code being compiled? A variable of an enclosing routine or of the main program, seen from
// inside a routine, takes the Parent form.
TExprPtr TvsCompiler::MakeVarExpr(TDataSymbol* dataSym, const TScriptPos& pos)
{
    const bool local = dataSym->Level == CurrentProg->Level();
    if (dynamic_cast<TVarParamSymbol*>(dataSym) != nullptr) {
        return local ? std::make_unique<TVarParamExpr>(CurrentProg, pos, dataSym)
                     : std::make_unique<TVarParamParentExpr>(CurrentProg, pos, dataSym);
    }
    return local ? std::make_unique<TVarExpr>(CurrentProg, pos, dataSym)
                 : std::make_unique<TVarParentExpr>(CurrentProg, pos, dataSym);
}

// ---- compiler switches and include files ---------------------------------------------------

void TvsCompiler::InstallSwitchHandler(TTokenizer& tokenizer)
{
    // The handler tells the tokenizer whether a switch is known. An unknown one is noted without
    // stopping the parse. The names match in upper case only, the form in which ParseSwitch
    // compares them too.
    tokenizer.OnSwitch = [this, &tokenizer](const QString& name) {
        static const QSet<QString> accepted = {"INCLUDE", "I", "ADAPTER", "A"};
        if (accepted.contains(name)) {
            return true;
        }
        Msgs->AddSyntaxError(tokenizer.ErrorPos, QStringLiteral("Compilerswitch \"%1\" unknown").arg(name));
        return false;
    };
}

// Asks the OnInclude callback first and searches the script paths only if that leaves the text
// empty. sourceName becomes the given name or the path found; it is handed to the tokenizer of
// that text and is the base of the self-inclusion test.
QString TvsCompiler::FetchIncludeText(const QString& fileName, const TScriptPos& switchPos,
                                      QString& sourceName)
{
    QString text;
    if (Config->OnInclude) {
        Config->OnInclude(fileName, text);
    }
    sourceName = fileName;
    if (text.isEmpty()) {
        const QString path = FindIncludeFile(fileName, Config->ScriptPaths());
        if (path.isEmpty()) {
            ErrorAt(switchPos, QStringLiteral("Couldn't find file \"%1\" on input paths").arg(fileName));
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ErrorAt(switchPos, file.errorString());
        }
        text = DecodeScriptText(file.readAll());
        sourceName = path;
    }
    return text;
}

// Parses an include switch by running ParseScript on the other text with a tokenizer of its own
// and returns the block as one statement. Depth goes on counting, so nesting adds up across files.
TExprPtr TvsCompiler::ParseSwitch()
{
    const QString switchName = Tok->Current()->Text;
    const TScriptPos switchPos = Tok->Current()->Pos;
    Tok->Drop();
    if (!Tok->Check(T::ttStrVal)) {
        Error(QStringLiteral("Name of include file expected"));
    }
    const QString fileName = Tok->Current()->Text;
    Tok->Drop();

    QString sourceName;
    QString text = FetchIncludeText(fileName, switchPos, sourceName);
    const QString key = NormalizeSourceName(sourceName);
    // The chain holds just the files that are open now: a file may be included twice in a row, but
    // not from within itself, directly or through others.
    if (IncludeChain.contains(key)) {
        ErrorAt(switchPos, QStringLiteral("File \"%1\" includes itself").arg(key));
    }
    if (IncludeChain.size() >= MaxIncludeDepth) {
        ErrorAt(switchPos, QStringLiteral("Include files nested too deeply"));
    }
    if ((switchName == QLatin1String("ADAPTER") || switchName == QLatin1String("A")) &&
        Config->Adapter != nullptr) {
        try {
            text = Config->Adapter->Adapt(text, *Msgs);
        } catch (const EScriptError&) {
            // This one is already in the message list; any other exception still needs a position
            // and becomes an error at the switch.
            throw;
        } catch (const std::exception& e) {
            ErrorAt(switchPos, QString::fromStdString(e.what()));
        }
    }

    IncludeChain << key;
    std::unique_ptr<TBlockExpr> block;
    {
        TTokenizer tokenizer(text, *Msgs, sourceName);
        InstallSwitchHandler(tokenizer);
        TRestore<TTokenizer*> current(Tok, &tokenizer);
        block = ParseScript();
    }
    IncludeChain.removeLast();

    // The rest of the switch up to its "}" is skipped; the "}" stands for the statement's ";".
    while (Tok->HasMore() && !Tok->Check(T::ttCRIGHT)) {
        Tok->Drop();
    }
    if (Tok->HasMore()) {
        // Retyped rather than dropped, because the caller still expects a ";" after the statement.
        Tok->Current()->Kind = T::ttSEMI;
    }
    return block;
}

// ---- tokens and messages -------------------------------------------------------------------

void TvsCompiler::Error(const QString& text)
{
    // Does not return: the callers go on as if the tested condition holds, for example by using a
    // pointer they have just tested for null. The position is that of the token looked at last.
    Msgs->RaiseSyntaxError(Tok->ErrorPos, text);
}

void TvsCompiler::ErrorAt(const TScriptPos& pos, const QString& text)
{
    Msgs->RaiseSyntaxError(pos, text);
}

TScriptPos TvsCompiler::CurrentPos()
{
    return Tok->HasMore() ? Tok->Current()->Pos : Tok->ErrorPos;
}

bool TvsCompiler::CheckAny(std::initializer_list<TTokenType> kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [this](TTokenType kind) { return Tok->Check(kind); });
}

void TvsCompiler::Expect(TTokenType kind, const QString& missingMessage)
{
    if (!Tok->Accept(kind)) {
        Error(missingMessage);
    }
}

// ---- statements ----------------------------------------------------------------------------

TExprPtr TvsCompiler::ParseInstruction()
{
    // A body after THEN, DO or ELSE arrives here: either a BEGIN block or one statement. At the
    // end of the text an empty statement is returned, since ParseStatement needs a current token.
    if (Tok->Check(T::ttBEGIN)) {
        Tok->Drop();
        return ParseBlock({T::ttEND});
    }
    if (Tok->HasMore()) {
        return ParseStatement();
    }
    return std::make_unique<TNullExpr>(CurrentProg, Tok->ErrorPos);
}

// Parses items up to one of endTokens, consumes that token and reports it through endFound if
// asked. The block gets its own symbol table, so its names are known only inside it.
std::unique_ptr<TBlockExpr> TvsCompiler::ParseBlock(std::initializer_list<TTokenType> endTokens,
                                                    TTokenType* endFound)
{
    const TNestingGuard nesting(Depth);
    if (nesting.TooDeep()) {
        Error(QStringLiteral("Statements nested too deeply"));
    }
    // The parent's address generator is shared, so the block's variables get their addresses from
    // the same source as those around it.
    auto table = std::make_unique<TSymbolTable>(CurrentTable, CurrentTable->AddrGenerator);
    auto block = std::make_unique<TBlockExpr>(CurrentProg, CurrentPos(), std::move(table));
    TRestore<TSymbolTable*> scope(CurrentTable, block->Table.get());
    for (;;) {
        if (!Tok->HasMore()) {
            Error(QStringLiteral("End of block expected"));
        }
        for (TTokenType end : endTokens) {
            if (Tok->Accept(end)) {
                if (endFound != nullptr) {
                    *endFound = end;
                }
                return block;
            }
        }
        if (TExprPtr item = ParseBlockItem()) {
            block->AddStatement(std::move(item));
        }
        // The ";" may be missing before an end token. At the end of the text the loop's first test
        // reports the unfinished block instead.
        if (!Tok->Accept(T::ttSEMI) && Tok->HasMore() && !CheckAny(endTokens)) {
            Error(QStringLiteral("\";\" expected."));
        }
    }
}

// Chooses the parser by the first token, which must exist. Sub-parsers such as ParseIf take
// Tok->ErrorPos as the statement's position, so no other token may be checked between here and
// their first line.
TExprPtr TvsCompiler::ParseStatement()
{
    const TNestingGuard nesting(Depth);
    if (nesting.TooDeep()) {
        Error(QStringLiteral("Statements nested too deeply"));
    }
    Tok->Check(Tok->Current()->Kind); // the statement's first token is the error position
    const TScriptPos pos = Tok->ErrorPos;
    switch (Tok->Current()->Kind) {
    case T::ttIF:
        return ParseIf();
    case T::ttCASE:
        return ParseCase();
    case T::ttFOR:
        return ParseFor();
    case T::ttFORSENSORS:
    case T::ttFORSTATIONS:
    case T::ttFORREGIONS:
        return ParseStationLoop(Tok->Current()->Kind);
    case T::ttWHILE:
        return ParseWhile();
    case T::ttREPEAT:
        return ParseRepeat();
    case T::ttTRY:
        return ParseTry();
    case T::ttRAISE:
        return ParseRaise();
    case T::ttBREAK:
        Tok->Drop();
        return std::make_unique<TBreakExpr>(CurrentProg, pos);
    case T::ttEXIT:
        Tok->Drop();
        return std::make_unique<TExitExpr>(CurrentProg, pos);
    case T::ttCONTINUE:
        Tok->Drop();
        return std::make_unique<TContinueExpr>(CurrentProg, pos);
    case T::ttName:
    case T::ttINHERITED:
        return ParseNameStatement();
    case T::ttSwitch:
        return ParseSwitch();
    default:
        // The token is not consumed: this is an empty statement, as in "begin ; end", and a token
        // that cannot follow one is left to the caller to report.
        return std::make_unique<TNullExpr>(CurrentProg, pos);
    }
}

// Handles statements that start with a name: assignments and calls. ParseDesignator(true) may
// already consume ":=" and the value, for properties and external variables, so an ":=" still
// present here belongs to a plain data place. Without one, the result must be a call or such a
// finished assignment.
TExprPtr TvsCompiler::ParseNameStatement()
{
    TExprPtr designator = ParseDesignator(true);
    if (Tok->Check(T::ttASSIGN)) {
        TDataExpr* target = AsData(designator.get());
        if (target == nullptr || !target->IsWritable) {
            Error(QStringLiteral("Can't assign a value to the left-side argument!"));
        }
        return ParseAssignment(std::move(designator));
    }
    if (auto* call = dynamic_cast<TFuncExpr*>(designator.get())) {
        call->IsInstruction = true;
        return designator;
    }
    if (dynamic_cast<TAssignExpr*>(designator.get()) == nullptr) {
        Error(QStringLiteral("Invalid Instruction - function or assignment expected"));
    }
    return designator;
}

// Expects ":=" to be the current token, checked but not dropped.
TExprPtr TvsCompiler::ParseAssignment(TExprPtr target)
{
    const TScriptPos pos = Tok->ErrorPos; // the ":=" just checked
    Tok->Drop();
    TExprPtr value = ParseExpression();
    if (value->Typ == nullptr) {
        ErrorAt(pos, QStringLiteral("Assignment's right-side-argument has no returntype!"));
    }
    std::unique_ptr<TAssignExpr> assign;
    // Data wider than one slot, such as a larger record or array, goes to TAssignDataExpr. A value
    // of size 1, or one that is no data place, takes the plain node.
    if (AsData(value.get()) != nullptr && value->Typ->Size > 1) {
        assign = std::make_unique<TAssignDataExpr>(CurrentProg, pos, std::move(target), std::move(value));
    } else {
        assign = std::make_unique<TAssignExpr>(CurrentProg, pos, std::move(target), std::move(value));
    }
    assign->CheckTypes();
    return assign;
}

// An ELSE belongs to the nearest IF, because the inner ParseInstruction takes it before the outer
// one looks. Without ELSE, elseExpr stays null.
TExprPtr TvsCompiler::ParseIf()
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    TExprPtr cond = ParseExpression();
    Expect(T::ttTHEN, QStringLiteral("Then expected"));
    TExprPtr thenExpr = ParseInstruction();
    TExprPtr elseExpr;
    if (Tok->Accept(T::ttELSE)) {
        elseExpr = ParseInstruction();
    }
    auto node = std::make_unique<TIfExpr>(CurrentProg, pos, std::move(cond), std::move(thenExpr),
                                          std::move(elseExpr));
    node->CheckTypes();
    return node;
}

// Each branch is a list of labels with one instruction: "1, 3..5: x" makes a compare and a range
// condition that share x. An ELSE part runs up to END, which ParseBlock consumes.
TExprPtr TvsCompiler::ParseCase()
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    auto node = std::make_unique<TCaseExpr>(CurrentProg, pos, ParseExpression());
    Expect(T::ttOF, QStringLiteral("OF expected"));
    while (!Tok->Accept(T::ttEND)) {
        if (Tok->Accept(T::ttELSE)) {
            node->ElseExpr = ParseBlock({T::ttEND});
            break;
        }
        std::vector<std::unique_ptr<TCaseCondition>> items;
        do {
            TExprPtr first = ParseExpression();
            std::unique_ptr<TCaseCondition> item;
            if (Tok->Accept(T::ttDOTDOT)) {
                item = std::make_unique<TRangeCaseCondition>(std::move(first), ParseExpression());
            } else {
                item = std::make_unique<TCompareCaseCondition>(std::move(first));
            }
            item->CheckTypes(node->ValueExpr->Typ);
            items.push_back(std::move(item));
        } while (Tok->Accept(T::ttCOMMA));
        Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
        node->AddConditions(std::move(items), ParseInstruction());
        if (!Tok->Accept(T::ttSEMI) && !Tok->Check(T::ttELSE) && !Tok->Check(T::ttEND)) {
            Error(QStringLiteral("\";\" expected."));
        }
    }
    return node;
}

// The node is built before the body is read, and CheckTypes follows when all parts are in place.
TExprPtr TvsCompiler::ParseFor()
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    TExprPtr variable = ParseLoopVariable();
    Expect(T::ttASSIGN, QStringLiteral("\":=\" expected"));
    TExprPtr from = ParseExpression();
    bool upward = true;
    if (Tok->Accept(T::ttDOWNTO)) {
        upward = false;
    } else if (!Tok->Accept(T::ttTO)) {
        Error(QStringLiteral("TO or DOWNTO expected"));
    }
    TExprPtr to = ParseExpression();
    Expect(T::ttDO, QStringLiteral("DO expected"));
    auto node = std::make_unique<TForExpr>(CurrentProg, pos, std::move(variable), std::move(from),
                                           std::move(to), upward);
    node->DoExpr = ParseInstruction();
    node->CheckTypes();
    return node;
}

// Shared by the FOR loops. The designator is read as a value, with isWrite false, so an ":=" after
// it stays for the caller. Only a data place is accepted, since the loop has to store into it.
TExprPtr TvsCompiler::ParseLoopVariable()
{
    if (!Tok->Check(T::ttName) && !Tok->Check(T::ttINHERITED)) {
        Error(QStringLiteral("Variable expected"));
    }
    TExprPtr variable = ParseDesignator(false);
    if (AsData(variable.get()) == nullptr) {
        Error(QStringLiteral("Variable expected"));
    }
    return variable;
}

// Three loops with one grammar: a variable, an optional second one for the name, then a part that
// depends on the kind. FORSENSORS requires OF with a station expression, FORSTATIONS may have OF
// with an area variable, and FORREGIONS has no OF.
TExprPtr TvsCompiler::ParseStationLoop(TTokenType kind)
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    TExprPtr variable = ParseLoopVariable();
    TExprPtr nameVariable;
    if (Tok->Accept(T::ttCOMMA)) {
        nameVariable = ParseLoopVariable();
        if (SameDataPlace(variable.get(), nameVariable.get())) {
            Error(QStringLiteral("Same Variables not allowed"));
        }
    }
    auto body = [this]() {
        Expect(T::ttDO, QStringLiteral("DO expected"));
        return ParseInstruction();
    };
    if (kind == T::ttFORSENSORS) {
        auto node = std::make_unique<TForSensorsExpr>(CurrentProg, pos);
        Expect(T::ttOF, QStringLiteral("OF expected"));
        node->StationExpr = ParseExpression();
        node->VarExpr = std::move(variable);
        node->NameVarExpr = std::move(nameVariable);
        node->DoExpr = body();
        return node;
    }
    if (kind == T::ttFORSTATIONS) {
        auto node = std::make_unique<TForStationsExpr>(CurrentProg, pos);
        if (Tok->Accept(T::ttOF)) {
            node->AreaExpr = ParseExpression();
            if (AsData(node->AreaExpr.get()) == nullptr) {
                Error(QStringLiteral("Variable expected"));
            }
        }
        node->VarExpr = std::move(variable);
        node->NameVarExpr = std::move(nameVariable);
        node->DoExpr = body();
        return node;
    }
    auto node = std::make_unique<TForRegionsExpr>(CurrentProg, pos);
    node->VarExpr = std::move(variable);
    node->NameVarExpr = std::move(nameVariable);
    node->DoExpr = body();
    return node;
}

TExprPtr TvsCompiler::ParseWhile()
{
    auto node = std::make_unique<TWhileExpr>(CurrentProg, Tok->ErrorPos);
    Tok->Drop();
    node->CondExpr = ParseExpression();
    Expect(T::ttDO, QStringLiteral("DO expected"));
    node->LoopExpr = ParseInstruction();
    node->CheckTypes();
    return node;
}

TExprPtr TvsCompiler::ParseRepeat()
{
    auto node = std::make_unique<TRepeatExpr>(CurrentProg, Tok->ErrorPos);
    Tok->Drop();
    // The body's scope ends at UNTIL, so variables declared inside cannot be used in the
    // condition.
    node->LoopExpr = ParseBlock({T::ttUNTIL});
    node->CondExpr = ParseExpression();
    node->CheckTypes();
    return node;
}

// One TRY leads to two nodes: the end token that stopped the first block decides between FINALLY
// and EXCEPT. EXCEPT has either a plain handler block or a list of ON clauses with an optional
// ELSE.
TExprPtr TvsCompiler::ParseTry()
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    TTokenType end = T::ttNone;
    TExprPtr tryBlock = ParseBlock({T::ttEXCEPT, T::ttFINALLY}, &end);
    if (end == T::ttFINALLY) {
        auto node = std::make_unique<TFinallyExpr>(CurrentProg, pos);
        node->TryExpr = std::move(tryBlock);
        node->HandlerExpr = ParseBlock({T::ttEND});
        return node;
    }
    auto node = std::make_unique<TExceptExpr>(CurrentProg, pos);
    node->TryExpr = std::move(tryBlock);
    if (!Tok->Check(T::ttON)) {
        node->HandlerExpr = ParseBlock({T::ttEND});
        return node;
    }
    while (Tok->Check(T::ttON)) {
        const TScriptPos handlerPos = Tok->ErrorPos;
        Tok->Drop();
        const QString varName = TakeName(QStringLiteral("Name expected"));
        Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
        const QString className = TakeName(QStringLiteral("Name expected"));
        auto* cls = dynamic_cast<TClassSymbol*>(CurrentTable->FindSymbol(className));
        if (cls == nullptr) {
            Error(QStringLiteral("Class \"%1\" not found").arg(className));
        }
        Expect(T::ttDO, QStringLiteral("DO expected"));
        // The variable is visible only in the handler's instruction; the handler then owns it.
        TDataSymbol* var = CurrentTable->Add(std::make_unique<TDataSymbol>(varName, cls));
        TExprPtr instruction = ParseInstruction();
        // The symbol leaves the table without being destroyed, as nodes in the instruction may
        // point to it.
        std::unique_ptr<TDataSymbol> owned(static_cast<TDataSymbol*>(CurrentTable->Remove(var).release()));
        auto handler = std::make_unique<TExceptDoExpr>(CurrentProg, handlerPos, std::move(owned));
        handler->DoBlockExpr = std::move(instruction);
        node->DoExprs.push_back(std::move(handler));
        if (!Tok->Accept(T::ttSEMI) && !Tok->Check(T::ttEND) && !Tok->Check(T::ttELSE)) {
            Error(QStringLiteral("\";\" expected."));
        }
    }
    if (Tok->Accept(T::ttELSE)) {
        node->ElseExpr = ParseBlock({T::ttEND});
    } else {
        Expect(T::ttEND, QStringLiteral("END expected"));
    }
    return node;
}

// Accepts a constructor call only: "raise EFoo.Create(...)" passes, a variable holding an
// exception object does not.
TExprPtr TvsCompiler::ParseRaise()
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    if (!Tok->Check(T::ttName) && !Tok->Check(T::ttINHERITED)) {
        Error(QStringLiteral("Constructor expected"));
    }
    TExprPtr object = ParseDesignator(false);
    if (dynamic_cast<TConstructorStaticExpr*>(object.get()) == nullptr &&
        dynamic_cast<TConstructorVirtualExpr*>(object.get()) == nullptr) {
        Error(QStringLiteral("Constructor expected"));
    }
    return std::make_unique<TRaiseExpr>(CurrentProg, pos, std::move(object));
}

// ---- expressions ---------------------------------------------------------------------------

void TvsCompiler::CheckChainHeight(TExpr& node)
{
    // Chains such as a + b + c are built in a loop, so Depth stays level while each operator makes
    // the tree taller. Adding the height of the tree to Depth keeps later recursive walks over it
    // within MaxNesting.
    if (Depth + node.Height() > MaxNesting) {
        Error(QStringLiteral("Expression nested too deeply"));
    }
}

// The loosest level: comparisons and IS, whose operands are ParseAdditive expressions. They group
// to the left, so a = b = c is (a = b) = c.
TExprPtr TvsCompiler::ParseExpression()
{
    const TNestingGuard nesting(Depth);
    if (nesting.TooDeep()) {
        Error(QStringLiteral("Expression nested too deeply"));
    }
    TExprPtr left = ParseAdditive();
    for (;;) {
        const std::pair<T, TRelOp> relations[] = {
            {T::ttEQ, TRelOp::Equal},    {T::ttNOTEQ, TRelOp::NotEqual},
            {T::ttLESS, TRelOp::Less},   {T::ttLESSEQ, TRelOp::LessEqual},
            {T::ttGTR, TRelOp::Greater}, {T::ttGTREQ, TRelOp::GreaterEqual}};
        std::unique_ptr<TExpr> node;
        for (const auto& [token, relation] : relations) {
            if (Tok->Check(token)) {
                const TScriptPos pos = Tok->ErrorPos;
                Tok->Drop();
                node = std::make_unique<TRelOpExpr>(CurrentProg, pos, std::move(left), ParseAdditive(),
                                                    relation);
                break;
            }
        }
        if (!node && Tok->Check(T::ttIS)) {
            const TScriptPos pos = Tok->ErrorPos;
            Tok->Drop();
            node = std::make_unique<TIsOpExpr>(CurrentProg, pos, std::move(left), ParseAdditive());
        }
        if (!node) {
            return left;
        }
        node->CheckTypes();
        left = std::move(node);
        CheckChainHeight(*left);
    }
}

namespace {

template <class TNode>
TExprPtr MakeBinary(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right)
{
    TExprPtr node = std::make_unique<TNode>(prog, pos, std::move(left), std::move(right));
    node->CheckTypes();
    return node;
}

} // namespace

// Parses one precedence level: operands come from the next tighter level, given as a method, and
// are joined from left to right, so a - b - c is (a - b) - c.
TExprPtr TvsCompiler::ParseBinaryLevel(TExprPtr (TvsCompiler::*operand)(),
                                       std::initializer_list<TBinaryOperator> operators)
{
    TExprPtr left = (this->*operand)();
    for (;;) {
        // Taken before Accept consumes the operator, so the node carries the operator's position.
        const TScriptPos pos = CurrentPos();
        // Accept consumes the token on a match, and find_if stops there, so one operator at most
        // is taken.
        const auto op = std::find_if(operators.begin(), operators.end(),
                                     [this](const TBinaryOperator& o) { return Tok->Accept(o.Token); });
        if (op == operators.end()) {
            return left;
        }
        left = op->Make(CurrentProg, pos, std::move(left), (this->*operand)());
        CheckChainHeight(*left);
    }
}

TExprPtr TvsCompiler::ParseAdditive()
{
    return ParseBinaryLevel(&TvsCompiler::ParseMultiplicative, {{T::ttPLUS, &MakeBinary<TAddExpr>},
                                                                {T::ttMINUS, &MakeBinary<TSubExpr>},
                                                                {T::ttOR, &MakeBinary<TOrExpr>},
                                                                {T::ttXOR, &MakeBinary<TXorExpr>}});
}

// AND ranks with multiplication, above comparisons: a < b and c < d reads as (a < (b and c)) < d,
// so scripts need parentheses around each comparison.
TExprPtr TvsCompiler::ParseMultiplicative()
{
    return ParseBinaryLevel(&TvsCompiler::ParseUnary, {{T::ttTIMES, &MakeBinary<TMultExpr>},
                                                       {T::ttDIVIDE, &MakeBinary<TDivideExpr>},
                                                       {T::ttDIV, &MakeBinary<TDivExpr>},
                                                       {T::ttMOD, &MakeBinary<TModExpr>},
                                                       {T::ttAND, &MakeBinary<TAndExpr>},
                                                       {T::ttAS, &MakeBinary<TAsOpExpr>}});
}

// The tightest level: signs, NOT, parentheses, literals and names. A sign applies to the next
// operand only, so -a * b is (-a) * b, and NOT a = b is (NOT a) = b.
TExprPtr TvsCompiler::ParseUnary()
{
    // A parenthesis costs two levels, one here and one in ParseExpression.
    const TNestingGuard nesting(Depth);
    if (nesting.TooDeep()) {
        Error(QStringLiteral("Expression nested too deeply"));
    }
    if (!Tok->HasMore()) {
        Error(QStringLiteral("Expression expected"));
    }
    // token refers to the tokenizer's current token, so its position is copied and literal nodes
    // are built before Drop.
    const TToken& token = *Tok->Current();
    Tok->Check(token.Kind);
    const TScriptPos pos = token.Pos;
    TExprPtr node;
    switch (token.Kind) {
    case T::ttPLUS:
        Tok->Drop();
        return ParseUnary();
    case T::ttMINUS:
        Tok->Drop();
        node = std::make_unique<TNegExpr>(CurrentProg, pos, ParseUnary());
        node->CheckTypes();
        return node;
    case T::ttNOT:
        Tok->Drop();
        node = std::make_unique<TNotExpr>(CurrentProg, pos, ParseUnary());
        node->CheckTypes();
        return node;
    case T::ttBLEFT:
        Tok->Drop();
        node = ParseExpression();
        Expect(T::ttBRIGHT, QStringLiteral("\")\" expected."));
        return node;
    case T::ttNIL:
        Tok->Drop();
        return std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(0), Prog->TypNil);
    case T::ttTRUE:
        Tok->Drop();
        return std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(true), Prog->TypBoolean);
    case T::ttFALSE:
        Tok->Drop();
        return std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(false), Prog->TypBoolean);
    case T::ttIntVal:
        node = std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(token.IntValue), Prog->TypInteger);
        Tok->Drop();
        return node;
    case T::ttFloatVal:
        node = std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(token.FloatValue), Prog->TypFloat);
        Tok->Drop();
        return node;
    case T::ttStrVal:
        node = std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(token.Text), Prog->TypString);
        Tok->Drop();
        return node;
    case T::ttName:
    case T::ttINHERITED:
        return ParseDesignator(false);
    default:
        Error(QStringLiteral("Expression expected"));
    }
}

// ---- names and selectors -------------------------------------------------------------------

TMethodSymbol* TvsCompiler::CurrentMethod() const
{
    // Walks outward, so code in a routine nested in a method still finds that method. Null means
    // the code is in no method.
    for (TProgram* prog = CurrentProg; prog != nullptr; prog = prog->Parent) {
        if (auto* proc = dynamic_cast<TProcedure*>(prog)) {
            if (auto* method = dynamic_cast<TMethodSymbol*>(proc->Func)) {
                return method;
            }
        }
    }
    return nullptr;
}

TExprPtr TvsCompiler::SelfExpr(const TScriptPos& pos)
{
    // Valid only inside a method, where CurrentMethod is not null.
    return MakeVarExpr(CurrentMethod()->SelfSym, pos);
}

// isWrite says that the designator starts a statement and may be the target of ":=". The methods
// called here then handle an assignment to a property themselves, since it may have to become a
// setter call.
TExprPtr TvsCompiler::ParseDesignator(bool isWrite)
{
    TExprPtr expr = Tok->Check(T::ttINHERITED) ? ParseInherited(isWrite) : ParseNameDesignator(isWrite);
    return ParseSelectors(std::move(expr), isWrite);
}

// A call may have no parentheses or empty ones; both mean no arguments. CheckTypes runs in either
// case, so a call without arguments is checked as well.
void TvsCompiler::ParseArguments(TFuncExpr& call)
{
    if (Tok->Accept(T::ttBLEFT) && !Tok->Accept(T::ttBRIGHT)) {
        do {
            call.AddArg(ParseExpression());
        } while (Tok->Accept(T::ttCOMMA));
        Expect(T::ttBRIGHT, QStringLiteral("\")\" expected."));
    }
    call.CheckTypes();
}

TExprPtr TvsCompiler::CallMethod(TMethodSymbol* method, TExprPtr base, bool baseIsClassRef,
                                 const TScriptPos& pos)
{
    std::unique_ptr<TFuncExpr> call =
        CreateMethodCallExpr(method, std::move(base), baseIsClassRef, false, pos);
    ParseArguments(*call);
    return call;
}

// Resolves one name and builds the node for what it stands for. The tests run in a fixed order:
// variable, constant, external variable, class, field, property, method, routine, and last a type
// conversion. Fields, properties and methods found without an object work on Self.
TExprPtr TvsCompiler::ParseNameDesignator(bool isWrite)
{
    QString name = TakeName(QStringLiteral("Name expected"));
    const TScriptPos pos = Tok->ErrorPos;
    TSymbol* sym = CurrentTable->FindSymbol(name);
    if (auto* unit = dynamic_cast<TUnitSymbol*>(sym)) {
        Expect(T::ttDOT, QStringLiteral("Dot \".\" expected"));
        name = TakeName(QStringLiteral("Name expected"));
        sym = unit->Table->FindLocal(name);
    }
    if (sym == nullptr) {
        ErrorAt(pos, QStringLiteral("Unknown name \"%1\"").arg(name));
    }
    if (auto* data = dynamic_cast<TDataSymbol*>(sym)) {
        return MakeVarExpr(data, pos);
    }
    if (auto* constant = dynamic_cast<TConstSymbol*>(sym)) {
        return std::make_unique<TConstExpr>(CurrentProg, pos, constant->Data, constant->Typ);
    }
    if (auto* external = dynamic_cast<TExternalVarSymbol*>(sym)) {
        // An assignment to an external variable becomes a call of its WriteFunc with the value as
        // argument.
        if (isWrite && Tok->Check(T::ttASSIGN)) {
            if (!external->WriteFunc) {
                Error(QStringLiteral("Can't set a value for a read-only property!"));
            }
            Tok->Drop();
            auto call = std::make_unique<TFuncExpr>(CurrentProg, pos, external->WriteFunc.get(), true);
            call->AddArg(ParseExpression());
            call->CheckTypes();
            return call;
        }
        // At the start of a statement a bare read makes sense only if a member can follow, so
        // types other than classes and class references need ":=".
        if (isWrite && dynamic_cast<TClassSymbol*>(external->Typ) == nullptr &&
            dynamic_cast<TClassOfSymbol*>(external->Typ) == nullptr) {
            Error(QStringLiteral("\":=\" expected"));
        }
        if (!external->ReadFunc) {
            Error(QStringLiteral("Can't read a write only property!"));
        }
        return std::make_unique<TFuncExpr>(CurrentProg, pos, external->ReadFunc.get(), false);
    }
    if (auto* cls = dynamic_cast<TClassSymbol*>(sym)) {
        // Class(expr) only gives the expression another static type; no node is added for it.
        if (Tok->Accept(T::ttBLEFT)) {
            TExprPtr cast = ParseExpression();
            Expect(T::ttBRIGHT, QStringLiteral("\")\" expected."));
            cast->Typ = cls;
            return cast;
        }
        // A class name alone is a value of its class reference type, held as a constant with the
        // name.
        return std::make_unique<TConstExpr>(CurrentProg, pos, TVariant(cls->Name), cls->ClassOf.get());
    }
    if (auto* field = dynamic_cast<TFieldSymbol*>(sym)) {
        return std::make_unique<TFieldExpr>(CurrentProg, pos, SelfExpr(pos), field);
    }
    if (auto* prop = dynamic_cast<TPropertySymbol*>(sym)) {
        return ParsePropertyAccess(SelfExpr(pos), CurrentMethod()->IsClassMethod, prop, isWrite, pos);
    }
    // A method is a TFuncSymbol too, so it is tested first and left out of the next test. Outside
    // a method it falls through to ParseConversion, which refuses it.
    if (auto* method = dynamic_cast<TMethodSymbol*>(sym); method != nullptr && CurrentMethod() != nullptr) {
        return CallMethod(method, SelfExpr(pos), CurrentMethod()->IsClassMethod, pos);
    }
    if (auto* func = dynamic_cast<TFuncSymbol*>(sym);
        func != nullptr && dynamic_cast<TMethodSymbol*>(sym) == nullptr) {
        auto call = std::make_unique<TFuncExpr>(CurrentProg, pos, func, false);
        ParseArguments(*call);
        return call;
    }
    return ParseConversion(sym, name, pos);
}

// Float and DateTime are the types that can be written like a function. Anything else that got
// this far, such as Integer(x) or a record name, ends in the error.
TExprPtr TvsCompiler::ParseConversion(TSymbol* sym, const QString& name, const TScriptPos& pos)
{
    if (sym != Prog->TypFloat && sym != Prog->TypDateTime) {
        Error(QStringLiteral("Unknown type \"%1\"").arg(name));
    }
    Expect(T::ttBLEFT, QStringLiteral("\"(\" expected."));
    TExprPtr operand = ParseExpression();
    Expect(T::ttBRIGHT, QStringLiteral("\")\" expected."));
    if (sym == Prog->TypFloat) {
        return std::make_unique<TFloatExpr>(CurrentProg, pos, std::move(operand));
    }
    return std::make_unique<TDateTimeExpr>(CurrentProg, pos, std::move(operand));
}

// INHERITED with a name looks that name up in the parent class. Alone, it means the parent's
// method of the same name, which requires that this method overrides or overlaps one. Arguments
// are read from the text; those of the current method are not passed on by themselves.
TExprPtr TvsCompiler::ParseInherited(bool isWrite)
{
    const TScriptPos pos = Tok->ErrorPos;
    Tok->Drop();
    TMethodSymbol* method = CurrentMethod();
    if (method == nullptr) {
        ErrorAt(pos, QStringLiteral("Inherited only in methods allowed"));
    }
    TClassSymbol* parent = method->ClassSymbol->Parent;
    QString name;
    TSymbol* sym = nullptr;
    if (Tok->Check(T::ttName)) {
        name = Tok->Current()->Text;
        Tok->Drop();
        sym = parent != nullptr ? parent->Members.FindSymbol(name) : nullptr;
    } else {
        if (!method->IsOverride && !method->IsOverlap) {
            Error(QStringLiteral("Name expected after INHERITED!"));
        }
        name = method->Name;
        sym = method->ParentMeth;
    }
    if (sym == nullptr || parent == nullptr) {
        Error(QStringLiteral("Method \"%1\" not found in ancestor class").arg(name));
    }
    // Self seen as an instance (or class) of the parent class.
    TExprPtr self = SelfExpr(pos);
    self->Typ = method->IsClassMethod ? static_cast<TTypeSymbol*>(parent->ClassOf.get()) : parent;
    if (auto* inherited = dynamic_cast<TMethodSymbol*>(sym)) {
        // A static call, since a virtual one would lead back to the overriding method.
        auto call = std::make_unique<TMethodStaticExpr>(CurrentProg, pos, inherited, std::move(self), false);
        if (inherited->Kind == TFuncKind::fkConstructor) {
            call->Typ = parent;
        }
        ParseArguments(*call);
        return call;
    }
    if (auto* prop = dynamic_cast<TPropertySymbol*>(sym)) {
        return ParsePropertyAccess(std::move(self), method->IsClassMethod, prop, isWrite, pos);
    }
    Error(QStringLiteral("Name expected after INHERITED!"));
}

// Applies "." and "[...]" repeatedly, each result being the base of the next. A "(" here is an
// error because calls have already read their own arguments.
TExprPtr TvsCompiler::ParseSelectors(TExprPtr expr, bool isWrite)
{
    for (;;) {
        if (Tok->Accept(T::ttDOT)) {
            expr = ParseMember(std::move(expr), isWrite);
        } else if (Tok->Check(T::ttALEFT)) {
            auto* data = AsData(expr.get());
            if (data == nullptr || dynamic_cast<TArraySymbol*>(expr->Typ) == nullptr) {
                Error(QStringLiteral("Not an array!"));
            }
            Tok->Drop();
            const TScriptPos pos = expr->Pos;
            auto array = std::make_unique<TArrayExpr>(CurrentProg, pos, std::move(expr));
            do {
                // Tested again before each index, as every index leads one array further in: a[1,
                // 2] is refused if a has a single dimension.
                if (dynamic_cast<TArraySymbol*>(array->Typ) == nullptr) {
                    Error(QStringLiteral("Not an array!"));
                }
                array->AddIndex(ParseExpression());
            } while (Tok->Accept(T::ttCOMMA));
            Expect(T::ttARIGHT, QStringLiteral("\"]\" expected"));
            expr = std::move(array);
        } else if (Tok->Check(T::ttBLEFT)) {
            Error(QStringLiteral("Not a method!"));
        } else {
            return expr;
        }
        // A long chain of selectors grows the tree without recursion, just like a long sum.
        CheckChainHeight(*expr);
    }
}

TExprPtr TvsCompiler::ParseMember(TExprPtr expr, bool isWrite)
{
    const QString name = TakeName(QStringLiteral("Name expected"));
    const TScriptPos pos = Tok->ErrorPos;
    const QString noMember = QStringLiteral("There's no member with name \"%1\"!").arg(name);
    if (auto* record = dynamic_cast<TRecordSymbol*>(expr->Typ)) {
        auto* member = dynamic_cast<TMemberSymbol*>(record->Members.FindLocal(name));
        TDataExpr* data = AsData(expr.get());
        if (member == nullptr || data == nullptr) {
            Error(noMember);
        }
        // No new node is made: the offset is added to the existing one. With a at offset 2 in r
        // and b at offset 1 in a, r.a.b adds 3 in all.
        data->Offset += member->Offset;
        data->Typ = member->Typ;
        return expr;
    }
    if (auto* cls = dynamic_cast<TClassSymbol*>(expr->Typ)) {
        TSymbol* member = cls->Members.FindSymbol(name);
        if (auto* method = dynamic_cast<TMethodSymbol*>(member)) {
            return CallMethod(method, std::move(expr), false, pos);
        }
        if (auto* field = dynamic_cast<TFieldSymbol*>(member)) {
            return std::make_unique<TFieldExpr>(CurrentProg, pos, std::move(expr), field);
        }
        if (auto* prop = dynamic_cast<TPropertySymbol*>(member)) {
            return ParsePropertyAccess(std::move(expr), false, prop, isWrite, pos);
        }
        Error(noMember);
    }
    if (auto* meta = dynamic_cast<TClassOfSymbol*>(expr->Typ)) {
        TSymbol* member = meta->Class()->Members.FindSymbol(name);
        // A class reference is no object, so only constructors and class methods may be called on
        // it.
        if (auto* method = dynamic_cast<TMethodSymbol*>(member);
            method != nullptr && (method->Kind == TFuncKind::fkConstructor || method->IsClassMethod)) {
            return CallMethod(method, std::move(expr), true, pos);
        }
        if (auto* prop = dynamic_cast<TPropertySymbol*>(member)) {
            return ParsePropertyAccess(std::move(expr), true, prop, isWrite, pos);
        }
        Error(QStringLiteral("Classmethod or constructor expected"));
    }
    Error(QStringLiteral("Neither a record nor an object!"));
}

// Turns a property access into what stands behind it: a field node or a call of the getter or
// setter. isClassRef means object is a class reference, through which fields cannot be reached.
TExprPtr TvsCompiler::ParsePropertyAccess(TExprPtr object, bool isClassRef, TPropertySymbol* prop,
                                          bool isWrite, const TScriptPos& pos)
{
    const QString needsObject = QStringLiteral("Object reference needed to read/write an object field");
    if (isWrite && Tok->Check(T::ttASSIGN)) {
        if (prop->WriteSym == nullptr) {
            Error(QStringLiteral("Can't set a value for a read-only property!"));
        }
        if (auto* field = dynamic_cast<TFieldSymbol*>(prop->WriteSym)) {
            if (isClassRef) {
                Error(needsObject);
            }
            // The ":=" is left in place here, because ParseAssignment drops it itself; the setter
            // branch below has to drop it.
            return ParseAssignment(std::make_unique<TFieldExpr>(CurrentProg, pos, std::move(object), field));
        }
        // ParsePropertyDecl admits only fields and methods, so what is no field is taken as a
        // method.
        auto* method = static_cast<TMethodSymbol*>(prop->WriteSym);
        if (isClassRef && !method->IsClassMethod) {
            Error(QStringLiteral("Write access of property should be a static method"));
        }
        Tok->Drop();
        std::unique_ptr<TFuncExpr> call =
            CreateMethodCallExpr(method, std::move(object), isClassRef, true, pos);
        call->AddArg(ParseExpression());
        call->CheckTypes();
        return call;
    }
    if (prop->ReadSym == nullptr) {
        Error(QStringLiteral("Can't read a write only property!"));
    }
    if (auto* field = dynamic_cast<TFieldSymbol*>(prop->ReadSym)) {
        if (isClassRef) {
            Error(needsObject);
        }
        return std::make_unique<TFieldExpr>(CurrentProg, pos, std::move(object), field);
    }
    std::unique_ptr<TFuncExpr> call = CreateMethodCallExpr(static_cast<TMethodSymbol*>(prop->ReadSym),
                                                           std::move(object), isClassRef, false, pos);
    // A getter takes no argument list from the text, so a "(" after the property ends as an error
    // in ParseSelectors.
    call->CheckTypes();
    return call;
}

// ---- routines ------------------------------------------------------------------------------

void TvsCompiler::ParseRoutine(TFuncKind kind, bool isClassMethod)
{
    // The header returns a symbol that is already in its table, so the body can call the routine
    // itself.
    ParseRoutineBody(ParseRoutineHeader(kind, isClassMethod));
}

// Does nothing for procedures, constructors and destructors, so a ":" after them is left for the
// caller to refuse.
void TvsCompiler::ParseResultType(TFuncSymbol* func, const TScriptPos& errorPos)
{
    if (func->Kind != TFuncKind::fkFunction) {
        return;
    }
    if (!Tok->Accept(T::ttCOLON)) {
        ErrorAt(errorPos, QStringLiteral("Function type expected"));
    }
    func->SetType(ParseType(QString(), nullptr));
}

// Reads a routine's head up to and including its ";" and returns the symbol whose body follows.
// This is a new routine, the earlier symbol of a FORWARD declaration, or a method when the name is
// a class.
TFuncSymbol* TvsCompiler::ParseRoutineHeader(TFuncKind kind, bool isClassMethod)
{
    const QString name = TakeName(QStringLiteral("Name expected"));
    TSymbol* found = CurrentTable->FindSymbol(name);
    if (auto* cls = dynamic_cast<TClassSymbol*>(found)) {
        // A script body bound to a class of the system or of a unit would outlive this program.
        if (!ScriptClasses.contains(cls)) {
            Error(QStringLiteral("Methods of class \"%1\" are implemented by the system").arg(cls->Name));
        }
        return ParseMethodImpl(cls, kind, isClassMethod);
    }
    if (isClassMethod || kind == TFuncKind::fkConstructor || kind == TFuncKind::fkDestructor) {
        Error(QStringLiteral("Class name expected"));
    }
    auto* forwarded = dynamic_cast<TFuncSymbol*>(found);
    // Only a plain routine still waiting for its body counts as forwarded. Any other symbol of
    // that name is ignored here, and CheckNameFree decides whether the name may be declared again.
    if (forwarded != nullptr &&
        (!forwarded->IsForwarded || dynamic_cast<TMethodSymbol*>(forwarded) != nullptr)) {
        forwarded = nullptr;
    }
    if (forwarded == nullptr) {
        CheckNameFree(name);
    }
    auto func = std::make_unique<TFuncSymbol>(name, kind, Prog->Stack().NewLevel(CurrentProg->Level()));
    if (forwarded != nullptr && Tok->Check(T::ttSEMI)) {
        CheckImplementation(forwarded, kind, nullptr); // the implementation may leave the parameters out
    } else {
        ParseParameterList(func.get());
        ParseResultType(func.get(), Tok->ErrorPos);
        if (forwarded != nullptr) {
            CheckImplementation(forwarded, kind, func.get());
        }
    }
    if (!Tok->Check(T::ttSEMI)) {
        Error(QStringLiteral("\";\" expected."));
    }
    // Calls compiled so far point to the forwarded symbol, so that one is kept and gets the body;
    // func served only for the comparison.
    if (forwarded != nullptr) {
        Tok->Drop();
        forwarded->IsForwarded = false;
        return forwarded;
    }
    // The ";" before FORWARD is consumed here, the one after it by the caller.
    if (Tok->PeekNext(T::ttFORWARD)) {
        Tok->Drop();
        Tok->Accept(T::ttFORWARD);
        func->IsForwarded = true;
    } else {
        Tok->Drop();
    }
    return CurrentTable->Add(std::move(func));
}

// Reads groups such as "var a, b: Integer; c: Float" into func. Missing or empty parentheses mean
// no parameters.
void TvsCompiler::ParseParameterList(TFuncSymbol* func)
{
    if (!Tok->Accept(T::ttBLEFT) || Tok->Accept(T::ttBRIGHT)) {
        return;
    }
    do {
        const bool byReference = Tok->Accept(T::ttVAR);
        if (!byReference) {
            // CONST is accepted but makes an ordinary value parameter.
            Tok->Accept(T::ttCONST);
        }
        QStringList names;
        do {
            names << TakeName(QStringLiteral("Name expected"));
        } while (Tok->Accept(T::ttCOMMA));
        Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
        TTypeSymbol* typ = ParseType(QString(), nullptr);
        CheckDataSize(typ);
        for (const QString& name : names) {
            if (byReference) {
                func->AddParam(std::make_unique<TVarParamSymbol>(name, typ));
            } else {
                func->AddParam(std::make_unique<TParamSymbol>(name, typ));
            }
        }
    } while (Tok->Accept(T::ttSEMI));
    Expect(T::ttBRIGHT, QStringLiteral("\")\" expected."));
}

// Compiles the body into a new TProcedure. CurrentProg and CurrentTable point to it until the
// method returns, so variables, defaults and nested routines land in the procedure.
void TvsCompiler::ParseRoutineBody(TFuncSymbol* func)
{
    if (func->IsForwarded) {
        return;
    }
    TProcedure* proc = CurrentProg->CreateProcedure(CurrentTable);
    proc->AssignTo(func);
    TRestore<TProgram*> program(CurrentProg, proc);
    TRestore<TSymbolTable*> scope(CurrentTable, proc->Table.get());
    if (Tok->Accept(T::ttVAR)) {
        // One VAR covers all groups up to BEGIN. Initial values are not possible here, as ";" must
        // follow the type.
        while (!Tok->Check(T::ttBEGIN)) {
            QStringList names;
            do {
                names << TakeName(QStringLiteral("Name expected"));
            } while (Tok->Accept(T::ttCOMMA));
            Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
            const TScriptPos pos = CurrentPos();
            TTypeSymbol* typ = ParseType(QString(), nullptr);
            CheckDataSize(typ);
            Expect(T::ttSEMI, QStringLiteral("\";\" expected."));
            for (const QString& name : names) {
                CheckNameFree(name);
                AddDefaultValue(CurrentTable->Add(std::make_unique<TDataSymbol>(name, typ)), pos);
            }
        }
    }
    const TScriptPos pos = CurrentPos();
    Expect(T::ttBEGIN, QStringLiteral("BEGIN expected"));
    proc->MainBlock = std::make_unique<TBlockExpr>(proc, pos, nullptr);
    while (!Tok->Accept(T::ttEND)) {
        if (!Tok->HasMore()) {
            Error(QStringLiteral("END expected"));
        }
        if (TExprPtr statement = ParseStatementOrDecl()) {
            proc->MainBlock->AddStatement(std::move(statement));
        }
        if (!Tok->Accept(T::ttSEMI) && !Tok->Check(T::ttEND)) {
            Error(QStringLiteral("\";\" expected."));
        }
    }
    if (Optimize) {
        proc->MainBlock->Simplify();
    }
}

// Compares an implementation with its declaration. A wrong kind stops the compile; differences in
// result and parameters are added as messages, so several can be shown at once. implemented is
// null when the parameter list was left out, and then only the kind is tested.
void TvsCompiler::CheckImplementation(TFuncSymbol* declared, TFuncKind kind, TFuncSymbol* implemented)
{
    if (declared->Kind != kind) {
        Error(KindDeclarationMessage(declared->Kind));
    }
    if (implemented == nullptr) {
        return;
    }
    const TScriptPos pos = Tok->ErrorPos;
    if (declared->Typ != nullptr &&
        (implemented->Typ == nullptr || !declared->Typ->IsCompatible(implemented->Typ))) {
        Msgs->AddSyntaxError(pos, QStringLiteral("Result type should be \"%1\"").arg(declared->Typ->Name));
    }
    if (declared->ParamCount() != implemented->ParamCount()) {
        Msgs->AddSyntaxError(pos, QStringLiteral("Expected %1 parameters (instead of %2)")
                                      .arg(declared->ParamCount())
                                      .arg(implemented->ParamCount()));
        // With different counts the loop would ask for a parameter that one side lacks.
        return;
    }
    for (int i = 0; i < declared->ParamCount(); ++i) {
        const TParamSymbol* d = declared->Param(i);
        const TParamSymbol* m = implemented->Param(i);
        // The body is compiled with the declared names, so a different name in the implementation
        // would not be found there.
        if (d->Name.compare(m->Name, Qt::CaseInsensitive) != 0) {
            Msgs->AddSyntaxError(pos,
                                 QStringLiteral("Parameter %1 - Name \"%2\" expected").arg(i).arg(d->Name));
        }
        if (!d->Typ->IsCompatible(m->Typ)) {
            Msgs->AddSyntaxError(pos,
                                 QStringLiteral("Parameter %1 - Type \"%2\" expected (instead of \"%3\")")
                                     .arg(i)
                                     .arg(d->Typ->Name, m->Typ->Name));
        }
        const bool declaredVar = dynamic_cast<const TVarParamSymbol*>(d) != nullptr;
        const bool implementedVar = dynamic_cast<const TVarParamSymbol*>(m) != nullptr;
        if (declaredVar && !implementedVar) {
            Msgs->AddSyntaxError(pos, QStringLiteral("Parameter %1 - Var-parameter expected").arg(i));
        } else if (!declaredVar && implementedVar) {
            Msgs->AddSyntaxError(pos, QStringLiteral("Parameter %1 - Value-parameter expected").arg(i));
        }
    }
}

// ---- classes -------------------------------------------------------------------------------

TTypeSymbol* TvsCompiler::ParseClassType(const QString& name, std::unique_ptr<TTypeSymbol>* created)
{
    // An inline "class of X" reuses the reference type that class X already has; a declaration
    // makes a new one with the given name.
    if (Tok->Accept(T::ttOF)) {
        const QString className = TakeName(QStringLiteral("Name expected"));
        TSymbol* sym = CurrentTable->FindSymbol(className);
        if (sym == nullptr) {
            Error(QStringLiteral("Class \"%1\" not found").arg(className));
        }
        auto* cls = dynamic_cast<TClassSymbol*>(sym);
        if (cls == nullptr) {
            Error(QStringLiteral("\"%1\" is not a class").arg(className));
        }
        if (name.isEmpty()) {
            return cls->ClassOf.get();
        }
        return Keep(std::make_unique<TClassOfSymbol>(name, cls), name, created);
    }
    // A forward class is completed in place, in the same symbol, so types and fields that already
    // point to it stay right. For a class that is not forward a new symbol is made, and
    // ParseTypeDecl then checks the name.
    TSymbol* existing = name.isEmpty() ? nullptr : CurrentTable->FindSymbol(name);
    if (existing != nullptr && dynamic_cast<TClassSymbol*>(existing) == nullptr) {
        Error(QStringLiteral("Name \"%1\" already exists").arg(name));
    }
    auto* cls = dynamic_cast<TClassSymbol*>(existing);
    std::unique_ptr<TClassSymbol> fresh;
    if (cls == nullptr || !cls->IsForward) {
        fresh = std::make_unique<TClassSymbol>(name);
        cls = fresh.get();
        // Marks the class as one of this script; ParseRoutineHeader accepts method bodies only for
        // these.
        ScriptClasses.insert(cls);
    }
    if (Tok->Check(T::ttSEMI)) {
        if (!fresh) {
            Error(QStringLiteral("There is already a forward declaration of this class!"));
        }
        cls->IsForward = true;
    } else {
        cls->IsForward = false;
        ParseClassBody(cls);
    }
    // The table has owned this class since its forward declaration, so created stays null.
    if (!fresh) {
        return cls;
    }
    return Keep(std::move(fresh), name, created);
}

// Reads the parent, then sections of fields followed by methods and properties up to END. PRIVATE,
// PUBLIC and the like only start a new section; the access level is not recorded. A field after a
// method needs such a word before it.
void TvsCompiler::ParseClassBody(TClassSymbol* cls)
{
    if (Tok->Accept(T::ttBLEFT)) {
        const QString parentName = TakeName(QStringLiteral("Name expected"));
        auto* parent = dynamic_cast<TClassSymbol*>(CurrentTable->FindSymbol(parentName));
        if (parent == nullptr) {
            Error(QStringLiteral("\"%1\" is not a class").arg(parentName));
        }
        if (parent->IsForward) {
            Error(QStringLiteral("Class \"%1\" not fully implemented.").arg(parentName));
        }
        Expect(T::ttBRIGHT, QStringLiteral("\")\" expected."));
        cls->InheritFrom(parent);
    } else if (Prog->TypObject != nullptr && cls->Parent == nullptr) {
        cls->InheritFrom(Prog->TypObject);
    }
    for (;;) {
        while (Tok->Check(T::ttName)) {
            QStringList names;
            do {
                names << TakeName(QStringLiteral("Name expected"));
            } while (Tok->Accept(T::ttCOMMA));
            Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
            TTypeSymbol* typ = ParseType(QString(), nullptr);
            CheckDataSize(typ);
            for (const QString& fieldName : names) {
                // FindLocal covers this class only, so a field may reuse the name of an inherited
                // member.
                if (cls->Members.FindLocal(fieldName) != nullptr) {
                    Error(QStringLiteral("Name \"%1\" already exists").arg(fieldName));
                }
                cls->AddField(std::make_unique<TFieldSymbol>(fieldName, typ));
            }
            if (!Tok->Accept(T::ttSEMI) && !Tok->Check(T::ttEND)) {
                Error(QStringLiteral("\";\" expected."));
            }
        }
        for (;;) {
            if (Tok->Accept(T::ttFUNCTION)) {
                ParseMethodDecl(cls, TFuncKind::fkFunction, false);
            } else if (Tok->Accept(T::ttPROCEDURE)) {
                ParseMethodDecl(cls, TFuncKind::fkProcedure, false);
            } else if (Tok->Accept(T::ttCONSTRUCTOR)) {
                ParseMethodDecl(cls, TFuncKind::fkConstructor, false);
            } else if (Tok->Accept(T::ttDESTRUCTOR)) {
                ParseMethodDecl(cls, TFuncKind::fkDestructor, false);
            } else if (Tok->Accept(T::ttCLASS)) {
                if (Tok->Accept(T::ttPROCEDURE)) {
                    ParseMethodDecl(cls, TFuncKind::fkProcedure, true);
                } else if (Tok->Accept(T::ttFUNCTION)) {
                    ParseMethodDecl(cls, TFuncKind::fkFunction, true);
                } else {
                    Error(QStringLiteral("PROCEDURE or FUNCTION expected"));
                }
            } else if (Tok->Accept(T::ttPROPERTY)) {
                ParsePropertyDecl(cls);
            } else {
                break;
            }
        }
        if (Tok->Accept(T::ttPRIVATE) || Tok->Accept(T::ttPROTECTED) || Tok->Accept(T::ttPUBLIC) ||
            Tok->Accept(T::ttPUBLISHED)) {
            continue;
        }
        if (Tok->Accept(T::ttEND)) {
            return;
        }
        Error(QStringLiteral("Method or property declaration Expected"));
    }
}

// Declares one method with its directive. existing may come from an ancestor: a field or property
// of that name is refused, while an inherited method is noted first as overlapped and then, with
// OVERRIDE, as overridden.
void TvsCompiler::ParseMethodDecl(TClassSymbol* cls, TFuncKind kind, bool isClassMethod)
{
    const QString name = TakeName(QStringLiteral("Name expected"));
    const TScriptPos namePos = Tok->ErrorPos;
    TSymbol* existing = cls->Members.FindSymbol(name);
    if (dynamic_cast<TFieldSymbol*>(existing) != nullptr) {
        Error(QStringLiteral("There is already a field with name \"%1\"").arg(name));
    }
    if (dynamic_cast<TPropertySymbol*>(existing) != nullptr) {
        Error(QStringLiteral("There is already a property with name \"%1\"").arg(name));
    }
    auto* inherited = dynamic_cast<TMethodSymbol*>(existing);
    if (inherited != nullptr && inherited->ClassSymbol == cls) {
        Error(QStringLiteral("There is already a method with name \"%1\"").arg(name));
    }
    auto method = std::make_unique<TMethodSymbol>(
        name, kind, isClassMethod ? static_cast<TTypeSymbol*>(cls->ClassOf.get()) : cls);
    method->IsClassMethod = isClassMethod;
    if (inherited != nullptr) {
        method->SetOverlap(inherited);
    }
    ParseParameterList(method.get());
    ParseResultType(method.get(), namePos);
    if (!Tok->Accept(T::ttSEMI)) {
        ErrorAt(namePos, QStringLiteral("\";\" expected."));
    }
    bool directive = true;
    if (Tok->Accept(T::ttVIRTUAL)) {
        method->IsVirtual = true;
        // VIRTUAL may end with its ";" alone, so the token after it is peeked at before the ";" is
        // taken.
        if (Tok->Check(T::ttSEMI) && Tok->PeekNext(T::ttABSTRACT)) {
            Tok->Drop();
            Tok->Accept(T::ttABSTRACT);
            method->IsAbstract = true;
        }
    } else if (Tok->Accept(T::ttOVERRIDE)) {
        if (inherited == nullptr) {
            ErrorAt(namePos,
                    QStringLiteral("No method \"%1\" found in class: \"override\" not applicable").arg(name));
        }
        if (!inherited->IsVirtual) {
            ErrorAt(namePos,
                    QStringLiteral("Inherited method \"%1\" isn't virtual. \"override\" not applicable")
                        .arg(name));
        }
        // Comparing the counts first makes the indexes valid for both methods; the loop stops at
        // the first type that differs.
        bool same = inherited->ParamCount() == method->ParamCount();
        for (int i = 0; same && i < method->ParamCount(); ++i) {
            same = inherited->Param(i)->Typ->IsCompatible(method->Param(i)->Typ);
        }
        if (!same) {
            Error(QStringLiteral("Parameter list doesn't match the inherited method"));
        }
        method->SetOverride(inherited);
    } else if (Tok->Accept(T::ttREINTRODUCE)) {
        // REINTRODUCE changes nothing in the method; it only avoids the overlap warning given
        // below.
        if (inherited == nullptr || !inherited->IsVirtual) {
            ErrorAt(namePos, QStringLiteral("Method \"%1\" isn't overlapping a virtual method").arg(name));
        }
    } else {
        directive = false;
        if (inherited != nullptr && inherited->IsVirtual) {
            Msgs->AddWarning(namePos, QStringLiteral("Method \"%1\" overlaps a virtual method").arg(name));
        }
    }
    // The ";" after the header was consumed above, so a second one is due only after a directive.
    if (directive) {
        Expect(T::ttSEMI, QStringLiteral("\";\" expected."));
    }
    cls->AddMethod(std::move(method));
}

// Reads "Name: Type read X write Y;". At least one of the two is needed, and READ comes first. An
// inherited property may be declared anew, but not one of this class, and the name of another kind
// of member is refused even if inherited.
void TvsCompiler::ParsePropertyDecl(TClassSymbol* cls)
{
    const QString name = TakeName(QStringLiteral("Name expected"));
    TSymbol* existing = cls->Members.FindSymbol(name);
    if (existing != nullptr &&
        (dynamic_cast<TPropertySymbol*>(existing) == nullptr || cls->Members.FindLocal(name) != nullptr)) {
        Error(QStringLiteral("Name \"%1\" already exists").arg(name));
    }
    Expect(T::ttCOLON, QStringLiteral("Colon \":\" expected"));
    const QString typeName = TakeName(QStringLiteral("Type expected"));
    TTypeSymbol* typ = Unaliased(CurrentTable->FindSymbol(typeName));
    if (typ == nullptr) {
        Error(QStringLiteral("Type \"%1\" not found").arg(typeName));
    }
    auto prop = std::make_unique<TPropertySymbol>(name, typ);
    // Finds the field or method behind READ or WRITE, which must be declared before the property
    // or be inherited.
    auto accessor = [this, cls](QString& memberName) {
        memberName = TakeName(QStringLiteral("Name expected"));
        TSymbol* member = cls->Members.FindSymbol(memberName);
        if (dynamic_cast<TFieldSymbol*>(member) == nullptr &&
            dynamic_cast<TMethodSymbol*>(member) == nullptr) {
            Error(QStringLiteral("Field/method \"%1\" not found!").arg(memberName));
        }
        return member;
    };
    const QString incompatible = QStringLiteral("Field/method \"%1\" has an incompatible type");
    QString memberName;
    if (Tok->Accept(T::ttREAD)) {
        TSymbol* member = accessor(memberName);
        // A procedure has no type and so cannot serve as getter.
        if (member->Typ == nullptr || !typ->IsCompatible(member->Typ)) {
            Error(incompatible.arg(memberName));
        }
        prop->ReadSym = member;
    }
    if (Tok->Accept(T::ttWRITE)) {
        TSymbol* member = accessor(memberName);
        if (auto* method = dynamic_cast<TMethodSymbol*>(member)) {
            if (method->Kind != TFuncKind::fkProcedure) {
                Error(QStringLiteral("Procedure expected"));
            }
            if (method->ParamCount() != 1) {
                Error(QStringLiteral("Method \"%1\" has a wrong number of arguments").arg(memberName));
            }
            if (!method->Param(0)->Typ->IsCompatible(typ)) {
                Error(incompatible.arg(memberName));
            }
        } else if (!member->Typ->IsCompatible(typ)) {
            Error(incompatible.arg(memberName));
        }
        prop->WriteSym = member;
    }
    if (prop->ReadSym == nullptr && prop->WriteSym == nullptr) {
        Error(QStringLiteral("Neither READ nor WRITE directive found"));
    }
    Expect(T::ttSEMI, QStringLiteral("\";\" expected."));
    cls->AddProperty(std::move(prop));
}

// Matches a body "Class.Method" with the declaration in the class and returns the declared symbol,
// not a new one. The method must belong to cls itself; an inherited one has to be declared again
// first.
TMethodSymbol* TvsCompiler::ParseMethodImpl(TClassSymbol* cls, TFuncKind kind, bool isClassMethod)
{
    if (!Tok->Accept(T::ttDOT)) {
        Error(QStringLiteral("Name expected"));
    }
    const QString name = TakeName(QStringLiteral("Name expected"));
    const TScriptPos namePos = Tok->ErrorPos;
    auto* method = dynamic_cast<TMethodSymbol*>(cls->Members.FindSymbol(name));
    if (method == nullptr) {
        ErrorAt(namePos, QStringLiteral("Member is not a method"));
    }
    if (method->ClassSymbol != cls) {
        ErrorAt(namePos, QStringLiteral("\"%1\" is not a method of class \"%2\"").arg(name, cls->Name));
    }
    if (method->IsAbstract) {
        Msgs->AddSyntaxError(namePos,
                             QStringLiteral("\"%1.%2\" is declared abstract. No implementation allowed!")
                                 .arg(cls->Name, name));
    }
    if (method->IsClassMethod && !isClassMethod) {
        ErrorAt(namePos, QStringLiteral("Declaration should start with CLASS!"));
    }
    if (!method->IsClassMethod && isClassMethod) {
        ErrorAt(namePos, QStringLiteral("Declaration shouldn't start with \"class\"!"));
    }
    // The short form leaves out parameters and result, so only the kind is compared.
    if (Tok->Accept(T::ttSEMI)) {
        CheckImplementation(method, kind, nullptr);
        return method;
    }
    // A temporary symbol that holds the repeated head for the comparison; the body sees the
    // parameters of the declared method.
    TMethodSymbol implemented(name, kind,
                              isClassMethod ? static_cast<TTypeSymbol*>(cls->ClassOf.get()) : cls);
    ParseParameterList(&implemented);
    ParseResultType(&implemented, Tok->ErrorPos);
    Expect(T::ttSEMI, QStringLiteral("\";\" expected."));
    CheckImplementation(method, kind, &implemented);
    return method;
}
