#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// The chained buckets shared by the engine's hash tables. An entry type offers
// `std::unique_ptr<TEntry> Next`, `std::uint32_t HashCode() const` and `bool Equals(const TEntry&)`.
// A put never looks for an equal key: a key put twice is held twice and the newer one is found.
template <class TEntry> class THashBuckets {
public:
    // Capacity 1..536870910 and load factor 0..100, else a plain exception naming the value.
    THashBuckets(int initCapacity, int loadFactor) : LoadFactor(loadFactor)
    {
        if (initCapacity < 1 || initCapacity > 536870910) {
            throw std::invalid_argument(
                QStringLiteral("Invalid InitCapacity: %1").arg(initCapacity).toStdString());
        }
        if (loadFactor < 0 || loadFactor > 100) {
            throw std::invalid_argument(
                QStringLiteral("Invalid LoadFactor: %1").arg(loadFactor).toStdString());
        }
        Rehash(initCapacity);
    }

    int Capacity() const { return static_cast<int>(Buckets.size()); }
    int Count() const { return EntryCount; }
    int Threshold() const { return ThresholdValue; }

protected:
    size_t BucketOf(const TEntry& entry) const { return entry.HashCode() % Buckets.size(); }

    void PutEntry(std::unique_ptr<TEntry> entry)
    {
        ++EntryCount;
        if (EntryCount > ThresholdValue) {
            Rehash(Capacity() * 2);
        }
        auto& head = Buckets[BucketOf(*entry)];
        entry->Next = std::move(head);
        head = std::move(entry);
    }

    TEntry* FindEntry(const TEntry& probe) const
    {
        for (TEntry* e = Buckets[BucketOf(probe)].get(); e != nullptr; e = e->Next.get()) {
            if (e->Equals(probe)) {
                return e;
            }
        }
        return nullptr;
    }

    // Unlinks the first entry equal to the probe and hands it back, or none.
    std::unique_ptr<TEntry> UnlinkEntry(const TEntry& probe)
    {
        std::unique_ptr<TEntry>* link = &Buckets[BucketOf(probe)];
        while (*link) {
            if ((*link)->Equals(probe)) {
                std::unique_ptr<TEntry> removed = std::move(*link);
                *link = std::move(removed->Next);
                --EntryCount;
                return removed;
            }
            link = &(*link)->Next;
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<TEntry>> Buckets;

private:
    void Rehash(int newCapacity)
    {
        std::vector<std::unique_ptr<TEntry>> old = std::move(Buckets);
        Buckets = std::vector<std::unique_ptr<TEntry>>(static_cast<size_t>(newCapacity));
        // Each chain is moved oldest first, so entries of one key keep their order and the newer
        // one is still found first.
        std::vector<std::unique_ptr<TEntry>> chainEntries;
        for (auto& chain : old) {
            for (std::unique_ptr<TEntry> e = std::move(chain); e;) {
                std::unique_ptr<TEntry> next = std::move(e->Next);
                chainEntries.push_back(std::move(e));
                e = std::move(next);
            }
            for (auto e = chainEntries.rbegin(); e != chainEntries.rend(); ++e) {
                auto& head = Buckets[BucketOf(**e)];
                (*e)->Next = std::move(head);
                head = std::move(*e);
            }
            chainEntries.clear();
        }
        ThresholdValue = (newCapacity / 100) * LoadFactor;
    }

    int LoadFactor;
    int EntryCount = 0;
    int ThresholdValue = 0;
};
