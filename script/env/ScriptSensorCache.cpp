/*
 * Searches the few open sensors one by one, in the order they were added; a hit does not move an
 * entry, so use does not delay its removal.
 */
#include "script/env/ScriptSensorCache.h"

TScriptSensor* TScriptSensorCache::Find(const QString& station, const QString& sensor)
{
    const QString key = KeyOf(station, sensor);
    for (TScriptSensor& entry : Entries) {
        if (entry.Key == key) {
            return &entry;
        }
    }
    return nullptr;
}

TScriptSensor& TScriptSensorCache::Add(const QString& station, const QString& sensor,
                                       std::unique_ptr<TBinSensorData> cursor, const TSsParameter& params)
{
    // Freed before the new entry goes in, so a pointer to the oldest entry ends here.
    if (Entries.size() >= size_t(Capacity)) {
        Entries.pop_front();
    }
    Entries.push_back({KeyOf(station, sensor), std::move(cursor), params});
    return Entries.back();
}
