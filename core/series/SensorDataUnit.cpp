/*
 * Walks a sensor's stored values across its day blocks and applies the display chain of link,
 * reference and output steps to them. A row of the day index gives a block's offset, the header
 * and raw records are read from the data file, and a value is decoded from the buffer when the
 * cursor stands on it. The index row, the loaded block and CurIndex form one shared position, so
 * code that moves the index must load that row's block or put the row back. Movements report
 * running off the series through AtBegin and AtEnd, which are set last because the positioning
 * calls clear them. Restoring original days changes index rows under the data file's writer lock
 * and leaves the blocks alone.
 */
#include "core/series/SensorDataUnit.h"

#include "core/base/DateHelpers.h"
#include "core/base/NumericHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/StoreChanges.h"
#include "platform/Invariant.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::atomic<int> OpenBinSensorDataCount{0};

namespace {

// SSV_PTR holds the offset of a day's current block. SSV_UPTR holds that of its original block, or
// -1 when the row keeps no separate original.
const QString DateField = QStringLiteral("SSV_DATE");
const QString PointerField = QStringLiteral("SSV_PTR");
const QString OriginalField = QStringLiteral("SSV_UPTR");

} // namespace

// ---- TSensorData

bool TSensorData::LoadDayFigures(double day)
{
    // Record times start at 1 and a midnight stamp counts for the day before, so the day is asked
    // for one tenth of a second after its start.
    const double tenth = 1.0 / TenthsPerDay;
    const double d = std::trunc(day);
    if (!DayExists(d + tenth))
        return false;
    Locate(d + tenth);
    // A value at 864000 carries the next day's midnight as its time. Taking one tenth off brings
    // it back: a lone value at 45001.0 still counts for day 45000.
    return !AtEnd && std::trunc(CurTime - tenth) == d;
}

// Keeps the references sorted by ascending date, which ReferenceIndexFor relies on. Undated ones
// (date 0) gather at the front, and equal dates keep their order because the comparison is strict.
void TSensorData::SetReferences(const std::array<TChainReference, ChainReferenceCount>& references)
{
    // Slots count from 1, so that index 0 can mean that no reference applies.
    for (int i = 0; i < ChainReferenceCount; ++i)
        RefRecords[i + 1] = references[i];
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 1; i < ChainReferenceCount; ++i) {
            if (RefRecords[i].RefDate > RefRecords[i + 1].RefDate) {
                std::swap(RefRecords[i], RefRecords[i + 1]);
                swapped = true;
            }
        }
    }
}

bool TSensorData::AnyReferenceDated() const
{
    for (int i = 1; i <= ChainReferenceCount; ++i)
        if (RefRecords[i].RefDate > 0)
            return true;
    return false;
}

// Walks back from the latest reference to the first one dated on or before the day, comparing
// whole days. With the last two dated 100 and 200, day 150 gets the one dated 100 and day 200 gets
// the one dated 200.
int TSensorData::ReferenceIndexFor(double day) const
{
    int i = ChainReferenceCount;
    while (i > 0 && std::trunc(day) < std::trunc(RefRecords[i].RefDate))
        --i;
    // An undated record passes the date comparison for ordinary days, so it has to be turned into
    // "none" here.
    if (i > 0 && RefRecords[i].RefDate == 0)
        i = 0;
    return i;
}

// Also resets UseReference from the dates. When no reference applies, SelRefValue and SelRefOp
// keep their old contents, so they may be read only while RefIndex is above 0.
void TSensorData::SelectReference(double day)
{
    UseReference = AnyReferenceDated();
    RefIndex = UseReference ? ReferenceIndexFor(day) : 0;
    if (RefIndex > 0) {
        SelRefValue = RefRecords[RefIndex].RefValue;
        SelRefOp = RefRecords[RefIndex].RefOp;
    }
}

// Operation 1 adds the reference and operation 2 subtracts the value from it, which reverses the
// order of values. Another operation leaves the value as it is.
float TSensorData::ApplyReference(float x, int index) const
{
    if (!UseReference || index <= 0)
        return x;
    const TChainReference& r = RefRecords[index];
    if (r.RefOp == 1)
        return r.RefValue + x;
    if (r.RefOp == 2)
        return r.RefValue - x;
    return x;
}

// ---- TBinSensorData: construction

