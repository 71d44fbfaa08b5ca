#pragma once

// Runs tests of the running suite again in a process of their own whose environment names a
// user's locale (LANG and LC_ALL), the way the program starts for a German or French user. The
// locales are built with localedef (package locales) into a folder of the test run's own, so the
// machine needs none of them installed.

#include <QString>

// Runs the filter's tests (of this suite) under de_DE and fr_FR (decimal comma; French also
// groups with a blank) and expects each run to pass at least one test and fail none.
void ExpectPassingUnderDecimalCommaLocales(const QString& filter);
