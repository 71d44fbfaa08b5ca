#pragma once

#include "script/engine/base/Variant.h"

// Arithmetic, logic and comparison on script values, shared by the compiler's constant folding and
// the running program. Integers stay integers, keeping the low 32 bits of a result that does not
// fit; a date on the left of "+" or "-" gives a date. Failures raise EVariantError.

// The low 32 bits of a wider whole number, two's complement (C++20 defines the narrowing so).
inline std::int32_t WrapToInteger(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

TVariant VarAdd(const TVariant& left, const TVariant& right);
TVariant VarSub(const TVariant& left, const TVariant& right);
TVariant VarMul(const TVariant& left, const TVariant& right);
TVariant VarDivide(const TVariant& left, const TVariant& right);
TVariant VarIntDiv(const TVariant& left, const TVariant& right);
TVariant VarMod(const TVariant& left, const TVariant& right);
TVariant VarNeg(const TVariant& operand);
// Boolean negation, or the bitwise complement of an integer.
TVariant VarNot(const TVariant& operand);
// Bitwise on two integers, logical otherwise.
TVariant VarAnd(const TVariant& left, const TVariant& right);
TVariant VarOr(const TVariant& left, const TVariant& right);
TVariant VarXor(const TVariant& left, const TVariant& right);

// The relations of the comparison operators, in the order of their token kinds.
enum class TRelOp : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
bool VarCompare(const TVariant& left, const TVariant& right, TRelOp op);
