/*
 * Translates job kinds to their display text, keyword and id prefix, and the last two back again.
 * The lookups share one constant array in which a kind's value is its position, and NamesOf guards
 * the way in from a kind.
 */
#include "automation/jobs/JobTypes.h"

#include "core/base/LangTexts.h"

#include <array>

namespace {

struct TKindNames {
    const char* Text;
    const char* Keyword;
    const char* IdPrefix;
};

// Row order must follow TJobKind: row 2 is the script kind because jkScript is 2. A new kind needs
// its row at its own value and a larger array size.
constexpr std::array<TKindNames, 7> KindNames = {{
    {"Alarm", "ALARMJOB", "ALM"},
    {"Auto Read", "READJOB", "AZA"},
    {"Script", "SCRIPTJOB", "SCR"},
    {"Export", "EXPORTJOB", "EXP"},
    {"GPS Time", "GPSJOB", "GPS"},
    {"Batch", "BATCHJOB", "BAT"},
    {"SYNOP", "SYNOPJOB", "SYN"},
}};

const TKindNames* NamesOf(int kind)
{
    return kind >= 0 && kind < static_cast<int>(KindNames.size()) ? &KindNames[kind] : nullptr;
}

}  // namespace

QString JobKindText(int kind)
{
    const TKindNames* names = NamesOf(kind);
    return QString::fromLatin1(names ? names->Text : "???");
}

QString JobKindKeyword(int kind)
{
    const TKindNames* names = NamesOf(kind);
    return QString::fromLatin1(names ? names->Keyword : "???");
}

int JobKindFromKeyword(const QString& keyword)
{
    for (int kind = 0; kind < static_cast<int>(KindNames.size()); ++kind)
        if (keyword == QLatin1String(KindNames[kind].Keyword))
            return kind;
    return jkGps;
}

QString JobKindIdPrefix(int kind)
{
    const TKindNames* names = NamesOf(kind);
    return QString::fromLatin1(names ? names->IdPrefix : "???");
}

int JobKindFromIdPrefix(const QString& prefix)
{
    for (int kind = 0; kind < static_cast<int>(KindNames.size()); ++kind)
        if (prefix == QLatin1String(KindNames[kind].IdPrefix))
            return kind;
    return -1;
}

QString JobStateText(int state) { return LangText(710 + state); }
