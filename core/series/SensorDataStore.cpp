/*
 * Stores a sensor's measured values as day blocks in one data file per sensor: a fixed header with
 * the day's statistics, then packed records. A day's records pass through ComputeDayBlockHeader
 * and AppendDayBlock, which returns the offset where the block starts; reading goes back from an
 * offset through ReadDayBlock or ReadDayBlockHeader, which repair or reject headers that make no
 * sense. A day index table belongs to each data file, but the block functions do not touch it, so
 * callers must keep the offsets themselves. Writers exclude each other through a lock on the data
 * file, which creating a store and moving it aside also take.
 */
#include "core/series/SensorDataStore.h"

#include "core/base/MessageService.h"
#include "core/base/Real48.h"
#include "core/base/StationNumbers.h"
#include "core/base/TenthGrid.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "platform/Invariant.h"
#include "platform/table/Table.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

// Put and Get copy values in the machine's own byte order, so on a big-endian machine they would
// produce a different file format.
static_assert(std::endian::native == std::endian::little, "the store is read and written as little-endian");

ESensorStoreError::ESensorStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Copies byte by byte because fields lie at odd offsets such as 1 and 7, where writing through a
// cast pointer would be undefined. The width written is that of the argument's type, so changing a
// field's type in TDayBlockHeader or TValueRecord changes the file layout.
template <class T>
void Put(unsigned char* out, int offset, T value)
{
    std::memcpy(out + offset, &value, sizeof(T));
}

