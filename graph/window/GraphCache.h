#pragma once

// The curve cache of a single-sensor graph of single values: the painted curve condensed into
// one entry per logical x column of the plot (6001 columns), so that a repaint of the same range
// or a moderate zoom draws from memory instead of reading the series again. The columns do not
// depend on the graph type; Draw shows them in the type asked for.

#include "graph/window/GraphView.h"

#include <QColor>
#include <array>
#include <cstdint>
#include <vector>

class TGraphCanvas;

constexpr int CacheColumns = 6001;

// Range statistics of the values painted in the shown range.
struct TRangeStats {
    double Mean = 0;
    double Sum = 0;
    float Min = 1e12f;
    float Max = -1e12f;
    double MinTime = 0;
    double MaxTime = 0;
    int Count = 0;      // values in the range, missing values of gaps included
    int ValidCount = 0; // values used for the statistics
    bool Drawable = false; // a value to draw was met (values kept from the statistics count too)
    double CorruptDay = 0; // a day whose values run backwards (a damaged day block); 0 none
};

// The pens a curve is drawn with.
struct TCurveColors {
    QColor Curve = Qt::black;
    QColor Changed = Qt::black;
    QColor NotForStat = Qt::black;
};

// A set of cache columns: a walk over a few values spread across the plot jumps from one
// written column to the next instead of looking at every column in between.
class TColumnSet {
public:
    void Insert(int c) { words[size_t(c / 64)] |= Bit(c); }
    void Erase(int c) { words[size_t(c / 64)] &= ~Bit(c); }
    // The first column from c on in the set; CacheColumns when there is none.
    int NextFrom(int c) const;
    // The last column before c in the set; -1 when there is none.
    int LastBefore(int c) const;

private:
    static std::uint64_t Bit(int c) { return std::uint64_t(1) << (c % 64); }
    std::array<std::uint64_t, (CacheColumns + 63) / 64> words{};
};

class TGraphCache {
public:
    struct TColumn {
        double Time = 0; // of the first value in the column; 0: empty
        float FirstValue = 0;
        float LastValue = 0;
        float MinValue = 1e12f;
        float MaxValue = -1e12f;
        bool Void = false;
        bool Changed = false;
        bool NotForStat = false;
        bool Multi = false;
        // The values of the range statistics that fell into the column: those passed (missing
        // values and passed-over entries without a value included) and those used.
        std::int32_t Count = 0;
        std::int32_t ValidCount = 0;
    };

    // The value a gap point is recorded with.
    static constexpr float GapValue = 2e12f;

    bool Valid = false;
    bool Disabled = false; // online windows, and the original-data overlay
    TRangeStats Stats;     // of the painting that filled the cache
    double CachedStart = 0;
    double CachedEnd = 0;
    int CountTotal = 0; // values passed and values used of the columns drawn by the last Draw
    int ValidTotal = 0;

    void Clear();
    // Records one painted value in the column of its time in view; counted is how many values of
    // the range statistics it stands for (a value after missing ones stands for them as well), so
    // a Draw of part of the columns counts what the statistics would count for that part.
    void Add(const TTimeToX& timeToX, bool isVoid, bool changed, bool notForStat, double time, float value,
             int counted = 1);
    // A gap point; one the painter adds where no entry of the series stands counts nothing.
    void AddGap(const TTimeToX& timeToX, double time, int counted = 0)
    {
        Add(timeToX, true, false, false, time, GapValue, counted);
    }
    void Draw(TGraphCanvas& canvas, const TGraphView& view, int graphType, const TCurveColors& colors);
    // Whether a zoom to newSpan keeps the cached columns usable.
    bool KeepsZoom(double newSpan) const { return newSpan >= 0.2 * (CachedEnd - CachedStart); }

    const TColumn& Column(int i) const { return columns[i]; }

private:
    std::array<TColumn, CacheColumns> columns{};
    // The columns Add wrote since the last Clear: a live graph clears its caches on every
    // reading, and its few values lie spread over the whole width.
    std::vector<int> written;
    TColumnSet filled; // the columns that are not empty (Time set)
};

// The dotted vertical gap mark over the whole plot height at x.
void DrawGapLine(TGraphCanvas& canvas, int x, const QColor& color);
