#pragma once

// The format settings a script's conversion functions follow: those of the script context of the
// running program. The context lives in the script environment above the engine, so the engine
// asks for them through IScriptFormatsService, which the environment registers; a program
// without one (a bare engine, tests) uses the settings of a new context.

#include "core/base/DateHelpers.h"
#include "core/base/ServiceRegistry.h"

#include <QString>

class TProgramRun;

struct TScriptFormats {
    // A one-character text; the system's decimal separator in a new context.
    QString DecimalSeparator;
    // A float picture ("0.00" in a new context); empty: the general conversion.
    QString ValueFormat;
    // Date and time pictures in the script's notation (yyyy-mm-dd, hh:nn:ss); empty: the system's
    // short date and long time formats, as in a new context.
    QString DateFormat;
    QString TimeFormat;

    // The settings of a new context.
    static TScriptFormats Initial();
};

class IScriptFormatsService {
public:
    virtual ~IScriptFormatsService() = default;
    virtual TScriptFormats FormatsOf(const TProgramRun& run) = 0;
};
using TScriptFormatsService = TService<IScriptFormatsService>;

// The formats of the run's context, or those of a new context without the service.
TScriptFormats ScriptFormatsOf(const TProgramRun& run);

// The value in format (empty: the context's value format; that empty too: the general
// conversion), written with the system's decimal separator; then the first "." or "," becomes
// the context's decimal separator.
QString FormatScriptFloat(const QString& format, const TScriptFormats& formats, double value);
// Date and time, the date alone when there is no time of day, the time alone on day 0.
QString FormatScriptDateTime(const TScriptFormats& formats, TDateTime value);
QString FormatScriptDate(const TScriptFormats& formats, TDateTime value);
QString FormatScriptTime(const TScriptFormats& formats, TDateTime value);
