/*
 * Drives the debugger classes without running a script, passing null where a program or expression
 * belongs. The TDebugger tests toggle lines and set the current line, then compare the stored
 * state with the events that were reported. The last test calls the hooks of TvsSimpleDebugger
 * with no handlers set, then with one.
 */
#include "script/engine/debug/Debugger.h"

#include <gtest/gtest.h>

TEST(DebuggerTest, BreakpointsStaySortedAndReportChanges)
{
    TDebugger debugger(nullptr);
    std::vector<int> changes;
    debugger.OnBreakpointChange = [&changes](TDebugger*, int line) { changes.push_back(line); };
    for (int line : {10, 5, 20}) {
        debugger.ToggleBreakpoint(line);
    }
    EXPECT_EQ(debugger.Breakpoints(), (std::vector<int>{5, 10, 20}));
    debugger.ToggleBreakpoint(10);
    EXPECT_EQ(debugger.Breakpoints(), (std::vector<int>{5, 20}));
    debugger.ToggleBreakpoint(0);
    debugger.ToggleBreakpoint(-3);
    // Switching 10 off reports it a second time; 0 and -3 are no valid lines and report nothing.
    EXPECT_EQ(changes, (std::vector<int>{10, 5, 20, 10}));
    EXPECT_FALSE(debugger.HasBreakpoint(10));
    EXPECT_FALSE(debugger.HasBreakpoint(-5));
}

TEST(DebuggerTest, LineStateCombinesCurrentLineAndBreakpoint)
{
    TDebugger debugger(nullptr);
    int lineChanges = 0;
    debugger.OnCurrentLineChange = [&lineChanges](TDebugger*) { ++lineChanges; };
    debugger.ToggleBreakpoint(7);
    debugger.SetCurrentLine(7);
    EXPECT_EQ(debugger.GetLineState(7), 3);
    EXPECT_EQ(debugger.GetLineState(8), 0);
    debugger.SetCurrentLine(-1);
    EXPECT_EQ(debugger.GetLineState(7), 2);
    EXPECT_EQ(debugger.GetLineState(0), 0);
    EXPECT_EQ(lineChanges, 2);
}

TEST(DebuggerTest, SimpleDebuggerCallsOnlySetEvents)
{
    TvsSimpleDebugger debugger;
    debugger.DebugStart(nullptr);
    debugger.Debug(nullptr, nullptr);
    debugger.DebugStop(nullptr);
    debugger.EnterFunc(nullptr, nullptr);
    debugger.LeaveFunc(nullptr, nullptr);
    int calls = 0;
    debugger.OnEnterFunc = [&calls](TProgram*, TExpr*) { ++calls; };
    IDebugger& hooks = debugger;
    hooks.EnterFunc(nullptr, nullptr);
    hooks.LeaveFunc(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
}
