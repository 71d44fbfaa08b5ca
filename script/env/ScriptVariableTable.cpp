/*
 * Keeps names and values in one list that is searched from the front, so a position serves as an
 * index until an earlier entry is deleted.
 */
#include "script/env/ScriptVariableTable.h"

void TScriptVariableTable::Set(const QString& name, const TVariant& value)
{
    if (const int index = IndexOf(name); index >= 0) {
        Entries[size_t(index)].second = value;
    } else {
        Entries.emplace_back(name.toUpper(), value);
    }
}

TVariant TScriptVariableTable::Get(const QString& name) const
{
    // A missing name gives index -1, which GetByIndex turns into an Unassigned value.
    return GetByIndex(IndexOf(name));
}

int TScriptVariableTable::IndexOf(const QString& name) const
{
    const QString key = name.toUpper();
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i].first == key) {
            return int(i);
        }
    }
    return -1;
}

TVariant TScriptVariableTable::GetByIndex(int index) const
{
    return index >= 0 && size_t(index) < Entries.size() ? Entries[size_t(index)].second : TVariant();
}

void TScriptVariableTable::Delete(const QString& name)
{
    if (const int index = IndexOf(name); index >= 0) {
        // Later entries move down: after index 1 is deleted, the former index 2 is 1.
        Entries.erase(Entries.begin() + index);
    }
}
