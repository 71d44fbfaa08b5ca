/*
 * Passes a running program's reports on to optional handlers and keeps the editor's breakpoints
 * and current line. State is changed before its event is raised, so a handler reads the new value.
 */
#include "script/engine/debug/Debugger.h"

#include <algorithm>

void TvsSimpleDebugger::DebugStart(TProgram* mainProg)
{
    if (OnDebugStart) {
        OnDebugStart(mainProg);
    }
}

void TvsSimpleDebugger::Debug(TProgram* prog, TExpr* expr)
{
    if (OnDebug) {
        OnDebug(prog, expr);
    }
}

void TvsSimpleDebugger::DebugStop(TProgram* mainProg)
{
    if (OnDebugStop) {
        OnDebugStop(mainProg);
    }
}

void TvsSimpleDebugger::EnterFunc(TProgram* prog, TExpr* expr)
{
    if (OnEnterFunc) {
        OnEnterFunc(prog, expr);
    }
}

void TvsSimpleDebugger::LeaveFunc(TProgram* prog, TExpr* expr)
{
    if (OnLeaveFunc) {
        OnLeaveFunc(prog, expr);
    }
}

void TDebugger::ToggleBreakpoint(int line)
{
    if (line <= 0) {
        return;
    }
    // Finds the line's entry or the place where inserting it keeps the ascending order that the
    // binary search in HasBreakpoint needs.
    const auto it = std::lower_bound(BreakpointLines.begin(), BreakpointLines.end(), line);
    if (it != BreakpointLines.end() && *it == line) {
        BreakpointLines.erase(it);
    } else {
        BreakpointLines.insert(it, line);
    }
    if (OnBreakpointChange) {
        OnBreakpointChange(this, line);
    }
}

bool TDebugger::HasBreakpoint(int line) const
{
    return line > 0 && std::binary_search(BreakpointLines.begin(), BreakpointLines.end(), line);
}

int TDebugger::GetLineState(int line) const
{
    // Without this test, -1 would match a Line of -1, which stands for no current line.
    if (line <= 0) {
        return 0;
    }
    // A breakpoint on the current line gives 1 | 2 = 3.
    return (line == Line ? IsCurrentLine : 0) | (HasBreakpoint(line) ? HasBreakpointLine : 0);
}

void TDebugger::SetCurrentLine(int line)
{
    Line = line;
    if (OnCurrentLineChange) {
        OnCurrentLineChange(this);
    }
}
