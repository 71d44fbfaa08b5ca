/*
 * Implements the checked operations of the object list and of the container shared by stack and
 * queue. Both store bare object numbers, and a bad index or an empty stack or queue raises
 * EListError before the entries are touched.
 */
#include "script/engine/classes/ContainerHosts.h"

#include <algorithm>

void TScriptObjectList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

int TScriptObjectList::Add(std::int32_t object)
{
    Entries.push_back(object);
    return Count() - 1;
}

void TScriptObjectList::Insert(int index, std::int32_t object)
{
    // Count is a valid position here, though CheckIndex would refuse it: with 2 entries, index 2
    // appends and index 3 raises.
    if (index != Count()) {
        CheckIndex(index);
    }
    Entries.insert(Entries.begin() + index, object);
}

void TScriptObjectList::Delete(int index)
{
    CheckIndex(index);
    Entries.erase(Entries.begin() + index);
}

std::int32_t TScriptObjectList::Get(int index) const
{
    CheckIndex(index);
    return Entries[size_t(index)];
}

int TScriptObjectList::IndexOf(std::int32_t object) const
{
    const auto found = std::find(Entries.begin(), Entries.end(), object);
    return found != Entries.end() ? static_cast<int>(found - Entries.begin()) : -1;
}

int TScriptObjectList::Remove(std::int32_t object)
{
    const int index = IndexOf(object);
    if (index >= 0) {
        Entries.erase(Entries.begin() + index);
    }
    return index;
}

std::int32_t TScriptObjectQueue::Pop()
{
    // Peek raises on an empty container, which must happen before pop_back or pop_front, undefined
    // on an empty deque.
    const std::int32_t entry = Peek();
    if (LastInFirstOut) {
        Entries.pop_back();
    } else {
        Entries.pop_front();
    }
    return entry;
}

std::int32_t TScriptObjectQueue::Peek() const
{
    if (Entries.empty()) {
        throw EListError(LastInFirstOut ? QStringLiteral("Stack is empty")
                                        : QStringLiteral("Queue is empty"));
    }
    return LastInFirstOut ? Entries.back() : Entries.front();
}
