#pragma once

// A sensor's stored series: the day index table SSV<sensor>.DB (one row per stored day) and the
// data file SSD<sensor> of day blocks, each a 74-byte header followed by 9-byte value records.
// Numbers are little-endian, structures packed. The index row of a day is the only link from a
// day to its block; a block is complete on disk before an index row points at it, and blocks
// are never overwritten while a committed index row points at them (current or original): a
// writer puts a new block into space that no committed row refers to, or at the end.

#include "core/base/DateHelpers.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

class TTable;

// Value flags.
constexpr std::uint16_t vfStatusMask = 0x00FF;
constexpr std::uint16_t vfQualityMask = 0x0F00;
constexpr std::uint16_t vfNoValue = 0x1000;          // no value at this record ("-")
constexpr std::uint16_t vfNotForStatistics = 0x2000; // left out of counts, sums, means, extremes
constexpr std::uint16_t vfChanged = 0x4000;          // edited and stored
constexpr std::uint16_t vfEditMark = 0x8000;         // changed in an edit buffer; never stored
constexpr std::uint16_t vfNoValueAtTime = 0x3000;    // readers: nothing stored at that time
constexpr std::uint16_t vfPlaceholder = 0x300A;      // placeholder rows of an edit buffer

// Block flags (header offset 5).
constexpr std::uint16_t bfAperiodic = 0x0001;
constexpr std::uint16_t bfEdited = 0x0002;
constexpr std::uint16_t bfErrorValues = 0x0004;
constexpr std::uint16_t bfIncomplete = 0x0008;
constexpr std::uint16_t bfMomentaryInvalid = 0x0010;
constexpr std::uint16_t bfComputed = 0x0020;

// Index row flags (SSV_FLAGS).
constexpr std::uint16_t ifEditedSave = 0x0020;
constexpr std::uint16_t ifClearedOnRewrite = 0x01 | 0x10 | 0x40;

constexpr int DayBlockHeaderSize = 74;
constexpr int ValueRecordSize = 9;
constexpr std::int32_t MaxBlockCount = TenthsPerDay;
constexpr std::int64_t MaxDataFileSize = 2147483647; // offsets are 32-bit signed
constexpr unsigned char DayBlockMarker = '1';

// Failures of the series store itself: a file that cannot be opened, read or written, a block
// that would not fit the 32-bit offsets, a lock that cannot be taken.
class ESensorStoreError : public std::runtime_error {
public:
    explicit ESensorStoreError(const QString& message);
    QString Message() const { return QString::fromStdString(what()); }
};

// The 74-byte header of a day block, field by field as stored. Times are tenths of a second
// after the base date.
struct TDayBlockHeader {
    unsigned char Marker = DayBlockMarker;
    std::int32_t Length = DayBlockHeaderSize; // 74 + 9 * count
    std::uint16_t Flags = 0;
    double BaseDate = 0;
    std::int32_t Interval = 0; // storage interval in 0.1 s, 0 aperiodic
    unsigned char Reserved = 0;
    std::int32_t Count = 0;
    std::int32_t ValidCount = 0;
    float Mean = 0;
    float WeightedMean = 0;
    double Sum = 0; // stored as a 6-byte real
    float Min = 0;
    std::int32_t MinTime = 0;
    float Max = 0;
    std::int32_t MaxTime = 0;
    float MomMin = 0;
    std::int32_t MomMinTime = 0;
    float MomMax = 0;
    std::int32_t MomMaxTime = 0;
};

// One 9-byte value record: flags, stored value, time 1..864000 in 0.1 s after the base date.
struct TValueRecord {
    std::uint16_t Flags = 0;
    float Value = 0;
    std::int32_t Time = 0;
};

void EncodeDayBlockHeader(const TDayBlockHeader& header, unsigned char out[DayBlockHeaderSize]);
TDayBlockHeader DecodeDayBlockHeader(const unsigned char in[DayBlockHeaderSize]);
void EncodeValueRecord(const TValueRecord& record, unsigned char out[ValueRecordSize]);
TValueRecord DecodeValueRecord(const unsigned char in[ValueRecordSize]);

