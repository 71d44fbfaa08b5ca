#pragma once

#include "script/engine/base/Variant.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The data stack of a running program: variables, parameters and temporaries in slots of one
// value each, with the saved frame base of every routine nesting level so a routine can reach the
// frames around it. It grows in chunks up to MaxSize values and never shrinks while it lives.
class TStack {
public:
    // The bytes one slot takes, so the configured data size bounds the memory the stack uses.
    static constexpr int SlotBytes = static_cast<int>(sizeof(TVariant));
    // maxBytes: the configured largest data size; one slot counts SlotBytes.
    TStack(int chunkSize, std::int64_t maxBytes);

    void Reset();
    // Reserves count values at the top; "Maximal data size exceeded (%d Variants)" past MaxSize.
    void Push(int count)
    {
        if (count >= 0 && Size - StackPointer >= count) {
            StackPointer += count;
        } else {
            Grow(count);
        }
    }
    // Clears the count topmost values, so what they held is released at once.
    void Pop(int count)
    {
        const int newPointer = std::max(0, StackPointer - count);
        for (int i = newPointer; i < StackPointer; ++i) {
            Data[static_cast<size_t>(i)].Clear();
        }
        StackPointer = newPointer;
    }
    // A text counts two bytes a character against the data size, beside the values in use; one
    // that would not fit raises the same error as a full stack, before it is built.
    void CheckTextLength(qsizetype length) const
    {
        if (length > std::int64_t(MaxSize - StackPointer) * (SlotBytes / 2)) {
            ThrowFull();
        }
    }
    int FrameSize() const { return StackPointer - BasePointer; }
    // The slot a var parameter refers to: the address its slot holds, moved by offset. An
    // address outside the slots in use raises EScriptError instead of reaching memory the stack
    // does not hold, whatever a program put there.
    int ReferencedSlot(int paramSlot, int offset = 0) const
    {
        const TVariant& address = Data[static_cast<size_t>(paramSlot)];
        const std::int64_t target =
            address.Kind() == TVarKind::Integer ? std::int64_t(address.ToInt()) + offset : std::int64_t(-1);
        if (target < 0 || target >= StackPointer) {
            ThrowInvalidReference();
        }
        return static_cast<int>(target);
    }
    // A frame's base lies locals slots below the top: a routine's locals, pushed with its
    // parameters, sit above the base. Leaving puts the top back above them.
    int EnterFrame(int locals = 0)
    {
        const int previous = BasePointer;
        BasePointer = StackPointer - locals;
        return previous;
    }
    void LeaveFrame(int previousBase, int locals = 0)
    {
        StackPointer = BasePointer + locals;
        BasePointer = previousBase;
    }
    // The nesting level of a routine declared at level, raising MaxLevel when needed.
    int NewLevel(int level);
    // Both raise EScriptError for a level outside the range handed out: a wrong level would read
    // or write another frame's data, so the check stays in every build.
    int LevelBase(int level) const
    {
        if (level == MaxLevel) {
            level = MaxLevel - 1;
        }
        if (level < 0 || level >= MaxLevel || static_cast<size_t>(level) >= LevelBases.size()) {
            ThrowInvalidLevel(level);
        }
        return LevelBases[static_cast<size_t>(level)];
    }
    // Puts back the base SetLevelBase gave for the same level, which it has checked.
    void RestoreLevelBase(int level, int base) { LevelBases[static_cast<size_t>(level)] = base; }
    int SetLevelBase(int level, int base)
    {
        if (level < 0 || level > MaxLevel || static_cast<size_t>(level) >= LevelBases.size()) {
            ThrowInvalidLevel(level);
        }
        const int previous = LevelBases[static_cast<size_t>(level)];
        LevelBases[static_cast<size_t>(level)] = base;
        return previous;
    }

    TData Data;
    const int ChunkSize;
    const int MaxSize;
    int Size = 0;
    int StackPointer = 0;
    int BasePointer = 0;
    int MaxLevel = 1;

private:
    void Grow(int count);
    [[noreturn]] void ThrowFull() const;
    [[noreturn]] static void ThrowInvalidLevel(int level);
    [[noreturn]] static void ThrowInvalidReference();
    std::vector<int> LevelBases;
};
