#pragma once

#include "script/engine/tree/Debugging.h"

#include <QObject>
#include <functional>
#include <vector>

using TOnDebugEvent = std::function<void(TProgram* prog, TExpr* expr)>;
using TOnDebugStartStopEvent = std::function<void(TProgram* mainProg)>;

// Turns each report of a running program into an event; an unset event does nothing.
class TvsSimpleDebugger : public IDebugger {
public:
    void DebugStart(TProgram* mainProg) override;
    void Debug(TProgram* prog, TExpr* expr) override;
    void DebugStop(TProgram* mainProg) override;
    void EnterFunc(TProgram* prog, TExpr* expr) override;
    void LeaveFunc(TProgram* prog, TExpr* expr) override;

    TOnDebugEvent OnDebug;
    TOnDebugStartStopEvent OnDebugStart;
    TOnDebugStartStopEvent OnDebugStop;
    TOnDebugEvent OnEnterFunc;
    TOnDebugEvent OnLeaveFunc;
};

// The script editor's debugger: breakpoint lines in ascending order and the line at which a
// paused run stands, with change events for the editor's gutter. The pausing itself is the
// editor's, in its OnDebug handler.
class TDebugger : public TvsSimpleDebugger {
public:
    enum TLineState { IsCurrentLine = 1, HasBreakpointLine = 2 };

    explicit TDebugger(QObject* owner) : Owner(owner) {}
    // Removes the breakpoint of the line or sets one; lines of 0 or less are ignored.
    void ToggleBreakpoint(int line);
    bool HasBreakpoint(int line) const;
    // IsCurrentLine | HasBreakpointLine of the line; 0 for lines of 0 or less.
    int GetLineState(int line) const;
    // The line at which execution stands, -1 for none.
    void SetCurrentLine(int line);
    int CurrentLine() const { return Line; }
    const std::vector<int>& Breakpoints() const { return BreakpointLines; }

    QObject* Owner;
    // The statement at which a paused run stands, set by the owner while it pauses.
    TExpr* CurrentExpr = nullptr;
    std::function<void(TDebugger* sender, int line)> OnBreakpointChange;
    std::function<void(TDebugger* sender)> OnCurrentLineChange;

private:
    std::vector<int> BreakpointLines;
    int Line = -1;
};