TBinSensorData::TBinSensorData(const QString& stationFolder, const QString& sensor,
                               const TDisplayChainParams& params, int workspace)
    : folder(stationFolder), sensorNumber(CheckedSensorNumber(sensor)),
      index(std::make_unique<TTable>()), today(TodayDate())
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Has to come before UseReference is set below, because that asks AnyReferenceDated.
    SetReferences(params.References);
    AssignStoreTableSession(*index, folder, workspace);
    index->DatabaseName = folder;
    index->TableName = DayIndexTableName(sensorNumber);
    OpenIndex(true);
    // Counted once the index is open, so a failed OpenIndex leaves the count untouched.
    ++OpenBinSensorDataCount;
    counted = true;
    // A cursor that fails to build is never destroyed: it must not stay counted.
    try {
        dataFile = std::make_unique<TSensorDataFile>(DataFilePath(folder, sensorNumber),
                                                     TSensorDataFile::TMode::Read);
        Transform = params.Transform;
        Factor = params.Factor;
        Offset = params.Offset;
        InterpolateAcrossDays = params.InterpolateAcrossDays;
        UseReference = params.UseReference && AnyReferenceDated();
        Linked = params.Linked;
        LinkFactor = params.LinkFactor;
        LinkOffset = params.LinkOffset;
        // Comes last because it already loads blocks and decodes values, which needs the data file
        // and the chain settings.
        ScanSeriesBounds();
    } catch (...) {
        --OpenBinSensorDataCount;
        counted = false;
        throw;
    }
}

TBinSensorData::~TBinSensorData()
{
    if (index && index->Active())
        index->Close();
    if (counted)
        --OpenBinSensorDataCount;
}

// Also switches an open table between reading and writing by closing and reopening it. The row
// position is not kept, so callers must position again.
void TBinSensorData::OpenIndex(bool readOnly)
{
    if (index->Active())
        index->Close();
    index->ReadOnly = readOnly;
    // Retried while a writer commits; a table that still cannot be opened raises the engine's
    // error from one last attempt.
    if (!OpenTableEx(*index, false))
        index->Open();
    index->SetIndexName(QString());
    // Looked up again after each open, so that the row methods use the fields of the table as it
    // is open now.
    dateField = &index->FieldByName(DateField);
    pointerField = &index->FieldByName(PointerField);
    originalField = &index->FieldByName(OriginalField);
}

// ---- Index rows and blocks

std::int64_t TBinSensorData::RowPointer()
{
    if (ShowOriginal) {
        const std::int32_t original = originalField->AsInteger();
        if (original != -1)
            return original;
    }
    return pointerField->AsInteger();
}

double TBinSensorData::RowDay()
{
    return dateField->AsDateTime();
}

// Reads just the header, so days can be passed over without loading their records. The header is
// kept, and a LoadBlock of the same offset right after does not read it again.
std::int32_t TBinSensorData::RowBlockCount()
{
    cachedHeaderOffset = RowPointer();
    cachedHeader = ReadDayBlockHeader(*dataFile, cachedHeaderOffset, today, &knownFileSize);
    return cachedHeader.Rejected ? 0 : std::max<std::int32_t>(0, cachedHeader.Header.Count);
}

bool TBinSensorData::ReadBlockHeader(std::int64_t offset)
{
    // The records in the buffer belong to the old header: they go with it.
    loadedCount = 0;
    buffer.clear();
    const TBlockHeaderInfo info = offset == cachedHeaderOffset
                                      ? cachedHeader
                                      : ReadDayBlockHeader(*dataFile, offset, today, &knownFileSize);
    // The kept header serves one call. After that a read of the same offset goes back to the disk
    // and sees the file as it is then.
    cachedHeaderOffset = -1;
    return TakeBlockHeader(info);
}

