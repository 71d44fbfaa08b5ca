/*
 * Handles the slower side of the stack: Reset lays out one base for each level NewLevel has handed
 * out, so it must run after them, and Grow enlarges the slots when Push finds no room.
 */
#include "script/engine/base/DataStack.h"

#include "script/engine/base/ScriptErrors.h"

#include <QString>
#include <algorithm>

void TStack::ThrowInvalidLevel(int level)
{
    throw EScriptError(QStringLiteral("Invalid stack level %1").arg(level).toStdString());
}

void TStack::ThrowInvalidReference()
{
    throw EScriptError("Invalid variable reference");
}

TStack::TStack(int chunkSize, std::int64_t maxBytes)
    : ChunkSize(chunkSize), MaxSize(static_cast<int>(std::max<std::int64_t>(0, maxBytes / SlotBytes)))
{
}

void TStack::Reset()
{
    Data.clear();
    Size = 0;
    StackPointer = 0;
    BasePointer = 0;
    LevelBases.assign(static_cast<size_t>(MaxLevel) + 1, 0);
}

void TStack::Grow(int count)
{
    // Computed in 64 bits, so a large count cannot overflow before the limit check.
    const std::int64_t wanted = std::int64_t(StackPointer) + count;
    if (Size >= wanted) {
        StackPointer = static_cast<int>(wanted);
        return;
    }
    if (wanted > MaxSize) {
        ThrowFull();
    }
    StackPointer = static_cast<int>(wanted);
    // Rounds up to the chunk boundary above the top, capped at MaxSize: chunks of 100 give 300
    // slots for a top of 250 and also of 200.
    const std::int64_t grown = std::int64_t(ChunkSize) * (StackPointer / ChunkSize + 1);
    Size = static_cast<int>(std::min<std::int64_t>(grown, MaxSize));
    Data.resize(static_cast<size_t>(Size));
}

void TStack::ThrowFull() const
{
    throw EScriptError(QStringLiteral("Maximal data size exceeded (%1 Variants)").arg(MaxSize).toStdString());
}

int TStack::NewLevel(int level)
{
    const int next = level + 1;
    MaxLevel = std::max(MaxLevel, next);
    return next;
}