// The counterpart of Put; the caller names the type, which must have the width of the field that
// was written at this offset.
template <class T>
T Get(const unsigned char* in, int offset)
{
    T value;
    std::memcpy(&value, in + offset, sizeof(T));
    return value;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An empty folder gives the bare name rather than a path at the root, and a trailing slash is not
// doubled.
QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

// The offsets are the file format: they must match DecodeDayBlockHeader exactly, and moving one
// makes existing files unreadable. Nothing is checked here; a header is written as it is given.
void EncodeDayBlockHeader(const TDayBlockHeader& h, unsigned char out[DayBlockHeaderSize])
{
    std::memset(out, 0, DayBlockHeaderSize);
    out[0] = h.Marker;
    Put(out, 1, h.Length);
    Put(out, 5, h.Flags);
    Put(out, 7, h.BaseDate);
    Put(out, 15, h.Interval);
    out[19] = h.Reserved;
    Put(out, 20, h.Count);
    Put(out, 24, h.ValidCount);
    Put(out, 28, h.Mean);
    Put(out, 32, h.WeightedMean);
    // The sum takes six bytes, 36 to 41, which is why Min follows at 42. ComputeDayBlockHeader has
    // already rounded it to this format while adding.
    EncodeReal48(h.Sum, out + 36);
    Put(out, 42, h.Min);
    Put(out, 46, h.MinTime);
    Put(out, 50, h.Max);
    Put(out, 54, h.MaxTime);
    Put(out, 58, h.MomMin);
    Put(out, 62, h.MomMinTime);
    Put(out, 66, h.MomMax);
    Put(out, 70, h.MomMaxTime);
}

// Takes the bytes at face value. Callers reading from a file pass the result through
// ValidateDayBlockHeader before they rely on its count or date.
TDayBlockHeader DecodeDayBlockHeader(const unsigned char in[DayBlockHeaderSize])
{
    TDayBlockHeader h;
    h.Marker = in[0];
    h.Length = Get<std::int32_t>(in, 1);
    h.Flags = Get<std::uint16_t>(in, 5);
    h.BaseDate = Get<double>(in, 7);
    h.Interval = Get<std::int32_t>(in, 15);
    h.Reserved = in[19];
    h.Count = Get<std::int32_t>(in, 20);
    h.ValidCount = Get<std::int32_t>(in, 24);
    h.Mean = Get<float>(in, 28);
    h.WeightedMean = Get<float>(in, 32);
    h.Sum = DecodeReal48(in + 36);
    h.Min = Get<float>(in, 42);
    h.MinTime = Get<std::int32_t>(in, 46);
    h.Max = Get<float>(in, 50);
    h.MaxTime = Get<std::int32_t>(in, 54);
    h.MomMin = Get<float>(in, 58);
    h.MomMinTime = Get<std::int32_t>(in, 62);
    h.MomMax = Get<float>(in, 66);
    h.MomMaxTime = Get<std::int32_t>(in, 70);
    return h;
}

namespace {

// Inline in the loop that encodes a day's records.
inline void EncodeRecord(const TValueRecord& r, unsigned char* out)
{
    Put(out, 0, r.Flags);
    Put(out, 2, r.Value);
    // Only the low 24 bits of the time are stored, lowest byte first, so times from 0 to 16777215
    // survive a round trip. Time 70000 becomes the bytes 112, 17 and 1 (112 + 17 * 256 + 65536).
    const auto time = static_cast<std::uint32_t>(r.Time);
    out[6] = static_cast<unsigned char>(time);
    out[7] = static_cast<unsigned char>(time >> 8);
    out[8] = static_cast<unsigned char>(time >> 16);
}

} // namespace

void EncodeValueRecord(const TValueRecord& r, unsigned char out[ValueRecordSize])
{
    EncodeRecord(r, out);
}

TValueRecord DecodeValueRecord(const unsigned char in[ValueRecordSize])
{
    TValueRecord r;
    r.Flags = Get<std::uint16_t>(in, 0);
    r.Value = Get<float>(in, 2);
    // The three bytes are joined without sign extension, so a decoded time is never negative.
    r.Time = std::int32_t(in[6]) | (std::int32_t(in[7]) << 8) | (std::int32_t(in[8]) << 16);
    return r;
}

// Splits the stamp into its whole day and its time index, and leaves the final choice of day and
// time to the overload that takes the two as integers.
void StorageDayAndTime(double stamp, double& day, std::int32_t& time)
{
    StorageDayAndTime(int(std::trunc(stamp)), std::int32_t(TenthIndexInline(stamp)), day, time);
}

// Makes one pass over the records, which must be in ascending time order for the weighted mean to
// be right. An interval of 0 means an aperiodic day. Without previous extremes the momentary ones
// are marked invalid.
TDayBlockHeader ComputeDayBlockHeader(double day, std::int32_t interval, const TValueRecord* records,
                                      int count, bool computed, const TMomentaryExtremes* previous)
{
    TDayBlockHeader h;
    h.BaseDate = std::trunc(day);
    h.Interval = interval;
    h.Count = count;
    // ValidateDayBlockHeader works the count out again from this length and compares it with
    // Count, so the two must always be set together.
    h.Length = DayBlockHeaderSize + ValueRecordSize * count;

    bool edited = false;
    bool errorValues = false;
    bool anyValid = false;
    bool previousValid = false;
    std::int32_t previousTime = 0;
    long double sum = 0;
    long double weightedSum = 0;
    std::int64_t weight = 0;
    for (int i = 0; i < count; ++i) {
        const TValueRecord& r = records[i];
        if (r.Flags & (vfChanged | vfEditMark))
            edited = true;
        if (r.Flags & vfNoValue)
            errorValues = true;
        // An excluded record still counts in Count, but not in ValidCount, the sum or the
        // extremes. It also breaks the chain of time weights: the next valid record starts a new
        // span instead of bridging the gap.
        if (r.Flags & vfNotForStatistics) {
            previousValid = false;
            continue;
        }
        ++h.ValidCount;
        // Rounding after each addition, not once at the end, makes the sum depend on the order of
        // the records; changing this can alter the last digits of stored sums and means.
        sum = RoundToReal48(sum + static_cast<long double>(r.Value));
        // The first valid record sets both extremes, so no start value is needed. Later
        // comparisons are strict: when a value occurs twice, the time of its first occurrence is
        // kept.
        if (!anyValid) {
            anyValid = true;
            h.Min = h.Max = r.Value;
            h.MinTime = h.MaxTime = r.Time;
        } else if (r.Value > h.Max) {
            h.Max = r.Value;
            h.MaxTime = r.Time;
        } else if (r.Value < h.Min) {
            h.Min = r.Value;
            h.MinTime = r.Time;
        }
        // Each value is weighted with the time since the valid record before it, so the first has
        // no weight. Values 10, 20 and 40 at times 0, 100 and 400 give (20 * 100 + 40 * 300) / 400
        // = 35, while the plain mean is 23.33.
        if (previousValid && interval == 0) { // only aperiodic blocks keep the time-weighted mean
            const std::int64_t w = std::int64_t(r.Time) - previousTime;
            weightedSum = RoundToReal48(weightedSum + static_cast<long double>(r.Value) * w);
            weight += w;
        }
        previousValid = true;
        previousTime = r.Time;
    }
    h.Sum = static_cast<double>(sum);
    h.Mean = h.ValidCount > 0 ? static_cast<float>(sum / h.ValidCount) : 0.0f;
    // A single valid record has no time span to weigh, so it takes the plain mean, as periodic
    // days do.
    if (interval == 0 && h.ValidCount != 1)
        h.WeightedMean = weight != 0 ? static_cast<float>(weightedSum / weight) : 0.0f;
    else
        h.WeightedMean = h.Mean;

    bool momentaryValid = false;
    // The earlier momentary extremes are copied even when they fail the check; only the flag
    // tells. They count as valid only if they enclose the extremes of the records: 2 to 8 is
    // marked invalid once a record holds 1.
    if (previous) {
        h.MomMin = previous->Min;
        h.MomMinTime = previous->MinTime;
        h.MomMax = previous->Max;
        h.MomMaxTime = previous->MaxTime;
        momentaryValid = previous->Valid && h.MomMin != 1e10f && h.MomMax != -1e10f &&
                         !(anyValid && (h.MomMin > h.Min || h.MomMax < h.Max)) && !(h.MomMin > h.MomMax);
    }

    if (interval == 0)
        h.Flags |= bfAperiodic;
    if (edited)
        h.Flags |= bfEdited;
    if (errorValues)
        h.Flags |= bfErrorValues | bfIncomplete;
    if (h.Count != h.ValidCount)
        h.Flags |= bfIncomplete;
    if (!momentaryValid)
        h.Flags |= bfMomentaryInvalid;
    if (computed)
        h.Flags |= bfComputed;
    return h;
}

// Judges the header by itself, without the file: the count against the length, then the date
// against today. Whether the file really holds that many records is checked by CutBlockAtFileEnd.
TBlockHeaderInfo ValidateDayBlockHeader(const TDayBlockHeader& stored, double today)
{
    TBlockHeaderInfo info;
    info.Header = stored;
    std::int32_t count = stored.Count;
    // The subtraction is done in 64 bits because a damaged length near the lowest 32-bit value
    // would overflow. The division drops an incomplete record at the end.
    const auto lengthCount = static_cast<std::int32_t>((std::int64_t(stored.Length) - DayBlockHeaderSize) / ValueRecordSize);
    // When count and length disagree, the length is believed only if the count is impossibly
    // large. A count above MaxBlockCount with a length for 24 records gives 24; a count of 20 with
    // a length for 25 gives 1.
    if (count != lengthCount)
        count = (count > MaxBlockCount && count > lengthCount) ? lengthCount : 1;
    const double base = stored.BaseDate;
    // NaN needs its own test, since it would pass both date comparisons. The count tested here is
    // the repaired one, so a length that is itself too large is still rejected.
    const bool rejected = count > MaxBlockCount || std::isnan(base) || base < 100.0 || base > today + 36000.0;
    if (rejected) {
        info.Header.BaseDate = 0;
        info.Header.Count = 0;
        info.Header.ValidCount = 0;
        info.LengthCount = 0;
        info.Rejected = true;
        return info;
    }
    info.Header.Count = count;
    // Keeps the count the length stands for, even where Header.Count was set to 1, so a caller can
    // see that the two disagreed.
    info.LengthCount = lengthCount;
    info.Rejected = false;
    return info;
}

// ---- Data file

TSensorDataFile::TSensorDataFile(const QString& filePath, TMode mode) : path(filePath)
{
    // Close-on-exec keeps a started program from inheriting the descriptor, and with it the writer
    // lock. Creating does not empty a file that already exists.
    int flags = (mode == TMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (mode == TMode::CreateReadWrite)
        flags |= O_CREAT;
    fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0)
        throw ESensorStoreError(QStringLiteral("Cannot open the data file %1: %2").arg(path, SystemErrorText(errno)));
}

TSensorDataFile::~TSensorDataFile()
{
    if (fd >= 0)
        ::close(fd); // closing releases the writer lock
}

// Asks the system each time, so growth caused by another process is seen.
std::int64_t TSensorDataFile::Size() const
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw ESensorStoreError(QStringLiteral("Cannot read the size of %1: %2").arg(path, SystemErrorText(errno)));
    return st.st_size;
}