// Turns the stored header into the figures shown for the day. A rejected header zeroes them and
// returns false; a damaged but readable one returns true with BlockDamaged set.
bool TBinSensorData::TakeBlockHeader(const TBlockHeaderInfo& info)
{
    const TDayBlockHeader& h = info.Header;
    BlockDamaged = info.Damaged;
    BlockFlags = h.Flags;
    BlockInterval = h.Interval;
    BlockDate = h.BaseDate;
    BlockCount = h.Count;
    BlockLengthCount = info.LengthCount;
    BlockValidCount = h.ValidCount;
    if (info.Rejected) {
        BlockMean = BlockWeightedMean = BlockMin = BlockMax = BlockMomMin = BlockMomMax = 0;
        BlockSum = BlockMinTime = BlockMaxTime = BlockMomMinTime = BlockMomMaxTime = 0;
        return false;
    }

    // The reference depends on the block's date and must be chosen before the figures are
    // converted, since the sum below reads RefIndex, SelRefValue and SelRefOp.
    if (UseReference) {
        SelectReference(BlockDate);
    } else {
        RefIndex = 0;
    }
    const bool momentary = (BlockFlags & bfMomentaryInvalid) == 0;
    BlockMean = Chain(h.Mean);
    BlockWeightedMean = Chain(h.WeightedMean);
    BlockMin = Chain(h.Min);
    BlockMax = Chain(h.Max);
    // Extreme times are stored in tenths of a second after the base date: 432000 gives BlockDate +
    // 0.5, which is noon.
    BlockMinTime = BlockDate + h.MinTime / double(TenthsPerDay);
    BlockMaxTime = BlockDate + h.MaxTime / double(TenthsPerDay);
    if (momentary) {
        BlockMomMin = Chain(h.MomMin);
        BlockMomMax = Chain(h.MomMax);
        BlockMomMinTime = BlockDate + h.MomMinTime / double(TenthsPerDay);
        BlockMomMaxTime = BlockDate + h.MomMaxTime / double(TenthsPerDay);
    } else {
        BlockMomMin = BlockMomMax = 0;
        BlockMomMinTime = BlockMomMaxTime = 0;
    }

    // The sum follows the chain with every additive term counted once per valid value.
    const double valid = h.ValidCount;
    // With a stored sum of 10 over 4 valid values, link factor 2 and link offset 1 give 2 * 10 + 1
    // * 4 = 24. A reference of 100 with operation 2 then gives 100 * 4 - 24 = 376. The steps must
    // run in the same order as in TransformValue.
    double sum = h.Sum;
    if (Linked)
        sum = LinkFactor * sum + LinkOffset * valid;
    if (UseReference && RefIndex > 0) {
        if (SelRefOp == 1)
            sum = SelRefValue * valid + sum;
        else if (SelRefOp == 2)
            sum = SelRefValue * valid - sum;
    }
    if (Transform)
        sum = Factor * sum + Offset * valid;
    BlockSum = sum;

    // A negative factor or operation 2 reverses the order: against a reference of 100, a minimum
    // of 20 and a maximum of 30 become 80 and 70. The times are swapped along with the values.
    if (BlockMin > BlockMax) {
        std::swap(BlockMin, BlockMax);
        std::swap(BlockMinTime, BlockMaxTime);
    }
    if (momentary && BlockMomMin > BlockMomMax) {
        std::swap(BlockMomMin, BlockMomMax);
        std::swap(BlockMomMinTime, BlockMomMaxTime);
    }
    return true;
}

// On success the records are in the buffer and CurIndex is within the block, but no value is
// decoded yet: the caller sets CurIndex and calls DecodeValue. On failure loadedCount is 0, which
// the other methods take as no block loaded.
bool TBinSensorData::LoadBlock(std::int64_t offset)
{
    // Offsets fit because the store keeps its data file within the 32-bit signed range.
    BlockOffset = static_cast<std::int32_t>(offset);
    bool recordsRead = false;
    if (offset == cachedHeaderOffset) { // a step over days read the header already
        if (!ReadBlockHeader(offset) || BlockCount <= 0) {
            BlockCount = 0;
            return false;
        }
    } else {
        // Header and records in one read when the day has no more values than the last one loaded.
        loadedCount = 0;
        // A header kept for a different offset is of no use for this block and is dropped.
        cachedHeaderOffset = -1;
        TBlockHeaderInfo info;
        recordsRead = ReadDayBlock(*dataFile, offset, today, &knownFileSize, expectedBlockCount, info, buffer);
        if (!recordsRead)
            buffer.clear();
        if (!TakeBlockHeader(info) || BlockCount <= 0) {
            BlockCount = 0;
            return false;
        }
    }
    if (!recordsRead && !ReadDayBlockRecords(*dataFile, offset, BlockCount, buffer)) {
        // The file is shorter than last seen: read the header again against its size now.
        knownFileSize = dataFile->Size();
        // No header is kept at this point, so this reads it from disk and fits the count to the
        // new file size. If the records still cannot be read, the day is treated as damaged.
        if (!ReadBlockHeader(offset) || BlockCount <= 0 || !ReadDayBlockRecords(*dataFile, offset, BlockCount, buffer)) {
            DropDamagedBlock();
            return false;
        }
    }
    blockDayStart = BlockDayGrid(0);
    blockDayEnd = BlockDayGrid(1);
    expectedBlockCount = BlockCount;
    // Checked once per block, so the decoding and the cursor's steps may read any record up to the
    // count unchecked.
    CheckInvariant<ESensorStoreError>(buffer.size() >= size_t(BlockCount) * ValueRecordSize,
                                      "the cursor's loaded block holds all its records");
    // May lower BlockCount when it meets unwritten space, so the count is tested again afterwards.
    DecodeDay();
    if (BlockCount == 0) {
        DropDamagedBlock();
        return false;
    }
    loadedCount = BlockCount;
    CurIndex = std::clamp<std::int32_t>(CurIndex, 1, BlockCount); // callers position; never past the count
    return true;
}

