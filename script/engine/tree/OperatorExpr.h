#pragma once

#include "script/engine/base/VariantOps.h"
#include "script/engine/tree/Expr.h"

// Operators. Compute is the operator's arithmetic on values, shared by constant folding at
// compile time and by the runtime's evaluation. A node whose operands are constants simplifies
// into a constant of its type.
class TUnaryOpExpr : public TExpr {
public:
    TUnaryOpExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand);
    void ForEachChild(const TChildVisitor& visit) override { VisitSlot(visit, Operand); }
    TExprPtr Simplify() override;
    virtual TVariant Compute(const TVariant& value) const = 0;
    TExprPtr Operand;
};

class TBinaryOpExpr : public TExpr {
public:
    TBinaryOpExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right);
    void ForEachChild(const TChildVisitor& visit) override;
    TExprPtr Simplify() override;
    // Wraps an Integer operand in a TFloatExpr when the other one is Float.
    void CheckTypes() override;
    // By default not computable from values alone (objects), so never folded.
    virtual TVariant Compute(const TVariant& left, const TVariant& right) const;
    TExprPtr Left;
    TExprPtr Right;
};

class TRelOpExpr : public TBinaryOpExpr {
public:
    TRelOpExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right, TRelOp relOp);
    void CheckTypes() override;
    TVariant Compute(const TVariant& left, const TVariant& right) const override;
    TRelOp RelOp;
};

// -, *, /, div, mod: numbers, and dates with numbers.
class TNumberOpExpr : public TBinaryOpExpr {
public:
    using TBinaryOpExpr::TBinaryOpExpr;
    void CheckTypes() override;
};

class TSubExpr : public TNumberOpExpr {
public:
    using TNumberOpExpr::TNumberOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarSub(l, r); }
};

class TMultExpr : public TNumberOpExpr {
public:
    using TNumberOpExpr::TNumberOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarMul(l, r); }
};

class TDivideExpr : public TNumberOpExpr {
public:
    using TNumberOpExpr::TNumberOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarDivide(l, r); }
};

class TDivExpr : public TNumberOpExpr {
public:
    using TNumberOpExpr::TNumberOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarIntDiv(l, r); }
};

class TModExpr : public TNumberOpExpr {
public:
    using TNumberOpExpr::TNumberOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarMod(l, r); }
};

// +: numbers, texts and Variants, and dates with numbers.
class TNumberStringOpExpr : public TBinaryOpExpr {
public:
    using TBinaryOpExpr::TBinaryOpExpr;
    void CheckTypes() override;
};

class TAddExpr : public TNumberStringOpExpr {
public:
    using TNumberStringOpExpr::TNumberStringOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarAdd(l, r); }
};

// and, or, xor: bitwise on two Integers, logical on two Booleans.
class TNumberBooleanOpExpr : public TBinaryOpExpr {
public:
    using TBinaryOpExpr::TBinaryOpExpr;
    void CheckTypes() override;
    bool IsIntegerMode = false;
};

class TAndExpr : public TNumberBooleanOpExpr {
public:
    using TNumberBooleanOpExpr::TNumberBooleanOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarAnd(l, r); }
};

class TOrExpr : public TNumberBooleanOpExpr {
public:
    using TNumberBooleanOpExpr::TNumberBooleanOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarOr(l, r); }
};

class TXorExpr : public TNumberBooleanOpExpr {
public:
    using TNumberBooleanOpExpr::TNumberBooleanOpExpr;
    TVariant Compute(const TVariant& l, const TVariant& r) const override { return VarXor(l, r); }
};

class TNegExpr : public TUnaryOpExpr {
public:
    using TUnaryOpExpr::TUnaryOpExpr;
    void CheckTypes() override;
    TVariant Compute(const TVariant& v) const override { return VarNeg(v); }
};

class TNotExpr : public TUnaryOpExpr {
public:
    using TUnaryOpExpr::TUnaryOpExpr;
    void CheckTypes() override;
    TVariant Compute(const TVariant& v) const override { return VarNot(v); }
};

// object is class-reference; object as class-reference. They need the program's objects, so
// they are not folded.
class TIsOpExpr : public TBinaryOpExpr {
public:
    using TBinaryOpExpr::TBinaryOpExpr;
    void CheckTypes() override;
};

class TAsOpExpr : public TBinaryOpExpr {
public:
    using TBinaryOpExpr::TBinaryOpExpr;
    void CheckTypes() override;
};

// The conversions the checks insert: to a double and to a date.
class TFloatExpr : public TUnaryOpExpr {
public:
    TFloatExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand);
    TVariant Compute(const TVariant& v) const override { return TVariant(v.ToFloat()); }
};

class TDateTimeExpr : public TUnaryOpExpr {
public:
    TDateTimeExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand);
    TVariant Compute(const TVariant& v) const override { return TVariant::FromDate(v.ToFloat()); }
};

// When target is Float and the node Integer, puts the node into a TFloatExpr.
void WrapIntegerAsFloat(TExprPtr& expr, const TTypeSymbol* target);
