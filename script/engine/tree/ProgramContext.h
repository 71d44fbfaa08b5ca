#pragma once

// What a host attaches to a program for its runs: the script environment's context with its
// workspace, variables and drawing state. It is shared: the program keeps one reference for as
// long as it lives, and a caller that wants the context afterwards keeps one of its own.
class TProgramContext {
public:
    virtual ~TProgramContext() = default;
};