std::int64_t TSensorDataFile::ReadAt(std::int64_t offset, void* buffer, std::int64_t length) const
{
    return ReadAt(offset, buffer, length, nullptr, 0);
}

// Fills two buffers from one stretch of the file, so a header and its records can come in with a
// single call. Returns the bytes read, which are fewer than asked for only where the file ends; a
// negative offset reads nothing, and other failures throw.
std::int64_t TSensorDataFile::ReadAt(std::int64_t offset, void* head, std::int64_t headLength, void* tail,
                                     std::int64_t tailLength) const
{
    headLength = std::max<std::int64_t>(headLength, 0);
    tailLength = std::max<std::int64_t>(tailLength, 0);
    const std::int64_t length = headLength + tailLength;
    if (offset < 0 || length <= 0)
        return 0;
    std::int64_t done = 0;
    while (done < length) {
        // What is still to be filled: the rest of the head and the whole tail, or the rest of the tail.
        iovec parts[2];
        int count = 0;
        // After a short read the parts are worked out again from done. With a head of 10 and a
        // tail of 20, a first read of 14 bytes leaves 16 to be read, starting at byte 4 of the
        // tail.
        if (done < headLength) {
            parts[count++] = {static_cast<char*>(head) + done, size_t(headLength - done)};
            if (tailLength > 0)
                parts[count++] = {tail, size_t(tailLength)};
        } else {
            parts[count++] = {static_cast<char*>(tail) + (done - headLength), size_t(length - done)};
        }
        const ssize_t n = ::preadv(fd, parts, count, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESensorStoreError(QStringLiteral("Cannot read %1: %2").arg(path, SystemErrorText(errno)));
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Goes on after partial writes until everything is handed to the system. A failure may leave the
// first part written, which WriteDayBlock has to deal with.
void TSensorDataFile::WriteAt(std::int64_t offset, const void* buffer, std::int64_t length)
{
    const auto* bytes = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ESensorStoreError(QStringLiteral("Cannot write %1: %2").arg(path, SystemErrorText(errno)));
        }
        done += n;
    }
}

void TSensorDataFile::Truncate(std::int64_t size)
{
    while (::ftruncate(fd, off_t(size)) != 0) {
        if (errno != EINTR)
            throw ESensorStoreError(QStringLiteral("Cannot cut %1 to %2 bytes: %3").arg(path).arg(size).arg(SystemErrorText(errno)));
    }
}

// Writing a block does not flush it; a caller that needs the data on the disk before its next step
// has to call this.
void TSensorDataFile::Flush()
{
    if (::fdatasync(fd) != 0)
        throw ESensorStoreError(QStringLiteral("Cannot flush %1: %2").arg(path, SystemErrorText(errno)));
}

// Waits until any other holder lets go. The lock belongs to this opening of the file, so a second
// TSensorDataFile on the same path is kept out even within one process, and a thread locking both
// would wait for itself. Reads take no lock and are not held back.
void TSensorDataFile::Lock()
{
    if (locked)
        return;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw ESensorStoreError(QStringLiteral("Cannot lock %1: %2").arg(path, SystemErrorText(errno)));
    }
    locked = true;
}

