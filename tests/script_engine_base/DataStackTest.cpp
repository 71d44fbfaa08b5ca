/*
 * Exercises the script engine's value stack: its size limit, frames, level bases and references
 * between slots. The constructor takes a chunk size in values and a limit in bytes, and Reset
 * comes before the first Push in each test that pushes. Push and Pop move StackPointer, which
 * bounds the slots in use, while Size tells how many are allocated.
 */
#include "script/engine/base/DataStack.h"

#include "script/engine/base/ScriptErrors.h"

#include <gtest/gtest.h>

TEST(DataStackTest, LimitInValuesAndChunkedGrowth)
{
    // The bound counts the bytes a value really takes.
    TStack stack(4096, 1000 * std::int64_t(sizeof(TVariant)));
    stack.Reset();
    EXPECT_EQ(stack.MaxSize, 1000);
    stack.Push(1);
    EXPECT_EQ(stack.Size, 1000); // a chunk capped at the limit
    stack.Push(999);
    try {
        stack.Push(1);
        FAIL() << "the 1001st value must not fit";
    } catch (const EScriptError& e) {
        EXPECT_STREQ(e.what(), "Maximal data size exceeded (1000 Variants)");
    }

    TStack big(4096, 2147483647);
    big.Reset();
    EXPECT_EQ(big.MaxSize, 2147483647 / std::int64_t(sizeof(TVariant)));
    big.Push(4096);
    // Filling the first chunk to its last slot already brings the second one, whereas a stack at
    // its limit may be filled exactly, as the 1000 values above show.
    EXPECT_EQ(big.Size, 8192);
}

TEST(DataStackTest, PopClearsValuesAndFramesNest)
{
    TStack stack(4096, 0x7fffffff);
    stack.Reset();
    stack.Push(3);
    stack.Data[2] = TVariant(QStringLiteral("held"));
    stack.Pop(1);
    EXPECT_TRUE(stack.Data[2].IsUnassigned());
    // EnterFrame moves the base to the current pointer, 2, and returns the old base, 0. Four more
    // values make the pointer 6 and the frame size 6 - 2 = 4; LeaveFrame drops them and needs the
    // returned base to restore the outer frame.
    const int previous = stack.EnterFrame();
    stack.Push(4);
    EXPECT_EQ(stack.FrameSize(), 4);
    stack.LeaveFrame(previous);
    EXPECT_EQ(stack.StackPointer, 2);
    EXPECT_EQ(stack.BasePointer, 0);
}

TEST(DataStackTest, LevelRangeIsCheckedInEveryBuild)
{
    TStack stack(4096, 0x7fffffff);
    EXPECT_EQ(stack.NewLevel(0), 1);
    EXPECT_EQ(stack.NewLevel(1), 2);
    stack.Reset();
    EXPECT_EQ(stack.SetLevelBase(2, 7), 0);
    // The result is the base stored before. It is 0 and not 7, so writing level 2 did not touch
    // level 1, although reading level 2 below gives level 1's base.
    EXPECT_EQ(stack.SetLevelBase(1, 5), 0);
    EXPECT_EQ(stack.LevelBase(1), 5);
    EXPECT_EQ(stack.LevelBase(2), 5); // MaxLevel reads as MaxLevel - 1
    EXPECT_THROW(stack.LevelBase(-1), EScriptError);
    EXPECT_THROW(stack.LevelBase(3), EScriptError);
    EXPECT_THROW(stack.SetLevelBase(3, 0), EScriptError);
    EXPECT_THROW(stack.SetLevelBase(-1, 0), EScriptError);
}

// A var parameter's slot is read as an address only inside the slots in use.
TEST(DataStackTest, AReferenceOutsideTheSlotsInUseIsAScriptError)
{
    TStack stack(4096, 0x7fffffff);
    stack.Reset();
    stack.Push(10);
    stack.Data[9] = TVariant(4);
    EXPECT_EQ(stack.ReferencedSlot(9), 4);
    EXPECT_EQ(stack.ReferencedSlot(9, 5), 9);
    // With ten slots in use, 10 is the first address outside, even though the allocated chunk is
    // larger. The text "4" and the float 4.0 are refused for their type, as no conversion to an
    // integer is made.
    for (const TVariant& address : {TVariant(10), TVariant(100000000), TVariant(-1), TVariant(QStringLiteral("4")),
                                    TVariant(4.0), TVariant()}) {
        stack.Data[9] = address;
        EXPECT_THROW(stack.ReferencedSlot(9), EScriptError) << address.ToString().toStdString();
    }
    stack.Data[9] = TVariant(4);
    // The offset is added before the range check: 4 + 5 = 9 was the last valid slot, 4 + 6 = 10
    // and 4 - 5 = -1 fall outside.
    EXPECT_THROW(stack.ReferencedSlot(9, 6), EScriptError);
    EXPECT_THROW(stack.ReferencedSlot(9, -5), EScriptError);
}
