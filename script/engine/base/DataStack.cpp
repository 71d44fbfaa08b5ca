#include "script/engine/base/DataStack.h"

#include "script/engine/base/ScriptErrors.h"

#include <QString>
#include <algorithm>

namespace {

constexpr int SlotBytes = 16;

[[noreturn]] void ThrowInvalidLevel(int level)
{
    throw EScriptError(QStringLiteral("Invalid stack level %1").arg(level).toStdString());
}

} // namespace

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

void TStack::Push(int count)
{
    const std::int64_t wanted = std::int64_t(StackPointer) + count;
    if (Size >= wanted) {
        StackPointer = static_cast<int>(wanted);
        return;
    }
    if (wanted > MaxSize) {
        throw EScriptError(
            QStringLiteral("Maximal data size exceeded (%1 Variants)").arg(MaxSize).toStdString());
    }
    StackPointer = static_cast<int>(wanted);
    const std::int64_t grown = std::int64_t(ChunkSize) * (StackPointer / ChunkSize + 1);
    Size = static_cast<int>(std::min<std::int64_t>(grown, MaxSize));
    Data.resize(static_cast<size_t>(Size));
}

void TStack::Pop(int count)
{
    const int newPointer = std::max(0, StackPointer - count);
    std::fill(Data.begin() + newPointer, Data.begin() + StackPointer, TVariant());
    StackPointer = newPointer;
}

int TStack::EnterFrame()
{
    const int previous = BasePointer;
    BasePointer = StackPointer;
    return previous;
}

void TStack::LeaveFrame(int previousBase)
{
    StackPointer = BasePointer;
    BasePointer = previousBase;
}

int TStack::NewLevel(int level)
{
    const int next = level + 1;
    MaxLevel = std::max(MaxLevel, next);
    return next;
}

int TStack::LevelBase(int level) const
{
    if (level == MaxLevel) {
        level = MaxLevel - 1;
    }
    if (level < 0 || level >= MaxLevel || static_cast<size_t>(level) >= LevelBases.size()) {
        ThrowInvalidLevel(level);
    }
    return LevelBases[static_cast<size_t>(level)];
}

int TStack::SetLevelBase(int level, int base)
{
    if (level < 0 || level > MaxLevel || static_cast<size_t>(level) >= LevelBases.size()) {
        ThrowInvalidLevel(level);
    }
    const int previous = LevelBases[static_cast<size_t>(level)];
    LevelBases[static_cast<size_t>(level)] = base;
    return previous;
}