void TSensorDataFile::Unlock()
{
    if (!locked)
        return;
    ::flock(fd, LOCK_UN);
    locked = false;
}

// The owner flag is set before Lock is called, so it tells whether this object took the lock.
// Nested locks on one file object therefore leave it locked until the outermost one ends, as when
// AppendDayBlock calls WriteDayBlock.
TDataFileWriteLock::TDataFileWriteLock(TSensorDataFile& dataFile) : file(dataFile), owner(!dataFile.Locked())
{
    file.Lock();
}

TDataFileWriteLock::~TDataFileWriteLock()
{
    if (owner)
        file.Unlock();
}

namespace {

// The header of a block whose header bytes could not be read: an empty, damaged day.
TBlockHeaderInfo UnreadableBlockHeader(double today)
{
    TBlockHeaderInfo empty = ValidateDayBlockHeader(TDayBlockHeader{}, today);
    empty.Damaged = true;
    return empty;
}

// Checks the validated header of the block at offset against the file's size (see
// ReadDayBlockHeader).
void CutBlockAtFileEnd(const TSensorDataFile& file, std::int64_t offset, TBlockHeaderInfo& info,
                       std::int64_t* knownSize)
{
    if (!info.Rejected && info.Header.Count > 0) {
        const std::int64_t end = offset + DayBlockLength(info.Header.Count);
        std::int64_t size = knownSize ? *knownSize : file.Size();
        // The caller's remembered size saves a system call per block; it is refreshed only when a
        // block seems to end beyond it, because the file may have grown since. Starting it at 0
        // works.
        if (end > size && knownSize)
            size = *knownSize = file.Size();
        // With a 74-byte header and 9-byte records, a block at offset 1000 in a file of 1100 bytes
        // has 26 bytes of records, so 2 are kept. The difference is not negative, since the header
        // itself was read.
        if (end > size) {
            // A write cut off: the records that made it to the disk are read, the rest are not.
            const auto complete = static_cast<std::int32_t>((size - offset - DayBlockHeaderSize) / ValueRecordSize);
            info.Header.Count = complete;
            info.Header.ValidCount = std::min(info.Header.ValidCount, complete);
            info.Damaged = true;
        }
    }
}

} // namespace

