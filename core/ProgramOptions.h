#pragma once

#include <QString>

// Program options: one program-wide variable per registry value, named after the value. The
// settings loader fills them once at start; everything else only reads them.
struct TProgramOptions {
    // Dates and times
    int YY_To_YYYY = 1;     // two-digit-year policy 0-4
    int DateOrder = 0;      // 0 system, 1 y-m-d, 2 d-m-y, 3 m-d-y
    int YearDigits = 4;     // 2 or 4
    int DateSeparator = 0;  // 0 system, 1 none, 2 "/", 3 "."
    int TimeSeparator = 0;  // 0 system, 1 none, 2 ":"
};

extern TProgramOptions ProgramOptions;
