#pragma once

// Cursors over a sensor's series. A cursor stands on one value and moves by values, by days or to
// a time; it shows every value after the sensor's display chain: the redundant partner's
// conversion (linked cursors), the reference value valid for the value's day, then the output
// factor and offset. TSensorData holds what every cursor shares; TBinSensorData reads the stored
// series (day index table plus day blocks) read-only.

#include "core/series/SensorDataStore.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class TField;
class TTable;
struct TSsParameter;

// A dated reference value: from RefDate on, shown = RefValue + x (RefOp 1) or RefValue - x
// (RefOp 2); other operations leave x as it is. RefDate 0 marks an unused record.
struct TChainReference {
    double RefDate = 0;
    float RefValue = 100;
    int RefOp = 0;
};

constexpr int ChainReferenceCount = 5;

// What a cursor needs of the sensor's parameters; the caller fills it from the sensor record.
struct TDisplayChainParams {
    bool Transform = false; // output conversion on
    float Factor = 1;
    float Offset = 0;
    bool UseReference = false;
    std::array<TChainReference, ChainReferenceCount> References{};
    bool InterpolateAcrossDays = false; // the sensor's Manual flag
    // Set for a cursor that reads the redundant partner's store on behalf of the sensor.
    bool Linked = false;
    float LinkFactor = 1;
    float LinkOffset = 0;
};

class TSensorData {
public:
    TSensorData() = default;
    TSensorData(const TSensorData&) = delete;
    TSensorData& operator=(const TSensorData&) = delete;
    virtual ~TSensorData() = default;

    virtual void MoveBy(int n) = 0;
    virtual void MoveByDays(int n) = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void FirstOfDay() = 0;
    virtual void LastOfDay() = 0;
    // Stands on the first value at or after t; true when its time equals t within 0.01 s.
    virtual bool Locate(double t) = 0;
    virtual bool DayExists(double t) = 0;
    // Values with from <= time < to; the cursor ends on the first value at or after to.
    virtual int CountBetween(double from, double to) = 0;
    virtual double InterpolatedValue(double t, std::uint16_t& flags) = 0;
    virtual double TransformValue(double stored, double t) = 0;
    virtual double ReTransformValue(double shown, double t) = 0;
    // Loads the figures of the stored block of the day of day (BlockFlags to BlockMomMaxTime);
    // false when the day has no block with values. The statistics read days through it. This
    // default locates the day's first value; a cursor may read the figures alone, and then stands
    // on no value until the next Locate, First or Last.
    virtual bool LoadDayFigures(double day);

    bool ShowOriginal = false;
    double CurTime = 0;
    float CurValue = 0;
    std::uint16_t CurFlags = vfNoValue;
    std::int32_t CurIndex = 0;
    std::uint16_t BlockFlags = 0;
    double BlockDate = 0;
    std::int32_t BlockInterval = 0;
    std::int32_t BlockCount = 0;
    std::int32_t BlockValidCount = 0;
    std::int32_t BlockLengthCount = 0;
    // The loaded day's block is damaged: cut off by the end of the file (only its complete records
    // are read), or not the block of its index row's day (read as an empty day). The graph names
    // such a day as corrupt.
    bool BlockDamaged = false;
    float BlockMean = 0;
    float BlockWeightedMean = 0;
    double BlockSum = 0;
    float BlockMin = 0;
    float BlockMax = 0;
    double BlockMinTime = 0;
    double BlockMaxTime = 0;
    float BlockMomMin = 0;
    float BlockMomMax = 0;
    double BlockMomMinTime = 0;
    double BlockMomMaxTime = 0;
    bool Transform = false;
    float Factor = 1;
    float Offset = 0;
    bool UseReference = false;
    // RefRecords[1..5] of the sensor, sorted by ascending RefDate; index 0 is unused.
    std::array<TChainReference, ChainReferenceCount + 1> RefRecords{};
    std::int32_t RefIndex = 0; // record selected for the loaded block, 0 none
    float SelRefValue = 0;
    std::int32_t SelRefOp = 0;
    bool InterpolateAcrossDays = false;
    double FirstTime = 0;
    double LastTime = 0;
    double LastValidTime = 0;
    float LastValidValue = 0;
    bool AtBegin = false;
    bool AtEnd = false;

protected:
    // Copies the five records into RefRecords and sorts them by date (stable pairwise passes).
    void SetReferences(const std::array<TChainReference, ChainReferenceCount>& references);
    bool AnyReferenceDated() const;
    // The record in force on day (the last whose date is not after it), 0 when none.
    int ReferenceIndexFor(double day) const;
    // Selects RefIndex, SelRefValue and SelRefOp for day (UseReference recomputed first).
    void SelectReference(double day);
    // x through the reference record index (0: unchanged).
    float ApplyReference(float x, int index) const;
    float ApplyOutput(float x) const { return Transform ? Factor * x + Offset : x; }
};

