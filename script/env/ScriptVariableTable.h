#pragma once

// A table of named script values: names are kept upper-cased in the order first set and looked up
// without regard to case; each name keeps its place until it is deleted.

#include "script/engine/base/Variant.h"

#include <QString>
#include <utility>
#include <vector>

class TScriptVariableTable {
public:
    void Set(const QString& name, const TVariant& value);
    TVariant Get(const QString& name) const; // Unassigned when there is none
    int IndexOf(const QString& name) const;  // -1 when there is none
    TVariant GetByIndex(int index) const;    // Unassigned outside the table
    void Delete(const QString& name);
    void Clear() { Entries.clear(); }
    bool Exists(const QString& name) const { return IndexOf(name) >= 0; }
    int Count() const { return int(Entries.size()); }
    const QString& NameAt(int index) const { return Entries[size_t(index)].first; }

private:
    std::vector<std::pair<QString, TVariant>> Entries;
};