TBlockHeaderInfo ReadDayBlockHeader(const TSensorDataFile& file, std::int64_t offset, double today,
                                    std::int64_t* knownSize)
{
    unsigned char bytes[DayBlockHeaderSize];
    if (offset < 0 || file.ReadAt(offset, bytes, DayBlockHeaderSize) != DayBlockHeaderSize)
        return UnreadableBlockHeader(today);
    TBlockHeaderInfo info = ValidateDayBlockHeader(DecodeDayBlockHeader(bytes), today);
    CutBlockAtFileEnd(file, offset, info, knownSize);
    return info;
}

// Reads the header and a guessed number of records at once. True means the buffer holds all
// records of the day. False means only info can be used: an empty, rejected or damaged day, or one
// longer than expected, whose records ReadDayBlockRecords then fetches if the count is above 0.
bool ReadDayBlock(const TSensorDataFile& file, std::int64_t offset, double today, std::int64_t* knownSize,
                  std::int32_t expectedCount, TBlockHeaderInfo& info, std::vector<unsigned char>& buffer)
{
    unsigned char bytes[DayBlockHeaderSize];
    const std::int64_t wanted = std::int64_t(ValueRecordSize) * std::clamp<std::int32_t>(expectedCount, 0, MaxBlockCount);
    // One record more than wanted is reserved, so that the zeroed record after the last one has
    // its place.
    buffer.resize(size_t(wanted + ValueRecordSize));
    const std::int64_t got = offset < 0 ? 0 : file.ReadAt(offset, bytes, DayBlockHeaderSize, buffer.data(), wanted);
    if (got < DayBlockHeaderSize) {
        info = UnreadableBlockHeader(today);
        return false;
    }
    info = ValidateDayBlockHeader(DecodeDayBlockHeader(bytes), today);
    const std::int32_t count = info.Header.Count;
    // A guess that is too high also reads bytes of whatever follows the block. With 24 expected
    // and 20 present, the buffer is cut to 21 records and the last of them is zeroed.
    if (!info.Rejected && count > 0 && count <= expectedCount && got >= DayBlockLength(count)) {
        // The whole block was read, so the file holds it: nothing of it is cut off.
        buffer.resize(size_t(count + 1) * ValueRecordSize);
        std::memset(buffer.data() + size_t(count) * ValueRecordSize, 0, ValueRecordSize);
        return true;
    }
    CutBlockAtFileEnd(file, offset, info, knownSize);
    return false;
}