// Live TBinSensorData objects, for a diagnostic display.
extern std::atomic<int> OpenBinSensorDataCount;

class TBinSensorData final : public TSensorData {
public:
    // Opens the store of sensor in stationFolder (index table read-only, data file shared).
    // Raises the table engine's error when the index table is missing and ESensorStoreError when
    // the data file cannot be opened; EInvalidNumber for a bad sensor number.
    TBinSensorData(const QString& stationFolder, const QString& sensor, const TDisplayChainParams& params,
                   int workspace = 0);
    ~TBinSensorData() override;

    // The cursor of a sensor as its record says: a sensor that shows its redundant partner's data
    // (RedundantMode > 0, RedDataFrom 1) reads the partner's store, converted by RedFactorA and
    // RedOffsetB, then through its own reference values and output conversion. stationFolder,
    // station, sensor and p are then turned into the partner's (p keeps the sensor's own number,
    // name, conversion, references, axis ranges and alarm levels). Database errors and
    // ESensorStoreError propagate. Defined with the value readers, beside the record handling.
    static std::unique_ptr<TBinSensorData> CreateFromParams(QString& stationFolder, QString& station,
                                                            QString& sensor, TSsParameter& p, int workspace);

    // Steps inside the loaded block are inline (every reader steps value by value) and take the
    // value the block's load decoded; crossing a block goes out of line.
    void MoveBy(int n) override;
    // Calls visit(time, value, flags) with the current value and then each following one as
    // MoveBy(1) shows it, until visit returns false (the cursor then stands on that value, just as
    // the steps leave it) or the series ends. The rest of a loaded day goes by without a step's
    // bookkeeping: scans over long ranges read this way. visit must not move the cursor.
    template <class Visit> void ScanForward(Visit&& visit);
    void MoveByDays(int n) override;
    void First() override;
    void Last() override;
    void FirstOfDay() override;
    void LastOfDay() override;
    bool Locate(double t) override;
    bool DayExists(double t) override;
    int CountBetween(double from, double to) override;
    double InterpolatedValue(double t, std::uint16_t& flags) override;
    double TransformValue(double stored, double t) override;
    double ReTransformValue(double shown, double t) override;
    // Reads the block header only; days asked in ascending order step along the index.
    bool LoadDayFigures(double day) override;

    // Makes the original block of every edited day from..to the current one again. Holds the
    // data file's writer lock while it changes index rows. Call Refresh afterwards.
    void RestoreOriginalDays(double from, double to);
    // Re-reads the index and the series bounds; the cursor ends on the first value.
    void Refresh();
    std::int32_t GetBlockOffset() const { return BlockOffset; }
    // The loaded day's records for a reader that walks a day without moving the cursor: their
    // count (0 while no day's records are loaded) and the time and flags a step onto record index
    // (1..LoadedCount()) shows.
    std::int32_t LoadedCount() const { return loadedCount; }
    double LoadedTime(int index) const { return DecodedTime(index); }
    std::uint16_t LoadedFlags(int index) const;

    bool Linked = false;
    float LinkFactor = 1;
    float LinkOffset = 0;
    std::int32_t BlockOffset = 0;
    bool PrevKept = false;
    float PrevValue = 0; // stored value, before the chain
    std::uint16_t PrevFlags = vfNoValue;
    double PrevTime = 0;

