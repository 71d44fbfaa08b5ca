#pragma once

// The program-wide value clipboard of the graph editor: the stored values between the rulers of
// one edit buffer, pasted (scaled by a factor and an offset) into any edit buffer at another
// time, with a sampled preview of what would be pasted.

#include "core/series/SensorDataUnit.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

class TTmpSensorData;

struct TValueClipboard {
    std::unique_ptr<TTmpSensorData> Series; // the table "_cut"
    bool Valid = false;
    double Start = 0;
    double End = 0;
};

// The clipboard of the program; its table is removed by ClearValueClipboard (at program end).
TValueClipboard& ValueClipboard();
void ClearValueClipboard();

// Replaces the clipboard's content by the stored values of edit from start to end (0.1 s grid),
// in a new table "_cut" in folder with edit's interval and reference records.
void CopyToClipboard(TValueClipboard& clipboard, TTmpSensorData& edit, double start, double end,
                     const QString& folder, std::int32_t intervalTenths,
                     const std::array<TChainReference, ChainReferenceCount>& references, int workspace);

// The preview of a paste: 300 samples over the clipboard's span with their offsets from its
// start; a missing value repeats the sample before it (the first valid sample for the first).
constexpr int PasteSampleCount = 300;
struct TPasteSamples {
    std::vector<float> Values;
    std::vector<double> Offsets;
};
TPasteSamples SampleClipboard(TValueClipboard& clipboard);

// Writes the clipboard's values into edit from x on (up to editEnd), each value * factor +
// offset, flagged 0x8000: the rows there are deleted first; a periodic edit buffer
// (intervalTenths > 0) gets values on its grid interpolated from the clipboard, an aperiodic one
// the clipboard's values shifted to x.
void PasteClipboard(TValueClipboard& clipboard, TTmpSensorData& edit, double x, double editEnd, float factor,
                    float offset, std::int32_t intervalTenths);
