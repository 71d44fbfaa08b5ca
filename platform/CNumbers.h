#pragma once

// Numbers in files, tables and statements always use the decimal point. The libraries the
// program writes and reads them through (libxlsxwriter, shapelib, the ODBC drivers) print and
// parse doubles with the C library, which follows LC_NUMERIC; Qt sets every category from the
// user's environment when the application object is made, so a German or French user would get
// "46372,01" into a workbook. Called right after the application object exists, before any
// thread starts; the numbers shown to the user go through QLocale and keep the user's format.

#include <clocale>

inline void KeepCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}
