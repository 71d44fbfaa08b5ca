/*
 * Implements string-keyed and integer-keyed tables of 32-bit values over the shared chained
 * buckets. A put wraps its key and value in a new item that the table takes over; lookups and
 * removals write the key into the table's one Probe item and pass that to THashTable. The item's
 * hash picks the bucket and its Equals settles the match within the chain. Because Probe is
 * shared, even a Get changes the table object, so calls on one table must not overlap.
 */
#include "script/engine/base/Hashtables.h"

#include <array>

namespace vsHashtables {

namespace {

// Upper case of single characters by the locale's mapping, one table built once.
const std::array<char16_t, 256>& UpperCaseTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const char16_t upper = QChar(c).toUpper().unicode();
            // An upper case outside the table's range is not taken: ÿ would become U+0178 and so
            // stays ÿ.
            t[static_cast<size_t>(c)] = upper < 256 ? upper : static_cast<char16_t>(c);
        }
        return t;
    }();
    return table;
}

std::uint32_t UpperChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 256 ? UpperCaseTable()[u] : QChar(u).toUpper().unicode();
}

} // namespace

// Only the first three characters count, so "Sensor1" and "Sensor2" share a chain. For "a" the
// upper case is 65 (hex 41): its low digit gives 1 << 7 = 128, then its high digit gives 8 ^ (4 <<
// 7) = 520.
std::uint32_t TStringHashItem::HashCode() const
{
    std::uint32_t h = 0;
    const int n = std::min<int>(3, static_cast<int>(Key.size()));
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = UpperChar(Key[i]);
        h = (h >> 4) ^ (((h ^ c) & 15) << 7);
        h = (h >> 4) ^ (((h ^ (c >> 4)) & 15) << 7);
    }
    // An empty key skips the loop and hashes to 1.
    if (h == 0) {
        h = static_cast<std::uint32_t>(Key.size() % 8) + 1;
    }
    return h;
}

bool TStringHashItem::Equals(const THashItem& probe) const
{
    const auto* other = dynamic_cast<const TStringHashItem*>(&probe);
    return other != nullptr && Key.compare(other->Key, Qt::CaseInsensitive) == 0;
}

bool TIntegerHashItem::Equals(const THashItem& probe) const
{
    const auto* other = dynamic_cast<const TIntegerHashItem*>(&probe);
    return other != nullptr && Key == other->Key;
}

std::int32_t THashTable::Get(const THashItem& probe) const
{
    const THashItem* item = FindEntry(probe);
    // A stored 0 reads the same as an absent key; HasKey tells them apart.
    return item != nullptr ? item->Value : 0;
}

// Takes out only the newest entry of a key: after puts of 5 and then 7 this returns 7, and Get
// then finds 5.
std::int32_t THashTable::RemoveKey(const THashItem& probe)
{
    const std::unique_ptr<THashItem> removed = UnlinkEntry(probe);
    return removed ? removed->Value : 0;
}

void TStringHashTable::Put(const QString& key, std::int32_t value)
{
    auto item = std::make_unique<TStringHashItem>();
    item->Key = key;
    item->Value = value;
    THashTable::Put(std::move(item));
}

std::int32_t TStringHashTable::Get(const QString& key)
{
    Probe.Key = key;
    return THashTable::Get(Probe);
}

bool TStringHashTable::HasKey(const QString& key)
{
    Probe.Key = key;
    return THashTable::HasKey(Probe);
}

std::int32_t TStringHashTable::RemoveKey(const QString& key)
{
    Probe.Key = key;
    return THashTable::RemoveKey(Probe);
}

void TIntegerHashTable::Put(std::int32_t key, std::int32_t value)
{
    auto item = std::make_unique<TIntegerHashItem>();
    item->Key = key;
    item->Value = value;
    THashTable::Put(std::move(item));
}

std::int32_t TIntegerHashTable::Get(std::int32_t key)
{
    Probe.Key = key;
    return THashTable::Get(Probe);
}

bool TIntegerHashTable::HasKey(std::int32_t key)
{
    Probe.Key = key;
    return THashTable::HasKey(Probe);
}

std::int32_t TIntegerHashTable::RemoveKey(std::int32_t key)
{
    Probe.Key = key;
    return THashTable::RemoveKey(Probe);
}

} // namespace vsHashtables