    // Steps of the algorithms, public for tests and diagnostics.
    bool ReadBlockHeader(std::int64_t offset);
    bool LoadBlock(std::int64_t offset);
    void DecodeValue(int index);
    bool NextValidBlock(bool forward);
    void RememberLastOfBlock();
    void ScanSeriesBounds();

private:
    void OpenIndex(bool readOnly);
    int ReferenceIndexAt(double t) const;
    // First and Last: the first value of the first or the last readable day.
    void FirstValueOfEndDay(bool firstDay);
    std::int64_t RowPointer();
    double RowDay();
    // Validated value count of the block of the current index row (0 for a rejected block).
    std::int32_t RowBlockCount();
    // Loads the current row's block or, stepping in the direction, the next loadable one, without
    // leaving the index; false when none is left (the index then stands at its end or beginning).
    bool LoadFromRow(bool forward);
    // Loads the current row's block; a block of another day (a row read before a writer reused
    // its space) reads as an empty, damaged day.
    bool LoadRowBlock();
    // The loaded block reads as an empty, damaged day.
    void DropDamagedBlock();
    void SetEmptyPosition();
    // Takes a read header as the loaded block's figures; false for a rejected block.
    bool TakeBlockHeader(const TBlockHeaderInfo& info);
    // MoveBy's steps that leave the loaded block.
    void MoveAcrossBlocks(int n);
    // Record index (1..BlockCount) of the loaded block as the current value.
    void DecodeRecord(int index);
    // Works out the loaded block's record times; a record of time 0 ends the block there.
    void DecodeDay();
    // ScanForward's pass over the loaded day's records after the current one: the index of the
    // record visit refused, LoadedCount() + 1 when it took them all. PlainChain: the chain changes
    // no value.
    template <bool PlainChain, class Visit> std::int32_t ScanRestOfDay(Visit& visit) const
    {
        std::int32_t i = CurIndex + 1;
        for (; i <= loadedCount; ++i) {
            const float value = StoredValue(i);
            if (!visit(DecodedTime(i), PlainChain ? value : Chain(value), LoadedFlags(i)))
                break;
        }
        return i;
    }
    // The time of record index of the loaded block, as DecodeDay worked it out.
    double DecodedTime(int index) const;
    // The value of record index of the loaded block as stored, before the chain.
    float StoredValue(int index) const;
    // Locate's forward step for a time that is exactly a later record's time in the loaded block
    // (a recompute reads its inputs on their own stamps, one after the other): the cursor steps
    // on from where it stands, comparing stored times without rounding t onto the grid. The same
    // position and value as the full search; false, untouched, for any other time.
    bool StepForwardTo(double t);
    float Chain(float stored) const;
    // Chain returns every value as stored: no link, reference or output transformation.
    bool ChainIsPlain() const { return !Linked && !(UseReference && RefIndex > 0) && !Transform; }
    float LinkStep(float x) const { return Linked ? LinkFactor * x + LinkOffset : x; }
    std::int32_t RecordTime(int index) const;
    double RecordDateTime(int index) const { return BlockDate + RecordTime(index) / double(TenthsPerDay); }
    // A time as TimeBefore and its kin compare it: its day, then its tenth of a second in the day.
    struct TGridTime {
        int Day;
        std::int64_t Tenth;
        auto operator<=>(const TGridTime&) const = default;
    };
    static TGridTime GridTimeOf(double t);
    TGridTime CurrentGridTime() const;
    // The grid time of BlockDate + days.
    TGridTime BlockDayGrid(int days) const;
    // The grid times of the loaded block's day and of the day after it, which every Locate
    // compares with: worked out once per block.
    TGridTime blockDayStart{};
    TGridTime blockDayEnd{};
    // The grid time of record index, the same as GridTimeOf(RecordDateTime(index)). For a base
    // date on a whole day (loaded blocks' base dates lie between 100 and a little after today, so
    // the sum with the record's day fraction keeps far more than a tenth's precision) that is the
    // stored tenth carried into the next days, without the rounding.
    TGridTime RecordGridTime(int index) const;
    void RestoreIndexRow(double day);
    // Puts the index on the first row whose day is not before day (at its end when none is).
    void SeekDayRow(double day);

    QString folder;
    QString sensorNumber;
    std::unique_ptr<TTable> index;
    // The index's fields, looked up once per opening: a day's load reads them.
    TField* dateField = nullptr;
    TField* pointerField = nullptr;
    TField* originalField = nullptr;
    std::unique_ptr<TSensorDataFile> dataFile;
    std::vector<unsigned char> buffer;
    // The quotient time / TenthsPerDay of each record of the loaded block (index 1..BlockCount; 0
    // unused), worked out when the block is loaded, and the record time it belongs to. Most series
    // store the same times every day, so a quotient whose time is the record's is kept from the
    // days before: it is the division's own result, so every time stays the same to the last bit.
    std::vector<double> fractions;
    std::vector<std::int32_t> fractionTimes;
    // Records of the loaded block a step inside it may take (its count); 0 while no block's
    // records are loaded.
    std::int32_t loadedCount = 0;
    double today = 0;
    std::int64_t knownFileSize = 0;
    std::int32_t expectedBlockCount = 0; // values of the last block loaded
    // The header last read by a step over days, reused when that block is loaded next.
    std::int64_t cachedHeaderOffset = -1;
    TBlockHeaderInfo cachedHeader;
    bool counted = false;
};

// ---- Inline steps