// Converts the record times of the loaded block to fractions of a day. Results stay per record
// position from block to block, so days with the same time grid skip the division.
void TBinSensorData::DecodeDay()
{
    const std::int32_t count = BlockCount;
    // Slot 0 stays unused because records count from 1. New slots get -1, which no stored time
    // equals, so they are computed at first use.
    if (fractions.size() < size_t(count) + 1) {
        fractions.resize(size_t(count) + 1);
        fractionTimes.resize(size_t(count) + 1, -1);
    }
    // A record is 2 bytes of flags, 4 of value and 3 of time. Reading 4 bytes from byte 5 takes
    // the last value byte with the time and stays inside the record; the shift drops that byte.
    // Time bytes 00 2F 0D give 0x0D2F00 = 864000. This relies on a little-endian machine.
    const unsigned char* p = buffer.data() + 5;
    for (std::int32_t i = 1; i <= count; ++i, p += ValueRecordSize) {
        std::uint32_t word;
        std::memcpy(&word, p, sizeof word);
        const auto time = static_cast<std::int32_t>(word >> 8);
        if (fractionTimes[size_t(i)] == time) [[likely]]
            continue;
        // Records never carry time 0: from the first such record on, the block ends in space that
        // was never written (a block cut off by the end of the file before later blocks were added).
        if (time == 0) [[unlikely]] {
            // A zero time in record 5 leaves 4 records; in record 1 it leaves none, and LoadBlock
            // then drops the block. Zero is not entered in fractionTimes, so the comparison above
            // cannot skip this case.
            BlockCount = i - 1;
            BlockValidCount = std::min(BlockValidCount, BlockCount);
            BlockDamaged = true;
            return;
        }
        fractionTimes[size_t(i)] = time;
        fractions[size_t(i)] = time / double(TenthsPerDay);
    }
}

// Decodes record i, counted from 1, into the current value. It does not change CurIndex, which the
// caller has to set to match.
void TBinSensorData::DecodeValue(int i)
{
    if (loadedCount == 0) {
        CurFlags = vfNoValue;
        CurValue = 0;
        CurTime = 0;
        return;
    }
    // Never past the validated count, whatever a caller computed.
    if (i < 1)
        i = 1;
    else if (i > BlockCount)
        i = BlockCount;
    DecodeRecord(i);
}

// Splits a time stamp into a day number and tenths of a second, so that searches compare integers
// and do not depend on rounding in the fractions.
TBinSensorData::TGridTime TBinSensorData::GridTimeOf(double t)
{
    return {DayNumber(t), TenthIndex(t)};
}

TBinSensorData::TGridTime TBinSensorData::CurrentGridTime() const
{
    // CurTime is mostly the current record's time, whose grid time needs no rounding.
    if (loadedCount > 0 && CurIndex >= 1 && CurIndex <= BlockCount && CurTime == RecordDateTime(CurIndex))
        return RecordGridTime(CurIndex);
    return GridTimeOf(CurTime);
}

// With days 0 this is the start of the block's day, with 1 its end. A whole base date converts
// without rounding.
TBinSensorData::TGridTime TBinSensorData::BlockDayGrid(int days) const
{
    if (BlockDate == std::trunc(BlockDate))
        return {DayNumber(BlockDate) + days, 0};
    return GridTimeOf(BlockDate + days);
}

// Must run before another block replaces the buffer. The value is kept as stored, without the
// display chain, because InterpolatedValue may have to apply a different reference to it.
void TBinSensorData::RememberLastOfBlock()
{
    if (loadedCount > 0) {
        const unsigned char* p = buffer.data() + size_t(BlockCount - 1) * ValueRecordSize;
        std::memcpy(&PrevFlags, p, 2);
        std::memcpy(&PrevValue, p + 2, 4);
        PrevTime = RecordDateTime(BlockCount);
        PrevKept = true;
    } else {
        PrevValue = 0;
        PrevFlags = vfNoValue;
        PrevTime = 0;
        PrevKept = false;
    }
}

// A block must carry the same day as the index row that points at it. Otherwise it is dropped as
// damaged, so that another day's values are not shown under this date.
bool TBinSensorData::LoadRowBlock()
{
    if (!LoadBlock(RowPointer()))
        return false;
    if (std::trunc(BlockDate) == std::trunc(RowDay()))
        return true;
    DropDamagedBlock();
    return false;
}

void TBinSensorData::DropDamagedBlock()
{
    loadedCount = 0;
    buffer.clear();
    BlockCount = BlockValidCount = BlockLengthCount = 0;
    BlockDate = 0;
    BlockDamaged = true;
}