// The count must come from a checked header. On a short read the result is false and the part not
// read stays zero; as in ReadDayBlock, one zero record follows the last.
bool ReadDayBlockRecords(const TSensorDataFile& file, std::int64_t offset, std::int32_t count,
                         std::vector<unsigned char>& buffer)
{
    const std::int64_t length = std::int64_t(ValueRecordSize) * count;
    buffer.assign(size_t(length + ValueRecordSize), 0);
    return file.ReadAt(offset + DayBlockHeaderSize, buffer.data(), length) == length;
}

// The header must have been computed from these same records: its count and length are not
// compared with count here, and a reader would shorten or reject a block whose header disagrees.
void WriteDayBlock(TSensorDataFile& file, std::int64_t offset, const TDayBlockHeader& header,
                   const TValueRecord* records, int count)
{
    TDataFileWriteLock lock(file);
    // A longer block would not fit the length a reader accepts, and would be taken as damaged.
    CheckInvariant<ESensorStoreError>(count >= 0 && count <= MaxBlockCount,
                                      "a day block holds at most MaxBlockCount records");
    const std::int64_t length = DayBlockLength(count);
    if (offset + length > MaxDataFileSize)
        throw ESensorStoreError(
            QStringLiteral("The data file %1 has reached the largest size its 32-bit offsets allow; "
                           "the day %2 was not written.")
                .arg(file.Path(), FormatYYYYMMDD(header.BaseDate)));
    // Header and records are put together in memory first, so they go to the file in one write.
    std::vector<unsigned char> block(static_cast<size_t>(length));
    EncodeDayBlockHeader(header, block.data());
    unsigned char* out = block.data() + DayBlockHeaderSize;
    for (int i = 0; i < count; ++i, out += ValueRecordSize)
        EncodeRecord(records[i], out);
    // This has to be found out before writing, since a partial write already makes the file
    // longer.
    const bool atEnd = offset >= file.Size();
    try {
        file.WriteAt(offset, block.data(), length);
    } catch (...) {
        // A partly written block at the end (a full disk) is cut off again, so the next block
        // starts clean; one in free space between blocks harms nothing.
        if (atEnd) {
            // The result is ignored so that the caller gets the original write error;
            // TSensorDataFile::Truncate could throw and replace it.
            [[maybe_unused]] const int ignored = ::truncate(QFile::encodeName(file.Path()).constData(), offset);
        }
        throw;
    }
}

std::int64_t AppendDayBlock(TSensorDataFile& file, const TDayBlockHeader& header, const TValueRecord* records,
                            int count)
{
    // The lock comes before the size is read; otherwise two writers could get the same end offset
    // and overwrite each other's day.
    TDataFileWriteLock lock(file);
    const std::int64_t offset = file.Size();
    WriteDayBlock(file, offset, header, records, count);
    return offset;
}

// ---- Names and creation

