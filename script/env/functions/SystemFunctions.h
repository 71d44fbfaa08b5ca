#pragma once

// Small system script functions: deleting files by pattern, fields of separated texts, axis
// ranges, waiting, random numbers, compact date-time texts and the system's time zone.
void RegisterSystemFunctions();
