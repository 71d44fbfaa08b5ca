#pragma once

// Types, operators and errors of the formula language. Every node of a formula tree has one of
// the five types; operators are combined with the common type of their operands by one table,
// which also names the type of the result.

#include <QString>
#include <cstdint>
#include <stdexcept>

enum TExprType : std::uint8_t { etString = 0, etFloat = 1, etInteger = 2, etBoolean = 3, etNone = 4 };

enum TOperator : std::uint8_t {
    opNot = 0,
    opExp,
    opMult,
    opDivide,
    opDiv,
    opMod,
    opAnd,
    opShl,
    opShr,
    opPlus,
    opMinus,
    opOr,
    opXor,
    opEq,
    opNEQ,
    opLT,
    opGT,
    opLTE,
    opGTE
};

// The name that messages print: "String", "Float", "Integer", "Boolean", "NONE".
QString ExprTypeName(TExprType type);
// "opNot" ... "opGTE".
QString OperatorName(TOperator op);

// A compile or evaluation failure of a formula; the message is the language's own English text.
class EExpression : public std::runtime_error {
public:
    explicit EExpression(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// An arithmetic fault while evaluating (division by zero, overflow, a logarithm or root out of
// range): a failed evaluation, kept apart from the language's own errors.
class EMathError : public std::runtime_error {
public:
    explicit EMathError(const char* message) : std::runtime_error(message) {}
};

// The smaller type code: Integer with Float gives Float, anything with String gives String.
TExprType CommonTypeOf(TExprType a, TExprType b);
// The type of a unary or binary operation on operands of the (common) type; raises
// "Operator %s incompatible with %s" for a pair the language does not allow.
TExprType ResultTypeOf(TOperator op, TExprType type);

// A float result that is not a finite number raises the matching EMathError.
double CheckedFloat(double value);
