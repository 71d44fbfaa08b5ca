/*
 * Keeps account of which byte ranges of a data file are taken and which are free, so that new
 * blocks can fill gaps without overwriting a block the index refers to. TakeBlockSpace reads the
 * pointers from the index, works out an end for each and hands the list to the constructor, which
 * derives the gaps. After that Place takes space at once, Release only notes an offset, and
 * Committed turns noted offsets into gaps, so it has to follow the commit of the index rows. The
 * gaps are kept both by offset and by length, and change only through AddGap and RemoveGap.
 */
#include "core/series/BlockSpace.h"

#include "core/base/MessageService.h"
#include "core/db/DatabaseSessions.h"
#include "core/series/SensorDataStore.h"
#include "platform/Invariant.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <limits>

TBlockSpace::TBlockSpace(const std::vector<std::pair<std::int64_t, std::int64_t>>& blocks)
{
    for (const auto& [offset, blockEnd] : blocks) {
        // An offset can come in more than once, as several pointers may name the same block; the
        // count frees it only with the last of them, and the longest end given for it wins.
        ++references[offset];
        std::int64_t& e = used[offset];
        e = std::max(e, blockEnd);
        end = std::max(end, blockEnd);
    }
    // Gaps between the used blocks (blocks that overlap, as damaged rows may, merge).
    std::int64_t position = 0;
    // The map yields the blocks by offset, and position is the furthest end so far: blocks 0-100
    // and 150-200 leave the gap 100-150. The max keeps position from moving back when a block lies
    // inside an earlier one.
    for (const auto& [offset, blockEnd] : used) {
        if (offset > position)
            AddGap(position, offset);
        overlapping = overlapping || offset < position;
        position = std::max(position, blockEnd);
    }
}

std::int64_t TBlockSpace::Place(std::int64_t length)
{
    // The smallest gap that holds the block, the first of equal ones.
    const auto best = gapsBySize.lower_bound({length, std::numeric_limits<std::int64_t>::min()});
    std::int64_t offset = end;
    if (best != gapsBySize.end()) {
        // Both values are copied before RemoveGap erases the entry best points to. With gaps
        // 100-150 and 300-340, length 40 takes the second whole, while length 45 takes the first
        // and leaves 145-150 as a gap.
        offset = best->second;
        const std::int64_t gapEnd = offset + best->first;
        RemoveGap(gaps.find(offset));
        if (offset + length < gapEnd)
            AddGap(offset + length, gapEnd);
    } else {
        end += length;
    }
    // A block written over one the index still refers to would destroy that day's values.
    const auto next = used.lower_bound(offset);
    CheckInvariant<ESensorStoreError>(
        (next == used.end() || next->first >= offset + length) &&
            (next == used.begin() || std::prev(next)->second <= offset),
        "a placed block overlaps no used block");
    used[offset] = offset + length;
    references[offset] = 1;
    return offset;
}

std::int64_t TBlockSpace::LiveEnd() const
{
    // end only grows, so the live end is worked out anew from the used blocks; a released block
    // still counts here until Committed.
    std::int64_t liveEnd = 0;
    for (const auto& [offset, blockEnd] : used)
        liveEnd = std::max(liveEnd, blockEnd);
    return liveEnd;
}

void TBlockSpace::Release(std::int64_t offset)
{
    // Callers may pass a pointer field as it is: negative values and offsets that are not in use
    // are ignored.
    if (offset >= 0 && used.count(offset))
        released.push_back(offset);
}

void TBlockSpace::Committed()
{
    // Each release takes away one reference, so a block named by two pointers and released once
    // stays used.
    for (const std::int64_t offset : released) {
        auto refs = references.find(offset);
        if (refs == references.end() || --refs->second > 0)
            continue;
        references.erase(refs);
        const auto block = used.find(offset);
        CheckInvariant<ESensorStoreError>(block != used.end(), "a referenced block is a used block");
        const std::int64_t blockEnd = block->second;
        used.erase(block);
        // Space another used block still covers (overlapping damaged blocks) stays used.
        const auto next = used.lower_bound(offset);
        // With overlapping blocks 0-100 and 80-150, releasing the first frees only 0-80, and
        // releasing the second frees only 100-150.
        const std::int64_t freeEnd = next != used.end() ? std::min(blockEnd, next->first) : blockEnd;
        const std::int64_t freeStart = UsedUpTo(next, offset);
        if (freeEnd > freeStart)
            Free(freeStart, freeEnd);
    }
    released.clear();
}

std::int64_t TBlockSpace::UsedUpTo(std::map<std::int64_t, std::int64_t>::const_iterator next,
                                   std::int64_t offset) const
{
    if (!overlapping)
        return offset;
    // Any earlier block may reach this far: a damaged store's writer walks them all.
    for (auto it = used.begin(); it != next; ++it)
        offset = std::max(offset, it->second);
    return offset;
}

