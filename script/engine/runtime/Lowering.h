#pragma once

#include "script/engine/runtime/RunNodes.h"

class TExpr;

// Turns a checked, prepared expression tree into runtime nodes. Types, symbols and the kind of
// each call are resolved here once; the tree itself is not changed.
TRunNodePtr LowerExpr(TExpr* expr);