// Tries the current row first and then moves on until a block loads, whereas NextValidBlock steps
// before it tries. On failure it leaves the position to the caller.
bool TBinSensorData::LoadFromRow(bool forward)
{
    for (;;) {
        if (LoadRowBlock())
            return true;
        if (forward)
            index->Next();
        else
            index->Prior();
        if (forward ? index->Eof() : index->Bof())
            return false;
    }
}

// Both end flags are set, so loops that stop at either end finish at once.
void TBinSensorData::SetEmptyPosition()
{
    loadedCount = 0;
    buffer.clear();
    BlockCount = 0;
    CurIndex = 0;
    CurTime = 0;
    CurValue = 0;
    CurFlags = vfNoValue;
    AtBegin = AtEnd = true;
}

// Skips days that are empty or unreadable. On true the block is loaded and the caller still has to
// choose CurIndex; on false the cursor already stands on the series' last or first value with its
// end flag set.
bool TBinSensorData::NextValidBlock(bool forward)
{
    for (;;) {
        if (forward)
            index->Next();
        else
            index->Prior();
        if (forward && index->Eof()) {
            Last();
            LastOfDay();
            // Set after LastOfDay, which clears both flags.
            AtEnd = true;
            return false;
        }
        if (!forward && index->Bof()) {
            First();
            AtBegin = true;
            return false;
        }
        if (LoadRowBlock())
            return true;
    }
}

// ---- Movements

void TBinSensorData::MoveAcrossBlocks(int n)
{
    // Computed in 64 bits so that a large step cannot overflow. From value 8 of 10, a step of 5
    // gives target 13 and a = 3, the third value of the next day; if that day holds 2 values, a
    // becomes 1 for the day after.
    const std::int64_t target = std::int64_t(CurIndex) + n;
    if (n > 0) {
        // A single step out of the block starts at its last value, which is therefore the direct
        // neighbour of the value reached.
        if (n == 1)
            RememberLastOfBlock();
        std::int64_t a = target - BlockCount;
        for (;;) {
            index->Next();
            if (index->Eof()) {
                Last();
                LastOfDay();
                AtEnd = true;
                return;
            }
            // Onto a day's first value the day is loaded at once: an empty day fails to load and
            // is passed over just as its count would have passed it.
            if (a > 1) {
                const std::int32_t count = RowBlockCount();
                if (count < a) {
                    a -= count;
                    continue;
                }
            }
            // The row's block is unusable, so the remaining distance is given up and the first
            // value of the next readable day is taken.
            if (!LoadRowBlock()) {
                if (!NextValidBlock(true))
                    return;
                a = 1;
            }
            // Loading can shorten a block below the count its header gave, hence the limit.
            CurIndex = static_cast<std::int32_t>(std::min<std::int64_t>(a, BlockCount));
            DecodeValue(CurIndex);
            return;
        }
    }
    // From value 2, a step of -5 gives target -3 and c = 3. In a previous block of 10 values that
    // is value 10 - 3 = 7.
    std::int64_t c = -target; // values still to go back after the previous block's last value
    for (;;) {
        index->Prior();
        if (index->Bof()) {
            First();
            AtBegin = true;
            return;
        }
        if (c > 0) { // onto a day's last value the day is loaded at once, as forwards
            const std::int32_t count = RowBlockCount();
            // With 3 values, c may be 0 to 2 within this block. At c = 3 the step goes on to the
            // last value of the block before, with c = 0.
            if (c >= count) {
                c -= count;
                continue;
            }
        }
        if (LoadRowBlock()) {
            CurIndex = static_cast<std::int32_t>(std::max<std::int64_t>(1, BlockCount - c));
        } else {
            if (!NextValidBlock(false))
                return;
            CurIndex = BlockCount;
        }
        DecodeValue(CurIndex);
        return;
    }
}

// Aims at the first row dated day or later and relies on the rows being in date order. Callers
// must check Eof and the row's date themselves, as the day may not be stored.
void TBinSensorData::SeekDayRow(double day)
{
    // A day a little after the current row is reached by stepping, cheaper than a search.
    const bool stepping = !index->Eof() && RowDay() < day && RowDay() >= day - 31;
    // From a row dated 100, day 131 is reached by stepping and day 132 by a search.
    if (stepping) {
        while (!index->Eof() && RowDay() < day)
            index->Next();
    } else {
        index->FindNearest({QVariant(day)});
    }
}

// Puts the index back on the row of the loaded block after a search or a failed move. A day of 0
// stands for no row to go back to.
void TBinSensorData::RestoreIndexRow(double day)
{
    if (day > 0)
        index->FindKey({QVariant(day)});
}