// The storage day of a time stamp and its record time (1..864000): a stamp at midnight (on the
// 0.1 s grid) is the last value, 864000, of the previous day.
void StorageDayAndTime(double stamp, double& day, std::int32_t& time);
// The same for a stamp whose DayNumber and TenthIndex are known, as on a walk over a time grid.
inline void StorageDayAndTime(std::int32_t dayNumber, std::int32_t tenth, double& day, std::int32_t& time)
{
    const bool midnight = tenth == 0;
    day = midnight ? dayNumber - 1 : dayNumber;
    time = midnight ? TenthsPerDay : tenth;
}

// Momentary extremes carried over from the previous block of a day.
struct TMomentaryExtremes {
    float Min = 0;
    std::int32_t MinTime = 0;
    float Max = 0;
    std::int32_t MaxTime = 0;
    bool Valid = false; // the old block had them (flag 0x10 clear)
};

// The header of a block holding records (already with their stored flags) for day, with every
// figure computed as all writers of the store compute it: counts, sum (rounded to a 6-byte real
// after every addition), mean, time-weighted mean, extremes and block flags. previous is the
// day's old block's momentary extremes, or null when the day had no block. Records carry their
// stored flags (0x8000 already turned into 0x4000).
TDayBlockHeader ComputeDayBlockHeader(double day, std::int32_t interval, const TValueRecord* records,
                                      int count, bool computed, const TMomentaryExtremes* previous);

// The result of reading and validating a block header.
struct TBlockHeaderInfo {
    TDayBlockHeader Header; // fields as stored; Count replaced by the validated count
    std::int32_t LengthCount = 0;
    bool Rejected = true; // reads as an empty day
    // The block runs past the end of the file (a write cut off): Count holds the complete records
    // it has, and the day is shown as damaged.
    bool Damaged = false;
};

// Validates a decoded header in place: repairs the count against the length, rejects a count
// above 864000 and a base date that is not a number, below 100 or later than today + 36000.
// A rejected header reads as an empty day (base date 0, counts 0).
TBlockHeaderInfo ValidateDayBlockHeader(const TDayBlockHeader& stored, double today);

// The data file SSD<sensor>, read or written with positioned reads and writes, so several
// readers and one writer share it. Writers hold an advisory exclusive lock while they add blocks
// and index rows, so two writers never interleave; readers take no lock.
class TSensorDataFile {
public:
    enum class TMode { Read, ReadWrite, CreateReadWrite }; // the last creates a missing file
    TSensorDataFile(const QString& path, TMode mode); // raises ESensorStoreError
    ~TSensorDataFile();
    TSensorDataFile(const TSensorDataFile&) = delete;
    TSensorDataFile& operator=(const TSensorDataFile&) = delete;

    QString Path() const { return path; }
    std::int64_t Size() const;
    // Reads up to length bytes at offset; returns the count read (short at the end of the file).
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t length) const;
    // The same for two buffers filled one after the other from offset, in one call.
    std::int64_t ReadAt(std::int64_t offset, void* head, std::int64_t headLength, void* tail,
                        std::int64_t tailLength) const;
    void WriteAt(std::int64_t offset, const void* buffer, std::int64_t length);
    // Cuts the file to size bytes (the caller holds the writer lock).
    void Truncate(std::int64_t size);
    // Makes everything written so far durable (before an index row may point at it).
    void Flush();
    void Lock();   // waits for the exclusive writer lock
    void Unlock();
    bool Locked() const { return locked; }

private:
    QString path;
    int fd = -1;
    bool locked = false;
};

// Holds the writer lock of a data file for one scope.
class TDataFileWriteLock {
public:
    explicit TDataFileWriteLock(TSensorDataFile& file);
    ~TDataFileWriteLock();
    TDataFileWriteLock(const TDataFileWriteLock&) = delete;
    TDataFileWriteLock& operator=(const TDataFileWriteLock&) = delete;

private:
    TSensorDataFile& file;
    bool owner;
};