QString DataFileName(const QString& sensor)
{
    return QStringLiteral("SSD") + CheckedSensorNumber(sensor);
}

// A file whose name differs only in case is used as it is, so a case-sensitive file system does
// not end up with a second data file for the sensor. If there is none, this is the path to create.
QString DataFilePath(const QString& stationFolder, const QString& sensor)
{
    const QString name = DataFileName(sensor);
    const QString found = FindFileCaseInsensitive(stationFolder, name);
    return found.isEmpty() ? JoinPath(stationFolder, name) : found;
}

void AssignStoreTableSession(TTable& table, const QString& stationFolder, int workspace)
{
    if (UseDefaultSessionOnly)
        return;
    // Workspace 0 means it is looked up from the station folder. If no positive number results,
    // the table keeps the session it has.
    const int sessionWorkspace = workspace != 0 ? workspace : GetWorkspaceOfStationDir(stationFolder);
    if (sessionWorkspace > 0)
        AssignTableSession(table, WorkspaceSessionKind, sessionWorkspace);
}

namespace {

const QString IndexDateField = QStringLiteral("SSV_DATE");

// The store's index table object, in its session, not opened.
void AddressIndexTable(TTable& table, const QString& stationFolder, const QString& number, int workspace)
{
    AssignStoreTableSession(table, stationFolder, workspace);
    table.DatabaseName = stationFolder;
    table.TableName = DayIndexTableName(number);
}

// Expects the table addressed but closed, and closes it again. Without rows the first and last day
// keep their initial values.
TSensorStoreExtent ReadExtent(TTable& table, const QString& dataPath)
{
    TSensorStoreExtent extent;
    extent.IndexExists = table.Exists();
    if (extent.IndexExists) {
        table.ReadOnly = true;
        table.Open();
        extent.Days = table.RecordCount();
        if (extent.Days > 0) {
            // Taking the first and last row as the range of days relies on the table being ordered
            // by date.
            table.First();
            extent.FirstDay = table.FieldByName(IndexDateField).AsDateTime();
            table.Last();
            extent.LastDay = table.FieldByName(IndexDateField).AsDateTime();
        }
        table.Close();
        // CreateSensorDataStore goes on to use the same table object for creating the index, so
        // the read-only setting must not remain.
        table.ReadOnly = false;
    }
    const QFileInfo dataInfo(dataPath);
    extent.DataFileExists = dataInfo.exists();
    extent.DataFileSize = extent.DataFileExists ? dataInfo.size() : 0;
    return extent;
}

} // namespace

// Creates nothing and takes no lock, so a writer may have changed the store by the time the caller
// uses the answer.
TSensorStoreExtent ReadSensorStoreExtent(const QString& stationFolder, const QString& sensor, int workspace)
{
    const QString number = CheckedSensorNumber(sensor);
    TTable table;
    AddressIndexTable(table, stationFolder, number, workspace);
    return ReadExtent(table, DataFilePath(stationFolder, number));
}