// Counts index rows, that is stored days and not calendar days, and lands on the first value of
// the day in both directions.
void TBinSensorData::MoveByDays(int n)
{
    PrevKept = false;
    if (n == 0)
        return;
    if (n == 1)
        RememberLastOfBlock();
    AtBegin = AtEnd = false;
    const double loadedDay = (loadedCount > 0 && !index->IsEmpty()) ? RowDay() : 0;
    const bool forward = n > 0;
    for (int i = 0; i < std::abs(n); ++i) {
        if (forward)
            index->Next();
        else
            index->Prior();
        if (forward ? index->Eof() : index->Bof())
            break;
    }
    if (forward ? index->Eof() : index->Bof()) {
        // Ran off the series: the loaded block stays, and so does its index row.
        if (forward)
            AtEnd = true;
        else
            AtBegin = true;
        RestoreIndexRow(loadedDay);
        return;
    }
    // When NextValidBlock fails it has already set the position and the end flag, so nothing may
    // be changed after it.
    if (!LoadRowBlock() && !NextValidBlock(forward))
        return;
    CurIndex = 1;
    DecodeValue(CurIndex);
}

void TBinSensorData::FirstValueOfEndDay(bool firstDay)
{
    PrevKept = false;
    if (index->IsEmpty()) {
        SetEmptyPosition();
        return;
    }
    if (firstDay)
        index->First();
    else
        index->Last();
    AtBegin = AtEnd = false;
    // Unreadable days at the end of the series are passed over inwards, towards the other end.
    if (!LoadFromRow(firstDay)) {
        SetEmptyPosition(); // no readable block at all
        return;
    }
    CurIndex = 1;
    DecodeValue(CurIndex);
}

void TBinSensorData::First()
{
    FirstValueOfEndDay(true);
}

// Stops at the first value of the last readable day. LastOfDay has to follow to reach the last
// value of the series.
void TBinSensorData::Last()
{
    FirstValueOfEndDay(false);
}

void TBinSensorData::FirstOfDay()
{
    if (loadedCount == 0)
        return;
    CurIndex = 1;
    DecodeValue(CurIndex);
    AtBegin = AtEnd = false;
}

// Clears both end flags, so a caller that reports the end must set AtEnd afterwards.
void TBinSensorData::LastOfDay()
{
    if (loadedCount == 0)
        return;
    CurIndex = BlockCount;
    DecodeValue(CurIndex);
    AtBegin = AtEnd = false;
}

// Moves to the first value at or after t and returns true when its time equals t. Before the
// series it stops at the first value with AtBegin, after it at the last value with AtEnd.
bool TBinSensorData::Locate(double t)
{
    if (StepForwardTo(t))
        return true;
    // Midnight at the start of a day belongs to the previous day's block, so the loaded block
    // covers times after blockDayStart up to and including blockDayEnd.
    const TGridTime at = GridTimeOf(t);
    // Inside the loaded block no index search is needed.
    if (loadedCount > 0 && blockDayStart < at) {
        bool inBlock = true;
        if (!(CurrentGridTime() < at)) {
            // The current value is already the answer when the one before it lies before t. With
            // values at tenths 600, 1200 and 1800, the cursor on 1800 and t at 1000, it does not,
            // and the scan from the start stops at 1200.
            if (!(CurIndex > 1 && RecordGridTime(CurIndex - 1) < at)) {
                int i = 1;
                while (i < BlockCount && RecordGridTime(i) < at)
                    ++i;
                CurIndex = i;
                DecodeValue(CurIndex);
            }
        } else if (!(blockDayEnd < at)) {
            int i = CurIndex;
            while (i <= BlockCount && RecordGridTime(i) < at)
                ++i;
            if (i <= BlockCount) {
                CurIndex = i;
                DecodeValue(CurIndex);
            } else {
                // The loaded day has no value at or after t, so the search goes on through the
                // index.
                inBlock = false;
            }
        } else {
            inBlock = false;
        }
        if (inBlock) {
            AtBegin = AtEnd = false;
            return SameTime(t, CurTime);
        }
    }

    const double day = DayOfTimeStamp(t);
    SeekDayRow(day);
    const bool rowFound = !index->Eof() && RowDay() >= day;
    if (!rowFound || RowDay() != day) {
        if (TimeBefore(t, FirstTime)) {
            First();
            AtBegin = true;
            PrevKept = false;
            return false;
        }
        if (!rowFound || TimeAfter(t, LastTime)) {
            Last();
            LastOfDay();
            AtEnd = true;
            PrevKept = false;
            return false;
        }
        // A gap: the first stored day after it.
    }
    // The block still loaded may hold the neighbour before t. InterpolatedValue checks its time
    // before using it.
    RememberLastOfBlock();
    if (!LoadRowBlock() && !NextValidBlock(true))
        return false;
    int i = 1;
    while (i <= BlockCount && RecordGridTime(i) < at)
        ++i;
    // The day ends before t, as with a last value at 23:50 and t at 23:55. The next stored day's
    // first value is taken, and MoveByDays keeps this day's last value as its neighbour.
    if (i > BlockCount) {
        CurIndex = BlockCount;
        MoveByDays(1);
        if (AtEnd) {
            Last();
            LastOfDay();
            AtEnd = true;
            return false;
        }
        AtBegin = AtEnd = false;
        return false;
    }
    CurIndex = i;
    DecodeValue(CurIndex);
    AtBegin = AtEnd = false;
    return SameTime(t, CurTime);
}

