#pragma once

// What every benchmark's command line and report share: the quick mode the bench test runs, and
// the ratio line it looks for. A bench whose measurement failed says so and exits non-zero
// without a ratio line.

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstring>

namespace bench {

// Takes "--quick" (the small size the bench test runs, a few seconds) off the command line;
// true when it was there.
inline bool TakeQuickFlag(int& argc, char** argv)
{
    bool quick = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return quick;
}

// "ratio WHAT: R (TARGET)": one line per comparison, after the figures it is made of.
inline void PrintRatio(const char* what, double ratio, const char* target)
{
    std::printf("ratio %s: %.3f (%s)\n", what, ratio, target);
    std::fflush(stdout);
}

// Pictures and windows are drawn offscreen unless a platform is named: a bench needs no display.
// Call before the application object is made.
inline void UseOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Reports a failed measurement; the bench returns the result from main.
inline int MeasurementFailed(const char* why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "measurement failed: %s\n", why);
    return 1;
}

} // namespace bench
