#pragma once

#include <stdexcept>
#include <vector>

class IScriptUnit;

class EUnitOrderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The units in an order where each comes after the units it depends on; among units that are
// free at the same time, list order holds. A missing or circular dependency raises.
std::vector<IScriptUnit*> SortUnits(const std::vector<IScriptUnit*>& units);