// True means the store is there and empty, whether it was just made or already existed; false
// means it holds data or was left alone because its data file is lost. The state reported in found
// is the one before the index table is created.
bool CreateSensorDataStore(const QString& stationFolder, const QString& sensor, int workspace,
                           TSensorStoreExtent* found)
{
    const QString number = CheckedSensorNumber(sensor);
    TTable table;
    AddressIndexTable(table, stationFolder, number, workspace);
    const QString dataPath = DataFilePath(stationFolder, number);

    // Before anything is made: a creator that is making the index this moment may leave it
    // unreadable for an instant; the check under the lock below decides then.
    TSensorStoreExtent extent;
    try {
        extent = ReadExtent(table, dataPath);
    } catch (const EDatabaseError&) {
        extent.DataFileExists = QFileInfo::exists(dataPath);
    }
    // An index whose rows point into a lost data file gets no new empty data file: blocks written
    // into it would land at the offsets the old rows name, and those days would show other days'
    // values. Such a store is left as it is, so opening it keeps reporting the missing file.
    if (extent.Days > 0 && !extent.DataFileExists) {
        if (found)
            *found = extent;
        LogProgramLine(QStringLiteral("The day index of sensor %1 in %2 holds days but its data file %3 is "
                                      "missing; the store was left as it is.")
                           .arg(number, stationFolder, dataPath));
        return false;
    }
    // The writer lock lives on the data file, so the file is made (empty) first; a writer holds
    // the same lock while it adds days, so it either finishes before the check below or waits for
    // the creation. Existing files are never replaced: a writer that has them open keeps them.
    TSensorDataFile dataFile(dataPath, TSensorDataFile::TMode::CreateReadWrite);
    TDataFileWriteLock lock(dataFile);
    // Read again because another creator or writer may have finished while this one waited for the
    // lock. The data file exists by now in any case, as opening it created it.
    extent = ReadExtent(table, dataPath);
    if (found)
        *found = extent;
    if (!extent.IndexExists) {
        DefineDayIndexTable(table);
        table.CreateTable();
    }
    if (extent.HoldsData())
        LogProgramLine(QStringLiteral("The series store of sensor %1 in %2 already holds data; it was kept.")
                           .arg(number, stationFolder));
    return !extent.HoldsData();
}

// Moves the index table, its journal and the data file into a new backup folder inside the station
// folder and returns that folder's path, or an empty string if there was nothing to move. It does
// not create a new store.
QString MoveSensorStoreAside(const QString& stationFolder, const QString& sensor, int workspace)
{
    const QString number = CheckedSensorNumber(sensor);
    TTable table;
    AddressIndexTable(table, stationFolder, number, workspace);
    QStringList files;
    // The journal goes along so that it is not left beside an index table made later under the
    // same name.
    for (const QString& path : {table.FilePath(), table.FilePath() + QStringLiteral("-journal"),
                                DataFilePath(stationFolder, number)})
        if (QFileInfo::exists(path))
            files << path;
    if (files.isEmpty())
        return QString();

    // The lock is declared after the file so that it is destroyed first; its destructor still
    // needs the file object. Both live to the end of the function, so writers using the lock wait
    // until the move is done or undone.
    std::unique_ptr<TSensorDataFile> dataFile;
    std::unique_ptr<TDataFileWriteLock> lock;
    if (QFileInfo::exists(DataFilePath(stationFolder, number))) {
        dataFile = std::make_unique<TSensorDataFile>(DataFilePath(stationFolder, number),
                                                     TSensorDataFile::TMode::ReadWrite);
        lock = std::make_unique<TDataFileWriteLock>(*dataFile);
    }

    const QDir station(stationFolder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("StoreBackup ") + stamp;
    // The stamp is only exact to the second, so a second move within that second gets the suffix
    // (2), the next one (3).
    for (int n = 2; station.exists(name); ++n)
        name = QStringLiteral("StoreBackup %1 (%2)").arg(stamp).arg(n);
    if (!station.mkdir(name))
        throw ESensorStoreError(QStringLiteral("Cannot create the folder %1 in %2").arg(name, stationFolder));
    const QString backup = station.filePath(name);

    QStringList moved;
    for (const QString& path : files) {
        const QString target = JoinPath(backup, QFileInfo(path).fileName());
        if (!QFile::rename(path, target)) {
            // A store must not be split between two folders, so the files already moved are put
            // back before the error is raised. The folder is removed only if it is empty, so a
            // file that could not be put back is not lost.
            for (const QString& done : moved)
                QFile::rename(JoinPath(backup, QFileInfo(done).fileName()), done);
            QDir().rmdir(backup);
            throw ESensorStoreError(QStringLiteral("Cannot move %1 to %2").arg(path, backup));
        }
        moved << path;
    }
    LogProgramLine(QStringLiteral("The series store of sensor %1 in %2 was moved to %3.")
                       .arg(number, stationFolder, backup));
    return backup;
}
