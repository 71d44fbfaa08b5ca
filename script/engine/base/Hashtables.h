#pragma once

#include "script/engine/base/HashBuckets.h"

// The item-based hash tables that the class library offers to scripts as TStringHashtable and
// TIntegerHashtable: 32-bit values under text keys (letter case ignored) or integer keys.
namespace vsHashtables {

class THashItem {
public:
    virtual ~THashItem() = default;
    virtual std::uint32_t HashCode() const = 0;
    virtual bool Equals(const THashItem& probe) const = 0;
    std::unique_ptr<THashItem> Next;
    std::int32_t Value = 0;
};

class TStringHashItem : public THashItem {
public:
    std::uint32_t HashCode() const override;
    bool Equals(const THashItem& probe) const override;
    QString Key;
};

class TIntegerHashItem : public THashItem {
public:
    std::uint32_t HashCode() const override { return static_cast<std::uint32_t>(Key); }
    bool Equals(const THashItem& probe) const override;
    std::int32_t Key = 0;
};

// The table owns its items; absent keys read as 0.
class THashTable : public THashBuckets<THashItem> {
public:
    using THashBuckets::THashBuckets;
    void Put(std::unique_ptr<THashItem> item) { PutEntry(std::move(item)); }
    std::int32_t Get(const THashItem& probe) const;
    bool HasKey(const THashItem& probe) const { return FindEntry(probe) != nullptr; }
    std::int32_t RemoveKey(const THashItem& probe);
};

class TStringHashTable : public THashTable {
public:
    using THashTable::THashTable;
    void Put(const QString& key, std::int32_t value);
    std::int32_t Get(const QString& key);
    bool HasKey(const QString& key);
    std::int32_t RemoveKey(const QString& key);

private:
    TStringHashItem Probe;
};

class TIntegerHashTable : public THashTable {
public:
    using THashTable::THashTable;
    void Put(std::int32_t key, std::int32_t value);
    std::int32_t Get(std::int32_t key);
    bool HasKey(std::int32_t key);
    std::int32_t RemoveKey(std::int32_t key);

private:
    TIntegerHashItem Probe;
};

} // namespace vsHashtables