inline float TBinSensorData::Chain(float stored) const
{
    float x = LinkStep(stored);
    if (UseReference && RefIndex > 0) {
        if (SelRefOp == 1)
            x = SelRefValue + x;
        else if (SelRefOp == 2)
            x = SelRefValue - x;
    }
    return ApplyOutput(x);
}

inline std::int32_t TBinSensorData::RecordTime(int i) const
{
    // The 24-bit time is the top three bytes of the record's last four: one load and a shift.
    std::uint32_t word;
    std::memcpy(&word, buffer.data() + size_t(i - 1) * ValueRecordSize + 5, sizeof word);
    return static_cast<std::int32_t>(word >> 8);
}

inline double TBinSensorData::DecodedTime(int i) const
{
    return BlockDate + fractions[size_t(i)];
}

inline std::uint16_t TBinSensorData::LoadedFlags(int i) const
{
    std::uint16_t flags;
    std::memcpy(&flags, buffer.data() + size_t(i - 1) * ValueRecordSize, sizeof flags);
    return flags;
}

inline float TBinSensorData::StoredValue(int i) const
{
    float value;
    std::memcpy(&value, buffer.data() + size_t(i - 1) * ValueRecordSize + 2, sizeof value);
    return value;
}

inline void TBinSensorData::DecodeRecord(int i)
{
    CurFlags = LoadedFlags(i);
    CurValue = Chain(StoredValue(i));
    CurTime = DecodedTime(i);
}

inline bool TBinSensorData::StepForwardTo(double t)
{
    // A base date off a whole day maps stored tenths onto the grid by rounding: the full search.
    if (CurIndex < 1 || CurIndex > loadedCount || BlockDate != std::trunc(BlockDate)) [[unlikely]]
        return false;
    const double current = DecodedTime(CurIndex);
    if (CurTime != current || !(current <= t))
        return false;
    // Stored times are whole tenths, so the records before the one whose time is exactly t lie
    // in earlier tenths: the grid search stops on that record too.
    int i = CurIndex;
    double time = current;
    while (time < t) {
        if (++i > BlockCount)
            return false;
        time = DecodedTime(i);
    }
    if (time != t)
        return false;
    const TGridTime at = RecordGridTime(i);
    if (!(blockDayStart < at) || blockDayEnd < at) [[unlikely]]
        return false;
    if (i == CurIndex) {
        // Standing on it already: the search keeps the value when the record before is earlier.
        if (CurIndex == 1 || !(RecordGridTime(CurIndex - 1) < at)) [[unlikely]]
            return false;
    } else {
        CurIndex = i;
        DecodeRecord(i);
    }
    AtBegin = AtEnd = false;
    return true;
}

inline TBinSensorData::TGridTime TBinSensorData::RecordGridTime(int i) const
{
    const std::int32_t time = RecordTime(i);
    if (BlockDate != std::trunc(BlockDate)) [[unlikely]]
        return GridTimeOf(RecordDateTime(i));
    return {int(BlockDate) + time / TenthsPerDay, time % TenthsPerDay};
}

template <class Visit> void TBinSensorData::ScanForward(Visit&& visit)
{
    while (!AtEnd && visit(CurTime, CurValue, CurFlags)) {
        if (CurIndex >= 1 && CurIndex < loadedCount) {
            // Most sensors show their values as stored: their scan leaves the chain out.
            const std::int32_t i = ChainIsPlain() ? ScanRestOfDay<true>(visit) : ScanRestOfDay<false>(visit);
            AtBegin = AtEnd = PrevKept = false;
            CurIndex = std::min(i, loadedCount);
            DecodeRecord(CurIndex);
            if (i <= loadedCount)
                return;
        }
        MoveBy(1);
    }
}

// TBinSensorData::ScanForward for any cursor: other kinds step value by value.
template <class Visit> void ScanForward(TSensorData& data, Visit&& visit)
{
    if (auto* stored = dynamic_cast<TBinSensorData*>(&data)) {
        stored->ScanForward(visit);
        return;
    }
    while (!data.AtEnd && visit(data.CurTime, data.CurValue, data.CurFlags))
        data.MoveBy(1);
}

inline void TBinSensorData::MoveBy(int n)
{
    AtBegin = AtEnd = PrevKept = false;
    if (n == 0)
        return;
    // One comparison: below 1 wraps round to a huge unsigned number.
    const std::int64_t target = std::int64_t(CurIndex) + n;
    if (static_cast<std::uint64_t>(target - 1) < static_cast<std::uint64_t>(loadedCount)) [[likely]] {
        CurIndex = static_cast<std::int32_t>(target);
        DecodeRecord(CurIndex);
        return;
    }
    MoveAcrossBlocks(n);
}