// Searches with the shared index and then returns to the old row, so that row and loaded block
// still match. A stamp at midnight asks for the day before.
bool TBinSensorData::DayExists(double t)
{
    const bool hadRow = !index->IsEmpty();
    const double rowDay = hadRow ? RowDay() : 0;
    const bool midnight = SameTime(std::trunc(t), t);
    bool found = false;
    if (!midnight)
        found = index->FindKey({QVariant(std::trunc(t))});
    else
        found = index->FindKey({QVariant(std::trunc(t) - 1)});
    if (hadRow)
        RestoreIndexRow(rowDay);
    return found;
}

// Counts values from "from" inclusive to "to" exclusive. It moves the cursor, which ends on the
// first value at or after "to", or on the last value of the series with AtEnd set.
int TBinSensorData::CountBetween(double from, double to)
{
    Locate(from);
    if (AtEnd)
        return 0;
    const TGridTime end = GridTimeOf(to);
    int count = 0;
    for (;;) {
        if (!TimeBefore(CurTime, to))
            return count;
        int i = CurIndex;
        while (i <= BlockCount && RecordGridTime(i) < end)
            ++i;
        count += i - CurIndex;
        if (i <= BlockCount) {
            CurIndex = i;
            DecodeValue(CurIndex);
            return count;
        }
        // Steps onto the first value of the next block: from value 4 of 10, the 7 values 4 to 10
        // have been counted and the move is also 7.
        MoveBy(BlockCount - CurIndex + 1);
        if (AtEnd)
            return count;
    }
}

// Reads just the day's header, so the figures are filled but no records are loaded. A positioning
// call is needed before values can be read again.
bool TBinSensorData::LoadDayFigures(double day)
{
    const double d = std::trunc(day);
    SeekDayRow(d);
    if (index->Eof() || RowDay() != d)
        return false;
    AtBegin = AtEnd = PrevKept = false;
    return ReadBlockHeader(RowPointer()) && BlockCount > 0;
}

double TBinSensorData::InterpolatedValue(double t, std::uint16_t& flags)
{
    // Without an exact hit the cursor stands on the first value after t. The neighbour before t
    // then comes from the same block, from the value remembered of an earlier block, or from a
    // step back.
    if (StepForwardTo(t) || Locate(t)) {
        flags = CurFlags;
        return CurValue;
    }
    if (AtEnd || AtBegin) {
        flags = vfNoValueAtTime;
        return 0;
    }
    if (CurIndex > 1) {
        // Record CurIndex - 1, counted from 1, starts at (CurIndex - 2) * 9: for CurIndex 5 that
        // is record 4 at byte 27.
        const unsigned char* p = buffer.data() + size_t(CurIndex - 2) * ValueRecordSize;
        std::uint16_t neighbourFlags;
        float stored;
        std::memcpy(&neighbourFlags, p, 2);
        std::memcpy(&stored, p + 2, 4);
        // Flags of both neighbours are combined, so a mark on either one carries over to the
        // interpolated value.
        flags = neighbourFlags | CurFlags;
        return InterpolateLinear(Chain(stored), CurValue, RecordDateTime(CurIndex - 1), CurTime, t);
    }
    // The remembered value may stem from a distant position, so it counts as the neighbour only if
    // it lies less than a day before t.
    if (PrevKept && PrevTime < t && t < PrevTime + 1) {
        flags = CurFlags | PrevFlags;
        int reference = UseReference ? RefIndex : 0;
        if (reference > 0 && RefRecords[reference].RefDate == PrevTime)
            reference -= 1; // the previous day's value is shown with the record before
        const float neighbour = ApplyOutput(ApplyReference(LinkStep(PrevValue), reference));
        // Neighbours on adjacent storage days may still be joined. When a whole day is missing
        // between them, as with days 100 and 102, the flags report no value although a number is
        // returned.
        if (!InterpolateAcrossDays &&
            (TimeAfter(DayOfTimeStamp(CurTime) - DayOfTimeStamp(PrevTime), 1.0) || CurTime < PrevTime))
            flags = vfNoValueAtTime;
        return InterpolateLinear(neighbour, CurValue, PrevTime, CurTime, t);
    }
    flags = CurFlags;
    // Saved first because the step back overwrites the current value. The cursor afterwards stays
    // on the value before t.
    const double oldTime = CurTime;
    const float oldValue = CurValue;
    MoveBy(-1);
    flags |= CurFlags;
    if (!InterpolateAcrossDays && TimeAfter(DayOfTimeStamp(oldTime) - DayOfTimeStamp(CurTime), 1.0))
        flags = vfNoValueAtTime;
    return InterpolateLinear(CurValue, oldValue, CurTime, oldTime, t);
}

