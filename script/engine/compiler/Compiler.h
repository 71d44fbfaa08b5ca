#pragma once

#include "script/engine/compiler/Configuration.h"
#include "script/engine/compiler/TokenKinds.h"
#include "script/engine/tree/Expr.h"
#include "script/engine/tree/Program.h"

#include <QSet>
#include <initializer_list>
#include <memory>

class TTokenizer;
class TBlockExpr;
class TClassSymbol;
class TMethodSymbol;
class TPropertySymbol;
class TFuncExpr;

// Turns one script text into a program: symbols and checked expression trees built as the tokens
// are read, with the messages of the compilation in the program's list. One compilation at a
// time; the program belongs to the caller.
class TvsCompiler {
public:
    // Always returns the program; its messages tell whether it compiled.
    std::unique_ptr<TProgram> Compile(const QString& text, const TConfiguration& config);

private:
    // Program structure and declarations.
    void LoadUnits();
    std::unique_ptr<TBlockExpr> ParseScript();
    TExprPtr ParseStatementOrDecl();
    TExprPtr ParseBlockItem();
    TExprPtr ParseVarDecl();
    void ParseConstDecl();
    void ParseTypeDecl();
    TTypeSymbol* ParseType(const QString& name, std::unique_ptr<TTypeSymbol>* created);
    TTypeSymbol* ParseTypeName();
    TTypeSymbol* ParseRecordType(const QString& name, std::unique_ptr<TTypeSymbol>* created);
    TTypeSymbol* ParseArrayType(const QString& name, std::unique_ptr<TTypeSymbol>* created);
    TTypeSymbol* Keep(std::unique_ptr<TTypeSymbol> typ, const QString& name,
                      std::unique_ptr<TTypeSymbol>* created);
    void CheckNameFree(const QString& name);
    void CheckDataSize(const TTypeSymbol* typ);
    TExprPtr MakeVarExpr(TDataSymbol* dataSym, const TScriptPos& pos);
    void AddDefaultValue(TDataSymbol* dataSym, const TScriptPos& pos);
    TExprPtr ParseSwitch();
    QString FetchIncludeText(const QString& fileName, const TScriptPos& switchPos, QString& sourceName);

    // Statements and expressions.
    TExprPtr ParseInstruction();
    std::unique_ptr<TBlockExpr> ParseBlock(std::initializer_list<TTokenType> endTokens,
                                           TTokenType* endFound = nullptr);
    TExprPtr ParseStatement();
    TExprPtr ParseNameStatement();
    TExprPtr ParseAssignment(TExprPtr target);
    TExprPtr ParseIf();
    TExprPtr ParseCase();
    TExprPtr ParseFor();
    TExprPtr ParseStationLoop(TTokenType kind);
    TExprPtr ParseLoopVariable();
    TExprPtr ParseWhile();
    TExprPtr ParseRepeat();
    TExprPtr ParseTry();
    TExprPtr ParseRaise();
    TExprPtr ParseExpression();
    // One level of left-associative binary operators over operands of the next level.
    using TBinaryMaker = TExprPtr (*)(TProgram*, const TScriptPos&, TExprPtr, TExprPtr);
    struct TBinaryOperator {
        TTokenType Token;
        TBinaryMaker Make;
    };
    TExprPtr ParseBinaryLevel(TExprPtr (TvsCompiler::*operand)(),
                              std::initializer_list<TBinaryOperator> operators);
    // Operator and selector chains deepen the tree without nesting the parser: their height
    // counts against the nesting bound, so compiling, running and freeing never recurse too deep.
    void CheckChainHeight(TExpr& node);
    TExprPtr ParseAdditive();
    TExprPtr ParseMultiplicative();
    TExprPtr ParseUnary();
    TExprPtr ParseDesignator(bool isWrite);
    TExprPtr ParseNameDesignator(bool isWrite);
    TExprPtr ParseInherited(bool isWrite);
    TExprPtr ParseSelectors(TExprPtr expr, bool isWrite);
    TExprPtr ParseMember(TExprPtr expr, bool isWrite);
    void ParseArguments(TFuncExpr& call);
    TExprPtr CallMethod(TMethodSymbol* method, TExprPtr base, bool baseIsClassRef, const TScriptPos& pos);
    TExprPtr ParsePropertyAccess(TExprPtr object, bool isClassRef, TPropertySymbol* prop, bool isWrite,
                                 const TScriptPos& pos);
    TExprPtr ParseConversion(TSymbol* sym, const QString& name, const TScriptPos& pos);
    TMethodSymbol* CurrentMethod() const;
    TExprPtr SelfExpr(const TScriptPos& pos);

    // Routines and classes.
    void ParseRoutine(TFuncKind kind, bool isClassMethod);
    TFuncSymbol* ParseRoutineHeader(TFuncKind kind, bool isClassMethod);
    void ParseRoutineBody(TFuncSymbol* func);
    void ParseParameterList(TFuncSymbol* func);
    void ParseResultType(TFuncSymbol* func, const TScriptPos& errorPos);
    TTypeSymbol* ParseClassType(const QString& name, std::unique_ptr<TTypeSymbol>* created);
    void ParseClassBody(TClassSymbol* cls);
    void ParseMethodDecl(TClassSymbol* cls, TFuncKind kind, bool isClassMethod);
    void ParsePropertyDecl(TClassSymbol* cls);
    TMethodSymbol* ParseMethodImpl(TClassSymbol* cls, TFuncKind kind, bool isClassMethod);
    void CheckImplementation(TFuncSymbol* declared, TFuncKind kind, TFuncSymbol* implemented);

    // Tokens and messages.
    QString TakeName(const QString& missingMessage);
    [[noreturn]] void Error(const QString& text);
    [[noreturn]] void ErrorAt(const TScriptPos& pos, const QString& text);
    TScriptPos CurrentPos();
    bool CheckAny(std::initializer_list<TTokenType> kinds);
    void Expect(TTokenType kind, const QString& missingMessage);
    void InstallSwitchHandler(TTokenizer& tokenizer);

    const TConfiguration* Config = nullptr;
    TProgram* Prog = nullptr;
    TProgram* CurrentProg = nullptr;
    TSymbolTable* CurrentTable = nullptr;
    TMsgs* Msgs = nullptr;
    TTokenizer* Tok = nullptr;
    bool Optimize = false;
    int Depth = 0;
    QStringList IncludeChain;
    // Classes this script declares; only their methods can be implemented by the script.
    QSet<const TClassSymbol*> ScriptClasses;
};
