#include "script/engine/base/VariantOps.h"

#include <gtest/gtest.h>

TEST(VariantOpsTest, ArithmeticKeepsKinds)
{
    EXPECT_EQ(VarAdd(TVariant(2), TVariant(3)), TVariant(5));
    EXPECT_EQ(VarAdd(TVariant("a"), TVariant("b")), TVariant("ab"));
    EXPECT_EQ(VarMul(TVariant(2), TVariant(1.5)), TVariant(3.0));
    EXPECT_EQ(VarDivide(TVariant(7), TVariant(2)), TVariant(3.5));
    EXPECT_EQ(VarIntDiv(TVariant(7), TVariant(2)), TVariant(3));
    EXPECT_EQ(VarMod(TVariant(-7), TVariant(2)), TVariant(-1));
    EXPECT_EQ(VarAdd(TVariant::FromDate(1.0), TVariant(1)), TVariant::FromDate(2.0));
    EXPECT_EQ(VarAdd(TVariant(2147483647), TVariant(1)), TVariant(2147483648.0));
    EXPECT_EQ(VarAnd(TVariant(3), TVariant(5)), TVariant(1));
    EXPECT_EQ(VarNot(TVariant(true)), TVariant(false));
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
