#pragma once

#include "script/engine/base/Variant.h"

#include <cstdint>
#include <vector>

// The data stack of a running program: variables, parameters and temporaries in slots of one
// value each, with the saved frame base of every routine nesting level so a routine can reach the
// frames around it. It grows in chunks up to MaxSize values and never shrinks while it lives.
class TStack {
public:
    // maxBytes: the configured largest data size; one slot counts 16 bytes.
    TStack(int chunkSize, std::int64_t maxBytes);

    void Reset();
    // Reserves count values at the top; "Maximal data size exceeded (%d Variants)" past MaxSize.
    void Push(int count);
    // Clears the count topmost values, so what they held is released at once.
    void Pop(int count);
    int FrameSize() const { return StackPointer - BasePointer; }
    int EnterFrame();
    void LeaveFrame(int previousBase);
    // The nesting level of a routine declared at level, raising MaxLevel when needed.
    int NewLevel(int level);
    // Both raise EScriptError for a level outside the range handed out: a wrong level would read
    // or write another frame's data, so the check stays in every build.
    int LevelBase(int level) const;
    int SetLevelBase(int level, int base);

    TData Data;
    const int ChunkSize;
    const int MaxSize;
    int Size = 0;
    int StackPointer = 0;
    int BasePointer = 0;
    int MaxLevel = 1;

private:
    std::vector<int> LevelBases;
};
