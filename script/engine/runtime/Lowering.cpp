/*
 * Turns the compiler's expression tree into the tree of nodes that the runtime executes. LowerExpr
 * is the entry: it calls LowerNode, which offers the expression to calls, data, operators and
 * statements in turn, and those groups call back into LowerExpr for their children. A group
 * answers null for an expression that is not its own, and one that no group takes raises an error.
 * Types, offsets and call kinds are settled here, once, so that the nodes need not work them out
 * at run time. Nodes keep plain pointers back to their expressions, so the expression tree has to
 * outlive any use of them.
 */
#include "script/engine/runtime/Lowering.h"

#include "script/engine/runtime/CallNode.h"
#include "script/engine/runtime/DataNodes.h"
#include "script/engine/runtime/GraphicPages.h"
#include "script/engine/runtime/OperatorNodes.h"
#include "script/engine/runtime/StatementNodes.h"
#include "script/engine/runtime/StationLoopNode.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/CallExpr.h"
#include "script/engine/tree/OperatorExpr.h"
#include "script/engine/tree/Program.h"
#include "script/engine/tree/StatementExpr.h"

#include <algorithm>
#include <unordered_map>

namespace {

TRunNodePtr LowerNode(TExpr* expr);

// For parts that may be absent, such as an else branch: null stays null, where LowerExpr would
// throw.
TRunNodePtr Lower(TExpr* expr)
{
    return expr != nullptr ? LowerExpr(expr) : nullptr;
}

// For places that need a slot and not just a value, such as the left side of an assignment.
// Anything that lowers to another kind of node is an error.
std::unique_ptr<TRunDataNode> LowerData(TExpr* expr)
{
    TRunNodePtr node = LowerExpr(expr);
    auto* data = dynamic_cast<TRunDataNode*>(node.get());
    if (data == nullptr) {
        throw EVariantError("Internal error: data expected");
    }
    // Given up only after the check, so that on the throw above node still owns and frees the
    // object. Nothing can throw between here and the new owner.
    node.release();
    return std::unique_ptr<TRunDataNode>(data);
}

// A class reference type yields the class it refers to, a class type yields itself, and any other
// type or null yields null.
TClassSymbol* ClassOfType(TTypeSymbol* typ)
{
    if (auto* meta = dynamic_cast<TClassOfSymbol*>(typ)) {
        return meta->Class();
    }
    return dynamic_cast<TClassSymbol*>(typ);
}

TRunNodePtr LowerDataExpr(TExpr* expr)
{
    if (auto* param = dynamic_cast<TVarParamExpr*>(expr)) {
        const bool isParent = dynamic_cast<TVarParamParentExpr*>(expr) != nullptr;
        // TVarParamNode takes -1 as the running frame; only the parent form carries the level of
        // its symbol.
        return std::make_unique<TVarParamNode>(expr->Pos, isParent ? param->DataSym->Level : -1,
                                               param->ParamAddr, param->Offset);
    }
    if (auto* parent = dynamic_cast<TVarParentExpr*>(expr)) {
        return std::make_unique<TLevelNode>(expr->Pos, parent->DataSym->Level, parent->Offset);
    }
    if (auto* var = dynamic_cast<TVarExpr*>(expr)) {
        return std::make_unique<TLocalNode>(expr->Pos, var->Offset);
    }
    if (auto* constant = dynamic_cast<TConstExpr*>(expr)) {
        return std::make_unique<TConstNode>(expr->Pos, constant->Data);
    }
    if (auto* array = dynamic_cast<TArrayExpr*>(expr)) {
        std::vector<TArrayNode::TIndex> indices;
        for (size_t i = 0; i < array->IndexExprs.size(); ++i) {
            // Types holds the array type of each dimension followed by its element type, so it
            // needs one entry more than IndexExprs. With bounds 1..3 and an inner array of Size 5,
            // the first index gets Low 1, High 3 and ElementSize 5.
            const auto* arrayType = static_cast<const TArraySymbol*>(array->Types[i]);
            indices.push_back({LowerExpr(array->IndexExprs[i].get()), arrayType->LowBound,
                               arrayType->HighBound, array->Types[i + 1]->Size});
        }
        return std::make_unique<TArrayNode>(expr->Pos, LowerData(array->BaseExpr.get()), std::move(indices),
                                            array->Offset);
    }
    if (auto* field = dynamic_cast<TFieldExpr*>(expr)) {
        return std::make_unique<TFieldNode>(expr->Pos, LowerExpr(field->ObjectExpr.get()), field->Offset);
    }
    return nullptr;
}

// The first match wins, so the order matters. A static constructor also has to pass LowerCall's
// cast to TMethodStaticExpr; with that test first it would come out as a plain Method. Keep the
// narrower forms ahead of the wider ones.
TCallKind CallKindOf(TExpr* expr)
{
    if (dynamic_cast<TConstructorVirtualExpr*>(expr)) {
        return TCallKind::VirtualConstructor;
    }
    if (dynamic_cast<TConstructorStaticExpr*>(expr)) {
        return TCallKind::Constructor;
    }
    if (dynamic_cast<TDestructorVirtualExpr*>(expr)) {
        return TCallKind::VirtualDestructor;
    }
    if (dynamic_cast<TDestructorStaticExpr*>(expr)) {
        return TCallKind::Destructor;
    }
    if (dynamic_cast<TClassMethodVirtualExpr*>(expr)) {
        return TCallKind::VirtualClassRef;
    }
    if (dynamic_cast<TClassMethodObjVirtualExpr*>(expr)) {
        return TCallKind::VirtualClassObj;
    }
    if (dynamic_cast<TMethodVirtualExpr*>(expr)) {
        return TCallKind::VirtualMethod;
    }
    if (dynamic_cast<TClassMethodStaticExpr*>(expr)) {
        return TCallKind::ClassMethod;
    }
    if (dynamic_cast<TMethodStaticExpr*>(expr)) {
        return TCallKind::Method;
    }
    return TCallKind::Plain;
}

// Pairs arguments with the parameters of the called function by position and fixes for each how it
// is passed. The parameter decides, not the argument.
TRunNodePtr LowerCall(TFuncExpr* call)
{
    std::vector<TArgPass> args;
    for (size_t i = 0; i < call->Args.size(); ++i) {
        TParamSymbol* param = call->Func->Param(static_cast<int>(i));
        TExpr* arg = call->Args[i].get();
        if (dynamic_cast<TVarParamSymbol*>(param) != nullptr) {
            // The compiler lets only data reach a var parameter; its value is never an address.
            auto data = LowerData(arg);
            // A var parameter's slot holds a stack address. Fields and constants, and array
            // elements based on them, have none and go as FieldCopy.
            const TPassKind kind = data->IsStackData() ? TPassKind::StackAddr : TPassKind::FieldCopy;
            args.push_back({std::move(data), kind, 1});
        } else if (param->Typ != nullptr && param->Typ->Size >= 2) {
            // Eval yields a single TVariant, so a parameter of two or more slots needs a data node
            // whose slots can be reached, and its size along with it.
            args.push_back({LowerData(arg), TPassKind::Data, param->Typ->Size});
        } else {
            args.push_back({LowerExpr(arg), TPassKind::Value, 1});
        }
    }
    const TCallKind kind = CallKindOf(call);
    TRunNodePtr base;
    TClassSymbol* cls = nullptr;
    if (auto* method = dynamic_cast<TMethodStaticExpr*>(call)) {
        base = Lower(method->BaseExpr.get());
        // A static constructor takes the class from the type of the call, every other method kind
        // from the type of its base, which may be an object or a class reference.
        cls = ClassOfType(kind == TCallKind::Constructor ? call->Typ : method->BaseExpr->Typ);
    }
    return std::make_unique<TCallNode>(call->Pos, call->Func, kind, std::move(base), cls, std::move(args),
                                       call->IsInstruction);
}

// The order of the tests counts: "is" and "as" are themselves TBinaryOpExpr, so the general binary
// case has to come after them.
TRunNodePtr LowerOperator(TExpr* expr)
{
    if (auto* rel = dynamic_cast<TRelOpExpr*>(expr)) {
        return std::make_unique<TRelNode>(expr->Pos, rel->RelOp, Lower(rel->Left.get()),
                                          Lower(rel->Right.get()));
    }
    // Boolean "and" and "or" may skip their right side. Xor needs both sides whatever the left one
    // is, so it goes on to the general binary case, as does integer mode.
    if (auto* logic = dynamic_cast<TNumberBooleanOpExpr*>(expr);
        logic != nullptr && !logic->IsIntegerMode && dynamic_cast<TXorExpr*>(expr) == nullptr) {
        return std::make_unique<TShortCircuitNode>(expr->Pos, dynamic_cast<TAndExpr*>(expr) != nullptr,
                                                   Lower(logic->Left.get()), Lower(logic->Right.get()));
    }
    if (dynamic_cast<TIsOpExpr*>(expr) != nullptr || dynamic_cast<TAsOpExpr*>(expr) != nullptr) {
        // The right operand is not lowered: only its type matters, and that is known now. The flag
        // tells "as" from "is".
        auto* test = static_cast<TBinaryOpExpr*>(expr);
        return std::make_unique<TClassTestNode>(expr->Pos, dynamic_cast<TAsOpExpr*>(expr) != nullptr,
                                                ClassOfType(test->Right->Typ), Lower(test->Left.get()));
    }
    if (auto* binary = dynamic_cast<TBinaryOpExpr*>(expr)) {
        // Only these three operators are told apart. For the rest op stays Other, and the node is
        // given the expression itself as well.
        TArithOp op = TArithOp::Other;
        if (dynamic_cast<TAddExpr*>(expr) != nullptr) {
            op = TArithOp::Add;
        } else if (dynamic_cast<TSubExpr*>(expr) != nullptr) {
            op = TArithOp::Sub;
        } else if (dynamic_cast<TMultExpr*>(expr) != nullptr) {
            op = TArithOp::Mul;
        }
        // Decided by the left operand alone and by identity with the program's date type. The null
        // test keeps an untyped operand from matching a program without that type.
        const bool isDate = (op == TArithOp::Add || op == TArithOp::Sub) && binary->Left->Typ != nullptr &&
                            binary->Left->Typ == expr->Prog->TypDateTime;
        return std::make_unique<TBinaryNode>(expr->Pos, binary, op, isDate, Lower(binary->Left.get()),
                                             Lower(binary->Right.get()));
    }
    if (auto* unary = dynamic_cast<TUnaryOpExpr*>(expr)) {
        return std::make_unique<TUnaryNode>(expr->Pos, unary, Lower(unary->Operand.get()));
    }
    return nullptr;
}

// Several conditions may lead to one statement, which is lowered once and shared by index. For "1,
// 3..5: A; 7: B" there are three items with indices 0, 0 and 1, and two statements.
TRunNodePtr LowerCase(TCaseExpr* node)
{
    std::vector<TCaseNode::TItem> items;
    TRunNodeList statements;
    std::unordered_map<const TExpr*, size_t> statementIndex;
    for (const auto& condition : node->CaseConditions) {
        auto found = statementIndex.find(condition->Statement);
        if (found == statementIndex.end()) {
            // The size before the push_back is the index the new statement is about to get.
            found = statementIndex.emplace(condition->Statement, statements.size()).first;
            statements.push_back(Lower(condition->Statement));
        }
        if (auto* compare = dynamic_cast<TCompareCaseCondition*>(condition.get())) {
            // A null second node marks a single value; a range fills both. Items keep the order of
            // the source.
            items.push_back({Lower(compare->CompareExpr.get()), nullptr, found->second});
        } else if (auto* range = dynamic_cast<TRangeCaseCondition*>(condition.get())) {
            items.push_back({Lower(range->FromExpr.get()), Lower(range->ToExpr.get()), found->second});
        }
    }
    return std::make_unique<TCaseNode>(node->Pos, Lower(node->ValueExpr.get()), std::move(items),
                                       std::move(statements), Lower(node->ElseExpr.get()));
}

// The last group tried: null from here makes LowerNode raise its error.
TRunNodePtr LowerTry(TExpr* expr)
{
    if (auto* except = dynamic_cast<TExceptExpr*>(expr)) {
        std::vector<TTryExceptNode::THandler> handlers;
        for (const TExprPtr& item : except->DoExprs) {
            // The unchecked cast relies on DoExprs holding nothing but TExceptDoExpr.
            auto* handler = static_cast<TExceptDoExpr*>(item.get());
            // Each handler gets the class from the declared type of its exception variable and the
            // stack address of that variable.
            handlers.push_back({ClassOfType(handler->ExceptionVar->Typ), handler->ExceptionVar->StackAddr,
                                Lower(handler->DoBlockExpr.get())});
        }
        return std::make_unique<TTryExceptNode>(expr->Pos, Lower(except->TryExpr.get()),
                                                Lower(except->HandlerExpr.get()), std::move(handlers),
                                                Lower(except->ElseExpr.get()));
    }
    if (auto* fin = dynamic_cast<TFinallyExpr*>(expr)) {
        return std::make_unique<TTryFinallyNode>(expr->Pos, Lower(fin->TryExpr.get()),
                                                 Lower(fin->HandlerExpr.get()));
    }
    return nullptr;
}

// For the name variable of the station loops, which may be left out; when present it must be data.
std::unique_ptr<TRunDataNode> LowerOptionalData(TExpr* expr)
{
    return expr != nullptr ? LowerData(expr) : nullptr;
}

// Three loop forms share one node and differ in the kind and in what the loop runs over.
TRunNodePtr LowerStationLoop(TExpr* expr)
{
    if (auto* loop = dynamic_cast<TForSensorsExpr*>(expr)) {
        return std::make_unique<TStationLoopNode>(
            expr->Pos, TStationLoopKind::Sensors, Lower(loop->StationExpr.get()),
            LowerData(loop->VarExpr.get()), LowerOptionalData(loop->NameVarExpr.get()),
            Lower(loop->DoExpr.get()));
    }
    if (auto* loop = dynamic_cast<TForStationsExpr*>(expr)) {
        return std::make_unique<TStationLoopNode>(expr->Pos, TStationLoopKind::Stations,
                                                  Lower(loop->AreaExpr.get()), LowerData(loop->VarExpr.get()),
                                                  LowerOptionalData(loop->NameVarExpr.get()),
                                                  Lower(loop->DoExpr.get()));
    }
    if (auto* loop = dynamic_cast<TForRegionsExpr*>(expr)) {
        // A region loop has no expression to run over, hence the null.
        return std::make_unique<TStationLoopNode>(
            expr->Pos, TStationLoopKind::Regions, nullptr, LowerData(loop->VarExpr.get()),
            LowerOptionalData(loop->NameVarExpr.get()), Lower(loop->DoExpr.get()));
    }
    return nullptr;
}

// Script names ignore case, so upperName must be given in capitals to match at all. A null
// statement is no call and gives false, which LowerGraphicBlock relies on for statements that are
// not calls.
bool IsCallOf(const TExpr* statement, const char* upperName)
{
    const auto* call = dynamic_cast<const TFuncExpr*>(statement);
    return call != nullptr && call->Func->Name.toUpper() == QLatin1String(upperName);
}

// A statement list with BeginGraphic calls, which preview mode runs one page of; none for any
// other list, so only scripts that draw pages pay for the check.
TRunNodePtr LowerGraphicBlock(TBlockExpr* block)
{
    // Looks only at the direct statements of this block. A BeginGraphic in a nested block makes
    // that inner block the graphic one.
    const bool hasPages =
        std::any_of(block->Statements.begin(), block->Statements.end(), [](const TExprPtr& s) {
            const auto* call = dynamic_cast<const TFuncExpr*>(s.get());
            return call != nullptr && call->IsBeginGraphic;
        });
    if (!hasPages) {
        return nullptr;
    }
    std::vector<TGraphicBlockNode::TStatement> statements;
    for (const TExprPtr& statement : block->Statements) {
        const auto* call = dynamic_cast<const TFuncExpr*>(statement.get());
        statements.push_back({LowerExpr(statement.get()), call != nullptr && call->IsBeginGraphic,
                              IsCallOf(call, "ENDGRAPHIC")});
    }
    return std::make_unique<TGraphicBlockNode>(block->Pos, std::move(statements));
}

TRunNodePtr LowerStatement(TExpr* expr)
{
    if (auto* block = dynamic_cast<TBlockExpr*>(expr)) {
        // Tried before the one-statement shortcut below, so a block holding just a BeginGraphic
        // call still counts its page.
        if (TRunNodePtr pages = LowerGraphicBlock(block)) {
            return pages;
        }
        TRunNodeList statements;
        for (const TExprPtr& statement : block->Statements) {
            statements.push_back(LowerExpr(statement.get()));
        }
        // A block of one statement runs as that statement: one dispatch less per pass.
        if (statements.size() == 1) {
            return std::move(statements.front());
        }
        return std::make_unique<TBlockNode>(expr->Pos, std::move(statements));
    }
    if (auto* assign = dynamic_cast<TAssignExpr*>(expr)) {
        // A TAssignDataExpr copies Size slots, so its right side must be data as well; any other
        // assignment stores one value.
        auto* data = dynamic_cast<TAssignDataExpr*>(expr);
        return std::make_unique<TAssignNode>(expr->Pos, LowerData(assign->Left.get()),
                                             data != nullptr ? LowerData(assign->Right.get())
                                                             : LowerExpr(assign->Right.get()),
                                             data != nullptr ? data->Size : 1);
    }
    if (auto* incr = dynamic_cast<TIncrExpr*>(expr)) {
        return std::make_unique<TIncrNode>(expr->Pos, LowerData(incr->Left.get()),
                                           LowerExpr(incr->Right.get()));
    }
    if (auto* node = dynamic_cast<TIfExpr*>(expr)) {
        return std::make_unique<TIfNode>(expr->Pos, Lower(node->CondExpr.get()), Lower(node->ThenExpr.get()),
                                         Lower(node->ElseExpr.get()));
    }
    if (auto* node = dynamic_cast<TCaseExpr*>(expr)) {
        return LowerCase(node);
    }
    if (auto* node = dynamic_cast<TForExpr*>(expr)) {
        return std::make_unique<TForNode>(expr->Pos, LowerData(node->VarExpr.get()),
                                          Lower(node->FromExpr.get()), Lower(node->ToExpr.get()),
                                          Lower(node->DoExpr.get()), node->IsUpward);
    }
    // One node serves both loop forms; the flag is true for repeat.
    if (auto* node = dynamic_cast<TLoopExpr*>(expr)) {
        return std::make_unique<TLoopNode>(expr->Pos, dynamic_cast<TRepeatExpr*>(expr) != nullptr,
                                           Lower(node->CondExpr.get()), Lower(node->LoopExpr.get()));
    }
    // Break, continue, exit and the empty statement share a node type and differ only in the flow
    // given to it. A list such as TGraphicBlockNode::Exec stops at any flow but Normal and hands
    // it on.
    if (dynamic_cast<TBreakExpr*>(expr) != nullptr) {
        return std::make_unique<TStepNode>(expr->Pos, TFlow::Break);
    }
    if (dynamic_cast<TContinueExpr*>(expr) != nullptr) {
        return std::make_unique<TStepNode>(expr->Pos, TFlow::Continue);
    }
    if (dynamic_cast<TExitExpr*>(expr) != nullptr) {
        return std::make_unique<TStepNode>(expr->Pos, TFlow::Exit);
    }
    if (dynamic_cast<TNullExpr*>(expr) != nullptr) {
        return std::make_unique<TStepNode>(expr->Pos, TFlow::Normal);
    }
    if (auto* raise = dynamic_cast<TRaiseExpr*>(expr)) {
        // A raise without an expression passes on a null node.
        return std::make_unique<TRaiseNode>(expr->Pos, Lower(raise->ExceptionExpr.get()));
    }
    if (TRunNodePtr loop = LowerStationLoop(expr)) {
        return loop;
    }
    return LowerTry(expr);
}

} // namespace

// Never returns null: an expression that cannot be lowered, a null one included, ends in an
// EVariantError.
TRunNodePtr LowerExpr(TExpr* expr)
{
    TRunNodePtr node = LowerNode(expr);
    // A block of one statement keeps its statement as the source.
    if (node->Source == nullptr) {
        node->Source = expr;
    }
    return node;
}

namespace {

// Expressions that lower themselves come first, so they override the handling below.
TRunNodePtr LowerNode(TExpr* expr)
{
    if (auto* own = dynamic_cast<ISelfLoweringExpr*>(expr)) {
        // Must not return null, since LowerExpr reads Source from the result without a check. A
        // Source that is already set is kept.
        return own->LowerSelf();
    }
    if (auto* call = dynamic_cast<TFuncExpr*>(expr)) {
        return LowerCall(call);
    }
    if (TRunNodePtr data = LowerDataExpr(expr)) {
        return data;
    }
    if (TRunNodePtr op = LowerOperator(expr)) {
        return op;
    }
    if (TRunNodePtr statement = LowerStatement(expr)) {
        return statement;
    }
    throw EVariantError("Internal error: statement not supported by the runtime");
}

} // namespace
