#pragma once

#include "script/engine/runtime/RunNodes.h"

class TExpr;

// A compiler node of a library above the runtime (a function's direct node) that makes its own
// run node.
class ISelfLoweringExpr {
public:
    virtual ~ISelfLoweringExpr() = default;
    virtual TRunNodePtr LowerSelf() = 0;
};

// Turns a checked, prepared expression tree into runtime nodes. Types, symbols and the kind of
// each call are resolved here once; the tree itself is not changed.
TRunNodePtr LowerExpr(TExpr* expr);
