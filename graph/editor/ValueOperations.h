#pragma once

// The graph editor's value and range operations on the edit buffer. Each works on values in
// shown units, flags what it writes 0x8000 and answers with the id of the text to show when a
// precondition fails (0 when it ran). Range operations work between the left and the right
// ruler.

#include <array>
#include <cstdint>

class TTmpSensorData;

// Texts the operations answer with.
enum TEditMessage : int {
    emNone = 0,
    emNoMorePoints = 48,
    emZeroInterval = 164,
    emRulerNotOnValue = 166,
    emNoPredecessor = 168,
    emInvalidPredecessor = 169,
    emNoSuccessor = 170,
    emInvalidSuccessor = 171,
    emRulerOutOfView = 172,
    emRangeNotMarked = 173,
    emBoundaryOutOfView = 175,
    emTooManyPoints = 241,
    emTimeOutOfEditRange = 248,
    emTimeTaken = 603,
    emValuesOutOfView = 608,
    emBorderPoint = 650,
};

// The shown range and the sensor's storage interval (0.1 s, 0 aperiodic) the operations check
// against.
struct TEditContext {
    double StartTime = 0;
    double EndTime = 0;
    std::int32_t IntervalTenths = 0;
};

struct TRulerRange {
    double Left = 0;
    double Right = 0;
};

// 172 when a ruler lies outside the shown range, 173 when they mark no range, else 0.
int CheckRulerRange(const TRulerRange& rulers, const TEditContext& context);

// The value a single-value edit at t starts from: 0 for a grid time without a row or a missing
// value, else the value there. Answers 166 when t is no value's time.
struct TSingleValueProposal {
    int Message = emNone;
    double Value = 0;
};
TSingleValueProposal ProposeSingleValue(TTmpSensorData& data, double t, const TEditContext& context);
// Writes value at t (flags 0x8000 only); false when no row has that time.
bool EditSingleValue(TTmpSensorData& data, double t, double value);

// The value at t becomes the mean of its neighbours (grid neighbours of a periodic series).
int ReplaceOutlier(TTmpSensorData& data, double t, const TEditContext& context);

// Deletes the value at t; the first and the last value of the shown range stay (650).
int DeleteSingleValue(TTmpSensorData& data, double t, const TEditContext& context);
// Deletes the values between the rulers, the two ruler values kept; rulers outside the shown
// data are first pulled onto its first and last value (written back).
int DeleteValueRange(TTmpSensorData& data, TRulerRange& rulers, const TEditContext& context);

// Missing values (0x1000) from the left ruler up to before the right one become the linear
// interpolation between the nearest valid values around them. Counts the values written.
int FillHoles(TTmpSensorData& data, const TRulerRange& rulers);

// Values above (upper) or below the threshold, up to before the right ruler, become the linear
// interpolation between the nearest good values around them. Counts the values written.
int ApplyThreshold(TTmpSensorData& data, const TRulerRange& rulers, float threshold, bool upper);

// a * value + b for every value from ruler to ruler, the flags kept with 0x8000 added.
void ApplyAxb(TTmpSensorData& data, const TRulerRange& rulers, float a, float b);
// 2 * axis - value for every value from ruler to ruler, the flags kept with 0x8000 added.
void MirrorValues(TTmpSensorData& data, const TRulerRange& rulers, float axis);

constexpr int MaxFilterLength = 7;
enum TEditFilterKind : int { efkWeightedSum = 0, efkMedian = 1 };
struct TEditFilter {
    int Length = 3; // 2 .. 7
    std::array<float, MaxFilterLength> Coefficients{0.3333f, 0.3333f, 0.3333f, 0, 0, 0, 0};
    TEditFilterKind Kind = efkWeightedSum;
};
// A moving filter over the values from ruler to ruler, reading the unfiltered values: each
// output lands (Length - 1) / 2 values before the newest of its window; a window holding a
// missing value gives 0 flagged 0x9000.
void FilterValues(TTmpSensorData& data, const TRulerRange& rulers, const TEditFilter& filter);

// Writes value at t within the edit range: the row at t is edited, else a row is appended.
// 248 outside editStart..editEnd.
int EnterValue(TTmpSensorData& data, double t, double value, double editStart, double editEnd);

// The flags of every value from the left ruler up to the right one: "not for statistics"
// (0x2000) by setKind and the low byte (the additional code) by codeKind, each 0 kept, 1 set
// (the code to code), 2 cleared, 3 inverted (0x2000 only); 0x8000 added.
enum TFlagAction : int { faKeep = 0, faSet = 1, faClear = 2, faInvert = 3 };
void ApplyFlagOperation(TTmpSensorData& data, const TRulerRange& rulers, TFlagAction setKind, TFlagAction codeKind,
                        int code);
