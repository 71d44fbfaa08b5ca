#pragma once

// The expression tree of a compiled formula. Every node answers its value as text, float,
// integer and Boolean, and its type; a node asked for a value its type cannot give fails with
// "Cannot read <type> as <kind>". Nodes own their operands: freeing the root frees the tree.
// A tree is evaluated by one thread at a time against the parameter set it was compiled with.

#include "intake/formula/ExprTypes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TFormelParaSet;

// The IsIndependent mode of a tree whose value is the same at every step.
inline constexpr int SameEveryStep = 3;

class TExpression {
public:
    TExpression() = default;
    TExpression(const TExpression&) = delete;
    TExpression& operator=(const TExpression&) = delete;
    virtual ~TExpression() = default;

    virtual QString AsString() const;
    virtual double AsFloat() const;
    virtual std::int32_t AsInteger() const;
    virtual bool AsBoolean() const;
    virtual TExprType ExprType() const = 0;

    // False when the tree holds RANDOM, or by mode: 0 any of X1..X6, Y, Y0, X0; 1 any of X1..X6,
    // X0; 2 Y or Y0; SameEveryStep anything of the parameter set. Tells a formula that refers to
    // earlier results from one that does not, and a value that no step changes.
    virtual bool IsIndependent(int mode) const
    {
        (void)mode;
        return true;
    }
    // How far before a step's time the input values the tree reads may lie, in tenths of a
    // second: the longest window of its SUM and INTEGRATE calls, and the longest any window can
    // be where one is not a number written in the formula.
    virtual std::int64_t ReachBackTenths() const { return 0; }

    // Levels of nodes from this one down to its deepest leaf.
    int Depth() const { return depth; }
    TFormelParaSet* Params = nullptr;

protected:
    void SetDepthAbove(const TExpression* child);

private:
    int depth = 1;
};

using TExpressionPtr = std::unique_ptr<TExpression>;

// The arguments of a function; freeing the list frees them.
class TParameterList {
public:
    void Add(TExpressionPtr item) { items.push_back(std::move(item)); }
    int Count() const { return int(items.size()); }
    TExpression* Item(int index) const { return items.at(size_t(index)).get(); }
    TExprType ItemType(int index) const { return Item(index)->ExprType(); }
    QString ItemAsString(int index) const { return Item(index)->AsString(); }

private:
    std::vector<TExpressionPtr> items;
};

// ---- Literals

class TStringLiteral : public TExpression {
public:
    explicit TStringLiteral(const QString& text) : text(text) {}
    QString AsString() const override { return text; }
    TExprType ExprType() const override { return etString; }

private:
    QString text;
};

class TFloatLiteral : public TExpression {
public:
    explicit TFloatLiteral(double value) : value(value) {}
    double AsFloat() const override { return value; }
    TExprType ExprType() const override { return etFloat; }

private:
    double value;
};

class TIntegerLiteral : public TExpression {
public:
    explicit TIntegerLiteral(std::int32_t value) : value(value) {}
    double AsFloat() const override { return value; }
    std::int32_t AsInteger() const override { return value; }
    TExprType ExprType() const override { return etInteger; }

private:
    std::int32_t value;
};

class TBooleanLiteral : public TExpression {
public:
    explicit TBooleanLiteral(bool value) : value(value) {}
    bool AsBoolean() const override { return value; }
    TExprType ExprType() const override { return etBoolean; }

private:
    bool value;
};

// ---- Operations

// NOT, unary plus and unary minus.
class TUnaryOp : public TExpression {
public:
    TUnaryOp(TOperator op, TExpressionPtr operand);
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    TExprType ExprType() const override;
    bool IsIndependent(int mode) const override { return operand->IsIndependent(mode); }
    std::int64_t ReachBackTenths() const override { return operand->ReachBackTenths(); }

private:
    TExpressionPtr operand;
    TExprType operandType;
    TOperator op;
    mutable int resultType = -1; // worked out when first asked
};

// The arithmetic, bitwise, logical and string operations of two operands.
class TBinaryOp : public TExpression {
public:
    TBinaryOp(TOperator op, TExpressionPtr left, TExpressionPtr right);
    QString AsString() const override;
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    bool AsBoolean() const override;
    TExprType ExprType() const override;
    bool IsIndependent(int mode) const override;
    std::int64_t ReachBackTenths() const override;

private:
    TExpressionPtr left;
    TExpressionPtr right;
    TOperator op;
    TExprType commonType;
    mutable int resultType = -1;
};

// The comparisons "=", "<>", "<", ">", "<=", ">=".
class TRelationalOp : public TExpression {
public:
    TRelationalOp(TOperator op, TExpressionPtr left, TExpressionPtr right);
    double AsFloat() const override { return AsBoolean() ? 1 : 0; }
    std::int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
    bool AsBoolean() const override;
    TExprType ExprType() const override { return etBoolean; }
    bool IsIndependent(int mode) const override;
    std::int64_t ReachBackTenths() const override;

private:
    TExpressionPtr left;
    TExpressionPtr right;
    TOperator op;
    TExprType commonType;
};

// ---- Functions

class TFunction : public TExpression {
public:
    explicit TFunction(std::unique_ptr<TParameterList> arguments);
    TExpression* Argument(int index) const
    {
        return index < ArgumentCount() ? arguments->Item(index) : nullptr;
    }
    int ArgumentCount() const { return arguments ? arguments->Count() : 0; }
    bool IsIndependent(int mode) const override;
    std::int64_t ReachBackTenths() const override;

private:
    std::unique_ptr<TParameterList> arguments;
};

// IF(condition; then; else). Its type is the common type of the two branches, fixed when it is
// made; each operation evaluates the condition and forwards to the branch it chooses.
class TConditional : public TFunction {
public:
    // Raises "Invalid parameters to If" unless there are three arguments, the first Boolean.
    explicit TConditional(std::unique_ptr<TParameterList> arguments);
    QString AsString() const override { return Chosen()->AsString(); }
    double AsFloat() const override { return Chosen()->AsFloat(); }
    std::int32_t AsInteger() const override { return Chosen()->AsInteger(); }
    bool AsBoolean() const override { return Chosen()->AsBoolean(); }
    TExprType ExprType() const override { return type; }

private:
    const TExpression* Chosen() const { return Argument(0)->AsBoolean() ? Argument(1) : Argument(2); }
    TExprType type;
};

// STRING(x), FLOAT(x), INTEGER(x), BOOLEAN(x), NONE(x): the same operation of its argument.
class TTypeCast : public TFunction {
public:
    TTypeCast(TExprType target, std::unique_ptr<TParameterList> arguments);
    QString AsString() const override { return Argument(0)->AsString(); }
    double AsFloat() const override { return Argument(0)->AsFloat(); }
    std::int32_t AsInteger() const override { return Argument(0)->AsInteger(); }
    bool AsBoolean() const override { return Argument(0)->AsBoolean(); }
    TExprType ExprType() const override { return target; }

private:
    TExprType target;
};

// IsIndependentExpression of the language: the tree's IsIndependent.
bool IsIndependentExpression(const TExpression& expression, int mode);
