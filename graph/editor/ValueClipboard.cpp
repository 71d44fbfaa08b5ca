/*
 * Keeps a stretch of one edit buffer in a table of its own and writes it, scaled and shifted in
 * time, into an edit buffer. Sampling and pasting read that table through its cursor and do
 * nothing until a copy has marked the clipboard valid. Values move in stored units, so the display
 * switches of the edit buffer are held off during both copy and paste.
 */
#include "graph/editor/ValueClipboard.h"

#include "core/base/DateHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/editor/EditBuffer.h"

#include <algorithm>

TValueClipboard& ValueClipboard()
{
    static TValueClipboard clipboard;
    return clipboard;
}

void ClearValueClipboard()
{
    TValueClipboard& clipboard = ValueClipboard();
    clipboard.Series.reset();
    clipboard.Valid = false;
}

void CopyToClipboard(TValueClipboard& clipboard, TTmpSensorData& edit, double start, double end,
                     const QString& folder, std::int32_t intervalTenths,
                     const std::array<TChainReference, ChainReferenceCount>& references, int workspace)
{
    clipboard.Series.reset(); // first: the new table takes the old one's name
    clipboard.Valid = false;
    auto series = std::make_unique<TTmpSensorData>(folder, QStringLiteral("_cut"), intervalTenths, references,
                                                   workspace);
    // Nothing here switches these on again, so later sampling and pasting read stored units as
    // well.
    series->Transform = false;
    series->UseReference = false;
    {
        TStoredValuesScope stored(edit);
        series->InOneTransaction([&] {
            edit.Locate(start);
            for (; !edit.AtEnd && TimeNotAfter(edit.CurTime, end); edit.MoveBy(1))
                series->AppendValue(edit.CurFlags, edit.CurTime, edit.CurValue);
        });
    }
    // Handed over only once the copy is complete: if it throws, the clipboard stays empty and
    // invalid.
    clipboard.Series = std::move(series);
    clipboard.Valid = true;
    clipboard.Start = start;
    clipboard.End = end;
}

TPasteSamples SampleClipboard(TValueClipboard& clipboard)
{
    TPasteSamples samples;
    if (!clipboard.Valid)
        return samples;
    // The samples begin at Start and stop one step before End: a span of 3 days gives steps of
    // 0.01 and a last offset of 2.99.
    const double step = (clipboard.End - clipboard.Start) / PasteSampleCount;
    std::vector<bool> missing;
    for (int i = 0; i < PasteSampleCount; ++i) {
        const double t = clipboard.Start + i * step;
        std::uint16_t flags = 0;
        const float value = float(clipboard.Series->InterpolatedValue(t, flags));
        missing.push_back(flags & vfNoValue);
        // A missing first sample keeps its raw value, which missing ones right after it repeat
        // until the block below replaces them. Missing, missing, 5, missing, 7 ends as 5, 5, 5, 5,
        // 7.
        samples.Values.push_back(missing.back() && i > 0 ? samples.Values.back() : value);
        samples.Offsets.push_back(t - clipboard.Start);
    }
    // Nothing before the first sample to repeat: it takes the first valid one.
    if (missing.front()) {
        const auto valid = std::find(missing.begin(), missing.end(), false);
        if (valid != missing.end()) {
            const float first = samples.Values[size_t(valid - missing.begin())];
            std::fill(samples.Values.begin(), samples.Values.begin() + (valid - missing.begin()), first);
        }
    }
    return samples;
}

namespace {

void PasteInto(TValueClipboard& clipboard, TTmpSensorData& edit, double x, double editEnd, float factor,
               float offset, std::int32_t intervalTenths)
{
    if (!clipboard.Valid)
        return;
    TTmpSensorData& source = *clipboard.Series;
    // Clipboard time plus shift is buffer time. A clipboard from 10.0 to 10.5 pasted at 12.25 has
    // the shift 2.25 and ends at 12.75, or at 12.5 when editEnd is 12.5.
    const double shift = RoundToMilliseconds(x - clipboard.Start);
    const double end = std::min(clipboard.End + shift, editEnd);
    TStoredValuesScope stored(edit);
    edit.DeleteRange(x, end);
    auto write = [&](std::uint16_t flags, double t, double value) {
        edit.AppendValue(flags | EditChangedFlag, t, value * factor + offset);
    };
    if (intervalTenths > 0) {
        // Each grid time is rounded to milliseconds, so the binary error of a step in days does
        // not add up over a long paste.
        for (double g = CeilToInterval(intervalTenths, x); TimeNotAfter(g, end);
             g = RoundToMilliseconds(g + intervalTenths / double(TenthsPerDay))) {
            std::uint16_t flags = 0;
            const double value = source.InterpolatedValue(g - shift, flags);
            write(flags, g, value);
        }
        return;
    }
    source.Locate(clipboard.Start);
    for (; !source.AtEnd && TimeNotAfter(source.CurTime, end - shift); source.MoveBy(1))
        write(source.CurFlags, source.CurTime + shift, source.CurValue);
}

} // namespace

void PasteClipboard(TValueClipboard& clipboard, TTmpSensorData& edit, double x, double editEnd, float factor,
                    float offset, std::int32_t intervalTenths)
{
    // Deleting the old rows and writing the new ones belong together, so they share one
    // transaction.
    edit.InOneTransaction([&] { PasteInto(clipboard, edit, x, editEnd, factor, offset, intervalTenths); });
}
