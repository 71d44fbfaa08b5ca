#pragma once

#include "script/engine/base/VariantOps.h"
#include "script/engine/runtime/DataNodes.h"

class TBinaryOpExpr;
class TUnaryOpExpr;
class TClassSymbol;

// The arithmetic operators with a direct path for two Floats and two Integers; every other pair
// goes through the shared Variant rules of the compiler's node.
enum class TArithOp : std::uint8_t { Add, Sub, Mul, Other };

// A local variable as left operand beside a constant (n - 1, n < 2): both are read in place,
// since nothing runs between reading the one and the other. None for other operands.
inline const TLocalNode* LocalBeside(const TRunNodePtr& left, const TVariant* rightConst)
{
    return rightConst != nullptr ? dynamic_cast<const TLocalNode*>(left.get()) : nullptr;
}

class TBinaryNode : public TRunNode {
public:
    TBinaryNode(const TScriptPos& pos, const TBinaryOpExpr* source, TArithOp op, bool isDateResult,
                TRunNodePtr left, TRunNodePtr right)
        : TRunNode(pos), Source(source), Op(op), IsDateResult(isDateResult), Left(std::move(left)),
          Right(std::move(right)), RightConst(ConstantOf(Right.get())), LeftLocal(LocalBeside(Left, RightConst)),
          IntegerLocalBeside(LeftLocal != nullptr && Op != TArithOp::Other && RightConst->Kind() == TVarKind::Integer),
          RightInteger(IntegerLocalBeside ? RightConst->ToInt() : 0)
    {
    }
    TVariant Eval(TProgramRun& run) override;

private:
    TVariant EvalOperands(TProgramRun& run);
    TVariant Apply(TProgramRun& run, const TVariant& left, const TVariant& right) const;
    const TBinaryOpExpr* Source;
    TArithOp Op;
    bool IsDateResult;
    TRunNodePtr Left;
    TRunNodePtr Right;
    const TVariant* RightConst;
    const TLocalNode* LeftLocal;
    // A local beside an Integer constant under +, - or *: n - 1.
    bool IntegerLocalBeside;
    std::int32_t RightInteger;
};

class TUnaryNode : public TRunNode {
public:
    TUnaryNode(const TScriptPos& pos, const TUnaryOpExpr* source, TRunNodePtr operand)
        : TRunNode(pos), Source(source), Operand(std::move(operand))
    {
    }
    TVariant Eval(TProgramRun& run) override;

private:
    const TUnaryOpExpr* Source;
    TRunNodePtr Operand;
};

class TRelNode : public TRunNode {
public:
    TRelNode(const TScriptPos& pos, TRelOp op, TRunNodePtr left, TRunNodePtr right)
        : TRunNode(pos), Op(op), Left(std::move(left)), Right(std::move(right)),
          RightConst(ConstantOf(Right.get())), LeftLocal(LocalBeside(Left, RightConst)),
          IntegerLocalBeside(LeftLocal != nullptr && RightConst->Kind() == TVarKind::Integer),
          RightInteger(IntegerLocalBeside ? RightConst->ToInt() : 0)
    {
    }
    TVariant Eval(TProgramRun& run) override { return TRelNode::IsTrue(run); }
    bool IsTrue(TProgramRun& run) override;

private:
    bool CompareOperands(TProgramRun& run);
    TRelOp Op;
    TRunNodePtr Left;
    TRunNodePtr Right;
    const TVariant* RightConst;
    const TLocalNode* LeftLocal;
    // A local beside an Integer constant: n < 2.
    bool IntegerLocalBeside;
    std::int32_t RightInteger;
};

// Boolean and / or: the right operand only when the left one does not decide.
class TShortCircuitNode : public TRunNode {
public:
    TShortCircuitNode(const TScriptPos& pos, bool isAnd, TRunNodePtr left, TRunNodePtr right)
        : TRunNode(pos), IsAnd(isAnd), Left(std::move(left)), Right(std::move(right))
    {
    }
    TVariant Eval(TProgramRun& run) override { return TShortCircuitNode::IsTrue(run); }
    bool IsTrue(TProgramRun& run) override;

private:
    bool IsAnd;
    TRunNodePtr Left;
    TRunNodePtr Right;
};

// object is Class / object as Class.
class TClassTestNode : public TRunNode {
public:
    TClassTestNode(const TScriptPos& pos, bool isCast, TClassSymbol* cls, TRunNodePtr object)
        : TRunNode(pos), IsCast(isCast), Class(cls), Object(std::move(object))
    {
    }
    TVariant Eval(TProgramRun& run) override;

private:
    bool IsCast;
    TClassSymbol* Class;
    TRunNodePtr Object;
};
