#pragma once

class TProgram;
class TExpr;

// What a running program reports to a debugger: run start and end, each statement before it
// runs, routine entry and exit. The program is the one running (main program or routine).
class IDebugger {
public:
    virtual ~IDebugger() = default;
    virtual void DebugStart(TProgram* mainProg) = 0;
    virtual void Debug(TProgram* prog, TExpr* expr) = 0;
    virtual void DebugStop(TProgram* mainProg) = 0;
    virtual void EnterFunc(TProgram* prog, TExpr* expr) = 0;
    virtual void LeaveFunc(TProgram* prog, TExpr* expr) = 0;
};