// Reads and validates the header of the block at offset. A block whose header runs past the end
// of the file reads as an empty day; one whose records do keeps the complete records it has. Both
// are marked Damaged. knownSize, when given, is the caller's last known file size: it is read
// again only when a block seems to end beyond it.
TBlockHeaderInfo ReadDayBlockHeader(const TSensorDataFile& file, std::int64_t offset, double today,
                                    std::int64_t* knownSize = nullptr);

// Reads the validated count records of the block at offset into buffer, sized (count + 1) * 9
// and zero-filled. False when the records run past the end of the file.
bool ReadDayBlockRecords(const TSensorDataFile& file, std::int64_t offset, std::int32_t count,
                         std::vector<unsigned char>& buffer);

// Reads the block at offset with one read of its header and up to expectedCount records: info as
// ReadDayBlockHeader gives it. True when the block has values and all of them came with it; buffer
// then holds them as ReadDayBlockRecords leaves it. False when the records still need
// ReadDayBlockRecords (more than expected, or none); buffer then holds nothing of use.
bool ReadDayBlock(const TSensorDataFile& file, std::int64_t offset, double today, std::int64_t* knownSize,
                  std::int32_t expectedCount, TBlockHeaderInfo& info, std::vector<unsigned char>& buffer);

// Writes a whole block at offset (the caller holds the writer lock and has made sure no committed
// index row refers to that space). Raises ESensorStoreError, writing nothing, when the block would
// end beyond the 32-bit offset range; a block written at the end of the file that fails half way
// is cut off again.
void WriteDayBlock(TSensorDataFile& file, std::int64_t offset, const TDayBlockHeader& header,
                   const TValueRecord* records, int count);
// Appends a whole block at the end of the data file and returns its offset.
std::int64_t AppendDayBlock(TSensorDataFile& file, const TDayBlockHeader& header,
                            const TValueRecord* records, int count);
// Byte length of a block of count records.
inline std::int64_t DayBlockLength(std::int64_t count)
{
    return DayBlockHeaderSize + ValueRecordSize * count;
}

// Name of the store's data file, "SSD" + the checked, upper-cased sensor number; its day index
// is DayIndexTableName (core/db/WorkspaceTables.h).
QString DataFileName(const QString& sensor);
// The data file's path in the station folder, found case-insensitively when it exists.
QString DataFilePath(const QString& stationFolder, const QString& sensor);

// Puts a table of a station folder into its workspace's session (workspace 0: the workspace
// the folder lies in), unless every table stays in the default session.
void AssignStoreTableSession(TTable& table, const QString& stationFolder, int workspace);

// What a sensor's store holds.
struct TSensorStoreExtent {
    bool IndexExists = false;
    bool DataFileExists = false;
    int Days = 0;         // rows of the day index
    double FirstDay = 0;  // 0 when there are none
    double LastDay = 0;
    std::int64_t DataFileSize = 0;
    bool HoldsData() const { return Days > 0 || DataFileSize > 0; }
};

// Creates a new sensor's empty store in the station folder: the day index table and an empty
// data file. A store that already holds data (an index with rows or a non-empty data file) is
// kept and the result is false; otherwise the result is true (an existing empty store stays as
// it is, so a writer that has it open loses nothing). Of a kept store only a missing index table
// is made (empty; the data file's blocks stay, unreferenced); a missing data file is not made
// beside an index with rows. The check and the creation run under the data file's writer lock,
// so a writer never loses days to a creation, and two creators of one new store both succeed.
// found, when given, receives what the store held before. Errors of the table engine and the
// file system propagate.
bool CreateSensorDataStore(const QString& stationFolder, const QString& sensor, int workspace,
                           TSensorStoreExtent* found = nullptr);

// What the store of sensor in the station folder holds now (nothing is created).
TSensorStoreExtent ReadSensorStoreExtent(const QString& stationFolder, const QString& sensor, int workspace);

// Moves the store's day index and data file into a new dated folder "StoreBackup <yyyyMMdd-HHmmss>"
// of the station folder, so that a new sensor with a used number starts empty without deleting
// anything; returns that folder, or empty when there was no store to move. Runs under the data
// file's writer lock. Raises ESensorStoreError when a file cannot be moved (what was moved is put
// back).
QString MoveSensorStoreAside(const QString& stationFolder, const QString& sensor, int workspace);
