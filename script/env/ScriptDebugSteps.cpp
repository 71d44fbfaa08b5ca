#include "script/env/ScriptDebugSteps.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"

namespace {

// A date in the system's short format, optionally followed by a blank and a time of day.
bool TryDateTimeText(const QString& text, double& value)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString timePart = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    TDateTime date = 0;
    if (!TryStrToDateSystem(blank < 0 ? text : text.left(blank), date) ||
        (!timePart.isEmpty() && !IsValidTimeText(timePart))) {
        return false;
    }
    value = date + (timePart.isEmpty() ? 0.0 : TimeTextToSeconds(timePart) / 86400.0);
    return true;
}

} // namespace

bool TDebugStepRequests::Pauses(int line, bool breakpoint)
{
    bool pause = breakpoint;
    if (SingleStep) {
        SingleStep = false;
        pause = true;
    }
    if (RunToLine > 0 && line >= RunToLine) {
        RunToLine = 0;
        pause = true;
    }
    return pause;
}

bool ConvertWatchValue(const QString& text, TVarKind kind, TVariant& value)
{
    switch (kind) {
    case TVarKind::Integer: {
        int number = 0;
        if (!TryStrToInt(text, number)) {
            return false;
        }
        value = TVariant(std::int32_t(number));
        return true;
    }
    case TVarKind::Float: {
        double number = 0;
        if (!TryStrToFloatLocal(text, number)) {
            return false;
        }
        value = TVariant(number);
        return true;
    }
    case TVarKind::Date: {
        double days = 0;
        if (!TryDateTimeText(text, days)) {
            return false;
        }
        value = TVariant::FromDate(days);
        return true;
    }
    case TVarKind::String:
        value = TVariant(text);
        return true;
    case TVarKind::Unassigned: // a row not read yet: nothing tells what the text is
        return false;
    default:
        value = TVariant(std::int32_t(0));
        return true;
    }
}
