#pragma once

#include "script/engine/base/Hashtables.h"
#include "script/engine/classes/StringListHost.h"

#include <deque>

// The host objects behind TList, the hash tables, TStack and TQueue. Entries are object numbers;
// the containers do not keep the objects alive.

class TScriptObjectList : public TExternalObject {
public:
    int Count() const { return static_cast<int>(Entries.size()); }
    int Add(std::int32_t object);
    // index = Count appends.
    void Insert(int index, std::int32_t object);
    void Delete(int index);
    std::int32_t Get(int index) const;
    int IndexOf(std::int32_t object) const;
    // The former index of the first occurrence, or -1.
    int Remove(std::int32_t object);
    void Clear() { Entries.clear(); }

private:
    void CheckIndex(int index) const;
    std::vector<std::int32_t> Entries;
};

// TIntegerHashtable and TStringHashtable: capacity 256, load factor 75; a key put twice is held
// twice and the newer entry is found first.
class TScriptHashtable : public TExternalObject {
public:
    virtual int Size() const = 0;
    virtual int Capacity() const = 0;
};

class TScriptIntegerHashtable : public TScriptHashtable {
public:
    int Size() const override { return Table.Count(); }
    int Capacity() const override { return Table.Capacity(); }
    vsHashtables::TIntegerHashTable Table{256, 75};
};

class TScriptStringHashtable : public TScriptHashtable {
public:
    int Size() const override { return Table.Count(); }
    int Capacity() const override { return Table.Capacity(); }
    vsHashtables::TStringHashTable Table{256, 75};
};

// TStack takes and shows the newest entry, TQueue the oldest.
class TScriptObjectQueue : public TExternalObject {
public:
    explicit TScriptObjectQueue(bool lastInFirstOut) : LastInFirstOut(lastInFirstOut) {}
    void Push(std::int32_t object) { Entries.push_back(object); }
    std::int32_t Pop();
    std::int32_t Peek() const;
    int Count() const { return static_cast<int>(Entries.size()); }

private:
    bool LastInFirstOut;
    std::deque<std::int32_t> Entries;
};
