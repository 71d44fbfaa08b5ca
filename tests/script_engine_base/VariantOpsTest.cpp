/*
 * Checks arithmetic, comparison and value handling of the variants that hold script values. The
 * operators derive the kind of the result from their operands and throw EVariantError when the
 * operation is impossible. The last test takes values through copying, moving, reassignment and
 * clearing, with strings among them.
 */
#include "script/engine/base/VariantOps.h"

#include <gtest/gtest.h>

TEST(VariantOpsTest, ArithmeticKeepsKinds)
{
    EXPECT_EQ(VarAdd(TVariant(2), TVariant(3)), TVariant(5));
    EXPECT_EQ(VarAdd(TVariant("a"), TVariant("b")), TVariant("ab"));
    EXPECT_EQ(VarMul(TVariant(2), TVariant(1.5)), TVariant(3.0));
    EXPECT_EQ(VarDivide(TVariant(7), TVariant(2)), TVariant(3.5));
    EXPECT_EQ(VarIntDiv(TVariant(7), TVariant(2)), TVariant(3));
    // The remainder takes the sign of the dividend: -7 is -3 * 2 - 1.
    EXPECT_EQ(VarMod(TVariant(-7), TVariant(2)), TVariant(-1));
    EXPECT_EQ(VarAdd(TVariant::FromDate(1.0), TVariant(1)), TVariant::FromDate(2.0));
    // Integer addition wraps to the smallest value, written as a subtraction because 2147483648
    // doesn't fit an int.
    EXPECT_EQ(VarAdd(TVariant(2147483647), TVariant(1)), TVariant(-2147483647 - 1));
    EXPECT_EQ(VarAnd(TVariant(3), TVariant(5)), TVariant(1));
    EXPECT_EQ(VarNot(TVariant(true)), TVariant(false));
    // On an integer the operation flips the bits, so 0 becomes -1. On a Boolean it is logical.
    EXPECT_EQ(VarNot(TVariant(0)), TVariant(-1));
    EXPECT_THROW(VarIntDiv(TVariant(1), TVariant(0)), EVariantError);
    EXPECT_THROW(VarMul(TVariant("x"), TVariant(2)), EVariantError);
}

TEST(VariantOpsTest, Comparisons)
{
    EXPECT_TRUE(VarCompare(TVariant(1), TVariant(1.0), TRelOp::Equal));
    EXPECT_TRUE(VarCompare(TVariant("a"), TVariant("b"), TRelOp::Less));
    EXPECT_TRUE(VarCompare(TVariant(false), TVariant(true), TRelOp::Less));
    EXPECT_TRUE(VarCompare(TVariant(3), TVariant(2), TRelOp::GreaterEqual));
    EXPECT_FALSE(VarCompare(TVariant(3), TVariant(3), TRelOp::NotEqual));
}

TEST(VariantOpsTest, ValuesCopyMoveAndChangeKind)
{
    TVariant text(QStringLiteral("abc"));
    TVariant copy = text;
    TVariant number(7);
    number = copy;
    EXPECT_EQ(number, TVariant("abc"));
    copy = TVariant(2.5);
    EXPECT_EQ(copy.Kind(), TVarKind::Float);
    // Giving the copy a new value must leave the source's string untouched.
    EXPECT_EQ(text.ToString(), "abc");
    TVariant moved = std::move(text);
    EXPECT_EQ(moved, TVariant("abc"));
    moved.SetInt(4);
    EXPECT_EQ(moved, TVariant(4));
    // Self-assignment must keep the value.
    moved = moved;
    EXPECT_EQ(moved.ToInt(), 4);
    TVariant date = TVariant::FromDate(1.5);
    // A date and a float of equal number differ by kind.
    EXPECT_NE(date, TVariant(1.5));
    EXPECT_EQ(date.ToFloat(), 1.5);
    date.Clear();
    EXPECT_TRUE(date.IsUnassigned());
    TData values(3, TVariant("x"));
    // Growing must carry the old strings over and leave the new elements unassigned.
    values.resize(8);
    EXPECT_EQ(values[2], TVariant("x"));
    EXPECT_TRUE(values[7].IsUnassigned());
}
