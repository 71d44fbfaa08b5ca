#pragma once

// Where a writer of the series store puts a new day block. Space is free when no committed row of
// the day index refers to it, neither as the current (SSV_PTR) nor as the original (SSV_UPTR)
// block; a new block goes into the smallest free gap that holds it, else at the end. A block the
// writer releases (a replaced or deleted day) becomes free only once the index rows that stopped
// referring to it are committed, so a crash between block and index always leaves the previous
// version intact. Rewriting the same days again and again thus keeps the data file within about
// twice its live blocks.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class TTable;
class TSensorDataFile;

class TBlockSpace {
public:
    // blocks: offset and end of every block that committed index rows refer to.
    explicit TBlockSpace(const std::vector<std::pair<std::int64_t, std::int64_t>>& blocks);

    // The end of the last referenced block: everything after it is left over from an interrupted
    // write.
    std::int64_t UsedEnd() const { return end; }
    // The end of the last block that is referred to or newly written, once released blocks are
    // committed: what lies beyond it is free.
    std::int64_t LiveEnd() const;
    // An offset for a new block of length bytes; that space is taken at once.
    std::int64_t Place(std::int64_t length);
    // The block at offset is no longer referred to by the index rows written so far.
    void Release(std::int64_t offset);
    // The index rows written so far are committed: released blocks become free space.
    void Committed();

    // Free gaps, offset to end (for tests and diagnostics).
    const std::map<std::int64_t, std::int64_t>& FreeGaps() const { return gaps; }

private:
    void Free(std::int64_t offset, std::int64_t blockEnd);
    void AddGap(std::int64_t offset, std::int64_t gapEnd);
    void RemoveGap(std::map<std::int64_t, std::int64_t>::iterator gap);
    // Where the used space before the used block next (or the end) stops, at least offset.
    std::int64_t UsedUpTo(std::map<std::int64_t, std::int64_t>::const_iterator next,
                          std::int64_t offset) const;

    std::map<std::int64_t, std::int64_t> used;  // offset -> end, referenced or newly written
    std::map<std::int64_t, int> references;     // offset -> referring index pointers
    std::map<std::int64_t, std::int64_t> gaps;  // offset -> end
    std::set<std::pair<std::int64_t, std::int64_t>> gapsBySize; // length, offset of every gap
    std::vector<std::int64_t> released;
    std::int64_t end = 0;
    // Blocks of a damaged index may overlap; placed blocks never do, so without such blocks every
    // used block ends before the next one starts.
    bool overlapping = false;
};

// The space of a data file as the committed index leaves it, for a writer that holds the data
// file's writer lock and has no uncommitted index rows: reads every row of the index and the
// length of every block referred to. A block whose length cannot be read is taken to reach the
// next referred block (or the end of the file), so its space is never reused. With cutTail (the
// writer has just taken the lock), whatever lies beyond the last referred block (a block whose
// index row was never committed, a half-written block) is cut off the file first.
TBlockSpace TakeBlockSpace(TTable& index, TSensorDataFile& file, bool cutTail);

// After committed index rows were deleted, by the holder of the writer lock: the blocks they left
// at the end of the file go, so that a later writer finds beyond the last referred block only what
// an interrupted write left there.
void GiveBackFreeTail(TTable& index, TSensorDataFile& file);
