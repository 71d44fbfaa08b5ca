#pragma once

#include "script/engine/base/HashBuckets.h"

// The object table of a program: script objects by their integer id. One enumeration may be
// active; removing the entry it stands on does not disturb it, so a program can free every
// object while it walks the table.
namespace vsIntegerHashtable {

template <class TValue> class TIntegerHashTable;

template <class TValue> struct TIntegerEntry {
    std::int32_t Key = 0;
    TValue Value{};
    std::unique_ptr<TIntegerEntry> Next;
    std::uint32_t HashCode() const { return static_cast<std::uint32_t>(Key); }
    bool Equals(const TIntegerEntry& other) const { return Key == other.Key; }
};

template <class TValue> class THashEnumeration {
public:
    explicit THashEnumeration(TIntegerHashTable<TValue>& table) : Table(table)
    {
        Table.ActiveEnumeration = this;
    }
    ~THashEnumeration()
    {
        if (Table.ActiveEnumeration == this) {
            Table.ActiveEnumeration = nullptr;
        }
    }
    THashEnumeration(const THashEnumeration&) = delete;
    THashEnumeration& operator=(const THashEnumeration&) = delete;

    bool Next()
    {
        if (Current != nullptr) {
            Current = Current->Next.get();
        } else if (PendingNext != nullptr) {
            Current = PendingNext;
            PendingNext = nullptr;
            return true;
        }
        while (Current == nullptr && NextBucket < Table.Buckets.size()) {
            Current = Table.Buckets[NextBucket++].get();
        }
        return Current != nullptr;
    }
    std::int32_t Key() const { return Current->Key; }
    const TValue& Value() const { return Current->Value; }

private:
    friend class TIntegerHashTable<TValue>;
    // The table removes the current entry: the next step yields its successor in the chain.
    void EntryRemoved(TIntegerEntry<TValue>* removed)
    {
        if (removed == Current) {
            PendingNext = removed->Next.get();
            Current = nullptr;
        } else if (removed == PendingNext) {
            PendingNext = removed->Next.get();
        }
    }

    TIntegerHashTable<TValue>& Table;
    size_t NextBucket = 0;
    TIntegerEntry<TValue>* Current = nullptr;
    TIntegerEntry<TValue>* PendingNext = nullptr;
};

template <class TValue> class TIntegerHashTable : public THashBuckets<TIntegerEntry<TValue>> {
    using TEntry = TIntegerEntry<TValue>;
    using TBase = THashBuckets<TEntry>;

public:
    using TBase::TBase;

    void Put(std::int32_t key, TValue value)
    {
        auto entry = std::make_unique<TEntry>();
        entry->Key = key;
        entry->Value = std::move(value);
        this->PutEntry(std::move(entry));
    }
    // The value, or a default-constructed one when the key is absent.
    TValue Get(std::int32_t key) const
    {
        const TEntry* e = this->FindEntry(Probe(key));
        return e != nullptr ? e->Value : TValue{};
    }
    TValue Remove(std::int32_t key)
    {
        const TEntry probe = Probe(key);
        TEntry* found = this->FindEntry(probe);
        if (found == nullptr) {
            return TValue{};
        }
        if (ActiveEnumeration != nullptr) {
            ActiveEnumeration->EntryRemoved(found);
        }
        std::unique_ptr<TEntry> removed = this->UnlinkEntry(probe);
        return std::move(removed->Value);
    }
    std::unique_ptr<THashEnumeration<TValue>> GetEnumeration()
    {
        return std::make_unique<THashEnumeration<TValue>>(*this);
    }

private:
    friend class THashEnumeration<TValue>;
    static TEntry Probe(std::int32_t key)
    {
        TEntry probe;
        probe.Key = key;
        return probe;
    }
    THashEnumeration<TValue>* ActiveEnumeration = nullptr;
};

} // namespace vsIntegerHashtable
