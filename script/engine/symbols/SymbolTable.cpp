/*
 * Owns the symbols of a scope, gives data symbols their stack addresses and finds names. AddSymbol
 * places a data symbol through the address generator, stores it and keeps the index in step.
 * FindSymbol asks FindLocal and then the parents; FindLocal tries the cache, then the index or a
 * backward scan, and records its hit. Cache and index hold plain pointers to symbols owned
 * elsewhere in the table, so Remove has to update both.
 */
#include "script/engine/symbols/SymbolTable.h"

#include "script/engine/symbols/Symbols.h"

#include <algorithm>

namespace {

// Tables of fewer symbols are scanned: building an index costs more than the scans it saves.
constexpr size_t IndexedFrom = 8;

// The symbol indexed under name's case-folded form. A name of ASCII characters, as nearly every
// one is, folds into a buffer on the stack: a look-up then makes no string.
TSymbol* FindFolded(const QHash<QString, TSymbol*>& index, const QString& name)
{
    constexpr qsizetype Room = 64;
    const qsizetype length = name.size();
    if (length <= Room) {
        char16_t folded[Room];
        const char16_t* text = reinterpret_cast<const char16_t*>(name.utf16());
        qsizetype i = 0;
        for (; i < length && text[i] < 0x80; ++i) {
            folded[i] = text[i] >= u'A' && text[i] <= u'Z' ? char16_t(text[i] + (u'a' - u'A')) : text[i];
        }
        // fromRawData does not copy, so the key is valid just as long as the buffer; the look-up
        // ends before that. "Count" is sought as "count", the same key toCaseFolded gave when the
        // symbol was added.
        if (i == length) {
            return index.value(QString::fromRawData(reinterpret_cast<const QChar*>(folded), length), nullptr);
        }
    }
    // Reached by names over 64 characters or with a character outside ASCII, which need full
    // Unicode folding to match the stored keys.
    return index.value(name.toCaseFolded(), nullptr);
}

} // namespace

int TAddrGenerator::GetStackAddr(int size)
{
    // From NextAddr 4, a size of 3 returns 4 and leaves 7 for the next symbol.
    if (Direction == Upward) {
        const int addr = NextAddr;
        NextAddr += size;
        return addr;
    }
    NextAddr -= size;
    return NextAddr;
}

TSymbolTable::TSymbolTable(TSymbolTable* parent, TAddrGenerator* addrGenerator) : AddrGenerator(addrGenerator)
{
    if (parent != nullptr) {
        Parents.push_back(parent);
    }
}

TSymbolTable::~TSymbolTable()
{
    // Newest first, so a symbol goes before the types it was declared with.
    while (!Symbols.empty()) {
        Symbols.pop_back();
    }
    // Goes after Symbols, so that inline types outlive the symbols declared with them.
    while (!DestructionList.empty()) {
        DestructionList.pop_back();
    }
}

int TSymbolTable::AddSymbol(std::unique_ptr<TSymbol> sym)
{
    // The address range is reserved from Size at this moment, so the size must be final before the
    // symbol is added.
    if (auto* data = dynamic_cast<TDataSymbol*>(sym.get()); data != nullptr && AddrGenerator != nullptr) {
        data->Level = AddrGenerator->Level;
        data->StackAddr = AddrGenerator->GetStackAddr(data->Size);
    }
    Symbols.push_back(std::move(sym));
    if (!Newest.isEmpty()) {
        Newest.insert(Symbols.back()->Name.toCaseFolded(), Symbols.back().get());
    } else if (Symbols.size() >= IndexedFrom) {
        // The eighth symbol brings the index into being. Going from oldest to newest lets insert
        // overwrite, so a repeated name ends up at its newest symbol.
        for (const auto& s : Symbols) {
            Newest.insert(s->Name.toCaseFolded(), s.get());
        }
    }
    return static_cast<int>(Symbols.size()) - 1;
}

TSymbol* TSymbolTable::FindLocal(const QString& name) const
{
    for (TSymbol* cached : Cache) {
        if (cached != nullptr && cached->Name.compare(name, Qt::CaseInsensitive) == 0) {
            return cached;
        }
    }
    TSymbol* found = nullptr;
    if (!Newest.isEmpty()) {
        found = FindFolded(Newest, name);
    } else {
        const auto newest = std::find_if(Symbols.rbegin(), Symbols.rend(), [&name](const auto& s) {
            return s->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        found = newest != Symbols.rend() ? newest->get() : nullptr;
    }
    // Misses are not cached. Slots are filled in turn, so the sixth recorded hit overwrites the
    // first.
    if (found != nullptr) {
        Cache[CacheWritePos] = found;
        CacheWritePos = static_cast<std::uint16_t>((CacheWritePos + 1) % Cache.size());
    }
    return found;
}

TSymbol* TSymbolTable::FindSymbol(const QString& name) const
{
    if (TSymbol* sym = FindLocal(name)) {
        return sym;
    }
    for (const TSymbolTable* parent : Parents) {
        if (TSymbol* sym = parent->FindSymbol(name)) {
            return sym;
        }
    }
    return nullptr;
}

bool TSymbolTable::Contains(const TSymbol* sym) const
{
    return std::any_of(Symbols.begin(), Symbols.end(), [sym](const auto& s) { return s.get() == sym; });
}

void TSymbolTable::Initialize()
{
    // Counting by index, with the size read again on each round, stays valid even if a symbol's
    // Initialize adds to this table.
    for (size_t i = 0; i < Symbols.size(); ++i) {
        Symbols[i]->Initialize();
    }
}

std::unique_ptr<TSymbol> TSymbolTable::Remove(TSymbol* sym)
{
    // The caller may free the symbol, and a cached pointer to it would then dangle.
    ClearCache();
    const auto it =
        std::find_if(Symbols.begin(), Symbols.end(), [sym](const auto& s) { return s.get() == sym; });
    if (it == Symbols.end()) {
        return nullptr;
    }
    // Ownership has to move out before erase, which would otherwise destroy the symbol.
    std::unique_ptr<TSymbol> taken = std::move(*it);
    Symbols.erase(it);
    if (Newest.isEmpty()) {
        return taken;
    }
    // The name now leads to the newest older symbol of that name, if any.
    const QString key = taken->Name.toCaseFolded();
    Newest.remove(key);
    for (auto older = Symbols.rbegin(); older != Symbols.rend(); ++older) {
        if ((*older)->Name.toCaseFolded() == key) {
            Newest.insert(key, older->get());
            break;
        }
    }
    return taken;
}

void TSymbolTable::InsertParent(int index, TSymbolTable* table)
{
    // An index out of range is clamped: with two parents, -1 inserts in front and 10 appends.
    Parents.insert(Parents.begin() + std::clamp<int>(index, 0, static_cast<int>(Parents.size())), table);
}

TSymbol* TSymbolTable::AddToDestructionList(std::unique_ptr<TSymbol> sym)
{
    // The returned pointer stays valid when the vector grows, since just the owning pointers move.
    DestructionList.push_back(std::move(sym));
    return DestructionList.back().get();
}

void TSymbolTable::ClearCache() const
{
    Cache.fill(nullptr);
    CacheWritePos = 0;
}
