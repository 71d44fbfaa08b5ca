#pragma once

// The system's classes in the script unit "Classes": TLongTermStatistic, TYearStatistic and
// TTidalStatistic give scripts the statistics of a sensor, TSpline the graph editor's natural
// cubic spline, TTable the desktop tables of the platform's table stand-in and dBase files. Each
// script object holds its object of the program, made by Create (a statistic is computed once
// then) and freed by Destroy or with the program.

#include <cstdint>

// The flag a statistics getter hands to the script for a status word: 0 complete, +1 no data
// (or a date or index outside the statistic), +2 incomplete.
int ScriptStatisticFlag(std::uint16_t status);

// Adds the classes to every unit "Classes" made from now on; once.
void AddSystemScriptClasses();
