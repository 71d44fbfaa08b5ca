#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TSymbol;

// Hands out the stack addresses of one nesting level: upward from the start for globals and
// locals, downward below the frame base for parameters, "Result" and "Self".
class TAddrGenerator {
public:
    enum TDirection : std::uint8_t { Upward, Downward };
    TAddrGenerator(int level, int start, TDirection direction)
        : NextAddr(start), Level(level), Direction(direction)
    {
    }
    // Upward: the next address, then grows by size. Downward: shrinks by size first, so a first
    // value of size 1 is at -1 and a following one of size 2 at -3.
    int GetStackAddr(int size);
    // The number of slots handed out.
    int DataSize() const { return Direction == Upward ? NextAddr : -NextAddr; }

    int NextAddr;
    int Level;
    TDirection Direction;
};

// Symbols in the order added, looked up without regard to case, the newest first; then the parent
// tables in order, depth first. A five-entry cache of recent hits is asked first; from a few
// symbols on, an index of the newest symbol of each name stands in for the scan, so big scripts
// compile quickly, while the many small tables (a routine's parameters) make no index at all.
class TSymbolTable {
public:
    explicit TSymbolTable(TSymbolTable* parent = nullptr, TAddrGenerator* addrGenerator = nullptr);
    ~TSymbolTable();
    TSymbolTable(const TSymbolTable&) = delete;
    TSymbolTable& operator=(const TSymbolTable&) = delete;

    // Takes the symbol; a data symbol gets the generator's level and its next address.
    int AddSymbol(std::unique_ptr<TSymbol> sym);
    template <class T> T* Add(std::unique_ptr<T> sym)
    {
        T* raw = sym.get();
        AddSymbol(std::move(sym));
        return raw;
    }
    TSymbol* FindLocal(const QString& name) const;
    TSymbol* FindSymbol(const QString& name) const;
    int Count() const { return static_cast<int>(Symbols.size()); }
    TSymbol* Symbol(int index) const { return Symbols.at(static_cast<size_t>(index)).get(); }
    bool Contains(const TSymbol* sym) const;
    // End-of-compilation checks of every symbol, in order.
    void Initialize();
    // Takes the symbol out without freeing it; the caller becomes its owner.
    std::unique_ptr<TSymbol> Remove(TSymbol* sym);
    void AddParent(TSymbolTable* table) { Parents.push_back(table); }
    void InsertParent(int index, TSymbolTable* table);
    const std::vector<TSymbolTable*>& ParentTables() const { return Parents; }
    // Frees the symbol with the table without making it visible (inline types).
    TSymbol* AddToDestructionList(std::unique_ptr<TSymbol> sym);
    void ClearCache() const;

    TAddrGenerator* AddrGenerator;

private:
    mutable std::uint16_t CacheWritePos = 0;
    mutable std::array<TSymbol*, 5> Cache{};
    std::vector<std::unique_ptr<TSymbol>> Symbols;
    // By case-folded name; empty while the table is scanned, else indexing every symbol.
    QHash<QString, TSymbol*> Newest;
    std::vector<TSymbolTable*> Parents;
    std::vector<std::unique_ptr<TSymbol>> DestructionList;
};