// The reference record of t's storage day (a stamp at midnight belongs to the day before), or
// without a time the one of the block read last; both directions of the display chain take the
// same one, so a value turned back gives what was shown.
int TBinSensorData::ReferenceIndexAt(double t) const
{
    return AnyReferenceDated() ? ReferenceIndexFor(t > 0 ? DayOfTimeStamp(t) : BlockDate) : 0;
}

double TBinSensorData::TransformValue(double stored, double t)
{
    float x = LinkStep(static_cast<float>(stored));
    if (!Transform && !UseReference)
        return x;
    if (UseReference)
        x = ApplyReference(x, ReferenceIndexAt(t));
    return ApplyOutput(x);
}

// Undoes the display chain in reverse order: output, reference, link. Steps with a factor of 0
// cannot be undone and are skipped. Operation 2 is its own inverse: with a reference of 100, 30 is
// shown as 70, and 100 - 70 gives 30 again.
double TBinSensorData::ReTransformValue(double shown, double t)
{
    float x = static_cast<float>(shown);
    if (Transform && Factor != 0)
        x = (x - Offset) / Factor;
    if (UseReference) {
        const int reference = ReferenceIndexAt(t);
        if (reference > 0) {
            const TChainReference& r = RefRecords[reference];
            if (r.RefOp == 1)
                x = x - r.RefValue;
            else if (r.RefOp == 2)
                x = r.RefValue - x;
        }
    }
    if (Linked && LinkFactor != 0)
        x = (x - LinkOffset) / LinkFactor;
    return x;
}

// ---- Bounds, restore, refresh

void TBinSensorData::ScanSeriesBounds()
{
    if (index->IsEmpty()) {
        FirstTime = LastTime = LastValidTime = 0;
        AtBegin = AtEnd = true;
        return;
    }
    Last();
    LastOfDay();
    LastTime = CurTime;
    // Goes back over values left out of statistics. If the whole series consists of such values,
    // the loop ends at its first value, and that one is recorded.
    while (!AtBegin && (CurFlags & vfNotForStatistics))
        MoveBy(-1);
    LastValidTime = CurTime;
    LastValidValue = CurValue;
    First();
    FirstTime = CurTime;
    // Times of 0 mean that no block could be read. AtEnd then stays set, so a reading loop ends at
    // once.
    if (FirstTime != 0 && LastTime != 0)
        AtEnd = false;
    AtBegin = false;
}

// Points the days from "from" to "to", both included, back at their original blocks. Rows without
// a separate original are left as they are, and the edited blocks stay in the data file without a
// row pointing at them.
void TBinSensorData::RestoreOriginalDays(double from, double to)
{
    // The writer lock needs a handle open for writing: on network file systems an exclusive lock
    // through the cursor's read-only handle is refused.
    TSensorDataFile writer(dataFile->Path(), TSensorDataFile::TMode::ReadWrite);
    TDataFileWriteLock lock(writer);
    OpenIndex(false);
    try {
        const double last = std::trunc(to);
        index->FindNearest({QVariant(std::trunc(from))});
        while (!index->Eof() && RowDay() <= last) {
            const std::int32_t original = originalField->AsInteger();
            if (original != -1) {
                // Both fields change in one posted edit, so the row does not name the original as
                // current while still listing it as a separate original.
                index->Edit();
                pointerField->SetAsInteger(original);
                originalField->SetAsInteger(-1);
                index->Post();
            }
            index->Next();
        }
    } catch (...) {
        // Rows posted before the failure may already have changed, so the change is announced here
        // too, after the index is back in read-only mode.
        OpenIndex(true);
        NotifyStoreChanged(writer.Path());
        throw;
    }
    OpenIndex(true);
    NotifyStoreChanged(writer.Path());
}

// Drops the loaded block so that the bounds are read from the store as it is now. The old position
// is lost: the cursor ends on the first value.
void TBinSensorData::Refresh()
{
    OpenIndex(true);
    loadedCount = 0;
    ScanSeriesBounds();
}
