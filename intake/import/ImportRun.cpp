#include "intake/import/ImportRun.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/StagingSeries.h"

bool TImportRun::AddValue(std::uint16_t flags, double t, double value)
{
    const double rounded = RoundToMilliseconds(t);
    const bool added = Table->AddValue(flags, false, rounded, value);
    if (added)
        NoteStored(flags, rounded, value);
    CheckInterval(t);
    return added;
}

void TImportRun::CheckInterval(double t)
{
    if (!OnGrid(t))
        OffInterval = true;
}

bool TImportRun::OnGrid(double t) const
{
    return Interval <= 0 || IsOnTimeGrid(t, Interval / double(TenthsPerDay), 0);
}

void TImportRun::NoteStored(std::uint16_t flags, double t, double value)
{
    ++ValuesStored;
    LastStoredTime = t;
    LastStoredValue = value;
    LastStoredFlags = flags;
    if (KeepStored)
        Stored.push_back({t, value, flags});
}

void TImportRun::Problem(int textId, int lineNumber, const QString& text)
{
    // A problem keeps no more of a line than it can show: one character past that marks the cut.
    Problems.Add(LangText2(textId, QString::number(LineNumberOffset + lineNumber), text.left(ImportProblemLength + 1)));
}