void TBlockSpace::Free(std::int64_t offset, std::int64_t blockEnd)
{
    // Merge with the gaps on either side.
    if (const auto after = gaps.find(blockEnd); after != gaps.end()) {
        // The end is read before its entry is erased. With gaps 0-50 and 100-120, freeing 50-100
        // leaves the single gap 0-120, which can then hold a longer block.
        blockEnd = after->second;
        RemoveGap(after);
    }
    if (const auto before = gaps.lower_bound(offset);
        before != gaps.begin() && std::prev(before)->second == offset) {
        offset = std::prev(before)->first;
        RemoveGap(std::prev(before));
    }
    AddGap(offset, blockEnd);
}

void TBlockSpace::AddGap(std::int64_t offset, std::int64_t gapEnd)
{
    gaps[offset] = gapEnd;
    gapsBySize.emplace(gapEnd - offset, offset);
}

void TBlockSpace::RemoveGap(std::map<std::int64_t, std::int64_t>::iterator gap)
{
    // The entry by length goes first, because its key is built from the gap that the next line
    // erases.
    gapsBySize.erase({gap->second - gap->first, gap->first});
    gaps.erase(gap);
}

namespace {

// The length a block declares, when it is a length a block can have; 0 otherwise.
std::int64_t DeclaredLength(const TSensorDataFile& file, std::int64_t offset)
{
    unsigned char bytes[DayBlockHeaderSize];
    if (file.ReadAt(offset, bytes, DayBlockHeaderSize) != DayBlockHeaderSize)
        return 0;
    const std::int64_t length = DecodeDayBlockHeader(bytes).Length;
    // A block has at least its header, at most MaxBlockCount values, and a whole number of records
    // after the header; other lengths count as unreadable.
    if (length < DayBlockHeaderSize || length > DayBlockLength(MaxBlockCount) ||
        (length - DayBlockHeaderSize) % ValueRecordSize != 0)
        return 0;
    return length;
}

} // namespace

namespace {

void CollectPointers(TTable& rows, std::vector<std::int64_t>& offsets)
{
    // Duplicates are kept, since the constructor counts them as references; a negative pointer
    // names no block. The walk leaves the cursor at the end of the table.
    for (rows.First(); !rows.Eof(); rows.Next())
        for (const char* field : {"SSV_PTR", "SSV_UPTR"}) {
            const std::int64_t offset = rows.FieldByName(QLatin1String(field)).AsInteger();
            if (offset >= 0)
                offsets.push_back(offset);
        }
}

} // namespace

TBlockSpace TakeBlockSpace(TTable& index, TSensorDataFile& file, bool cutTail)
{
    // A connection of its own sees what is committed now, whatever the caller's cursor holds; an
    // index the caller opened exclusively is read through the caller's table.
    std::vector<std::int64_t> offsets;
    TTable rows;
    rows.DatabaseName = index.DatabaseName;
    rows.TableName = index.TableName;
    rows.SessionName = index.SessionName;
    rows.ReadOnly = true;
    if (OpenTableEx(rows, false)) {
        CollectPointers(rows, offsets);
        rows.Close();
    } else {
        CollectPointers(index, offsets);
    }
    // In sorted order the next referred block can be searched for by looking forward only.
    std::sort(offsets.begin(), offsets.end());

    const std::int64_t size = file.Size();
    std::vector<std::pair<std::int64_t, std::int64_t>> blocks;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const std::int64_t offset = offsets[i];
        const std::int64_t length = DeclaredLength(file, offset);
        std::int64_t blockEnd = offset + length;
        if (length == 0) {
            // Equal offsets are passed over: for 100, 100 and 400 with no readable length at 100,
            // both entries end at 400. A pointer beyond the file still gets one byte, so offset
            // 500 in a file of 300 bytes ends at 501.
            blockEnd = std::max(offset + 1, size);
            for (size_t j = i + 1; j < offsets.size(); ++j)
                if (offsets[j] > offset) {
                    blockEnd = offsets[j];
                    break;
                }
        }
        blocks.emplace_back(offset, blockEnd);
    }
    TBlockSpace space(blocks);
    if (cutTail && size > space.UsedEnd()) {
        file.Truncate(space.UsedEnd());
        LogProgramLine(QStringLiteral("%1: %2 bytes after the last stored day (an interrupted write) were cut off.")
                           .arg(file.Path())
                           .arg(size - space.UsedEnd()));
    }
    return space;
}

void GiveBackFreeTail(TTable& index, TSensorDataFile& file)
{
    // No cut inside the call, as it would log the space of deleted days as an interrupted write.
    const std::int64_t usedEnd = TakeBlockSpace(index, file, false).UsedEnd();
    if (file.Size() > usedEnd)
        file.Truncate(usedEnd);
}
