/*
 * Sorts units by repeated passes over the list. Each unit has a counter of dependencies not yet
 * placed; it is taken when the counter is 0 and then lowers the counters of the units that name
 * it. Names are compared without regard to case.
 */
#include "script/engine/compiler/UnitOrder.h"

#include "script/engine/tree/ScriptUnits.h"

#include <algorithm>

std::vector<IScriptUnit*> SortUnits(const std::vector<IScriptUnit*>& units)
{
    std::vector<int> counters;
    std::vector<QStringList> dependencies;
    for (IScriptUnit* unit : units) {
        const QStringList deps = unit->GetDependencies();
        for (const QString& dep : deps) {
            const bool known = std::any_of(units.begin(), units.end(), [&dep](IScriptUnit* u) {
                return u->GetUnitName().compare(dep, Qt::CaseInsensitive) == 0;
            });
            if (!known) {
                throw EUnitOrderError(QStringLiteral("Unit \"%1\" referenced in unit \"%2\" not found")
                                          .arg(dep, unit->GetUnitName())
                                          .toStdString());
            }
        }
        dependencies.push_back(deps);
        counters.push_back(static_cast<int>(deps.size()));
    }
    std::vector<IScriptUnit*> order;
    std::vector<bool> done(units.size(), false);
    bool took = true;
    // For A using C, then B and C, the counters start as 1, 0, 0. The first pass takes B and C,
    // which frees A for the second: B, C, A. A pass that takes nothing ends the loop.
    while (took) {
        took = false;
        for (size_t i = 0; i < units.size(); ++i) {
            if (done[i] || counters[i] != 0) {
                continue;
            }
            order.push_back(units[i]);
            done[i] = true;
            took = true;
            const QString name = units[i]->GetUnitName();
            for (size_t j = 0; j < units.size(); ++j) {
                for (const QString& dep : dependencies[j]) {
                    if (dep.compare(name, Qt::CaseInsensitive) == 0) {
                        // The loop goes on after a match because a dependency listed twice was
                        // also counted twice.
                        --counters[j];
                    }
                }
            }
        }
    }
    // Units left over depend on themselves or on others that were left over.
    if (order.size() != units.size()) {
        throw EUnitOrderError("Circular referencing units detected!");
    }
    return order;
}
