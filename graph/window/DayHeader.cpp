/*
 * Edits, deletes and lists the stored days of a sensor, whose headers lie in a data file and are
 * found through a day index table. A header edit runs in steps: read the raw bytes, build the
 * changed header from them, then write it back with those same bytes as proof that nothing has
 * changed since. Deleting removes index rows in one transaction while the data file is locked. The
 * dump only reads, and sets the date in the index beside the date in the header.
 */
#include "graph/window/DayHeader.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/BlockSpace.h"
#include "core/series/StoreChanges.h"
#include "platform/table/Table.h"

#include <cmath>
#include <utility>

// Works on its own copy of the header. Each flag edit touches one bit and leaves the others as
// stored.
TDayBlockHeader EditedDayHeader(TDayBlockHeader stored, const TDayHeaderEdit& edit)
{
    stored.Flags = std::uint16_t(edit.MomentaryValid ? stored.Flags & ~bfMomentaryInvalid
                                                     : stored.Flags | bfMomentaryInvalid);
    stored.Flags = std::uint16_t(edit.Computed ? stored.Flags | bfComputed : stored.Flags & ~bfComputed);
    if (edit.MomentaryChanged) {
        float low = float(edit.MomMin), high = float(edit.MomMax);
        std::int32_t lowTime = edit.MomMinTime, highTime = edit.MomMaxTime;
        // Limits entered the wrong way round are swapped together with their times, so each value
        // keeps its moment: minimum 9 at time A and maximum 4 at time B become minimum 4 at B and
        // maximum 9 at A.
        if (low > high) {
            std::swap(low, high);
            std::swap(lowTime, highTime);
        }
        stored.MomMin = low;
        stored.MomMinTime = lowTime;
        stored.MomMax = high;
        stored.MomMaxTime = highTime;
    }
    return stored;
}

// Turns a fraction of a day into tenths of a second: 0.5 gives 43200 seconds and so 432000.
// Midnight, and a time that rounds up to it, is stored as the end of the day, so the result is not
// 0 for either.
std::int32_t HeaderTimeOfDay(double timeOfDay)
{
    const std::int32_t seconds = std::int32_t(std::lround(timeOfDay * 86400.0)) % 86400;
    return seconds == 0 ? TenthsPerDay : seconds * 10;
}

bool ReadDayHeaderBytes(const QString& dataFile, std::int64_t offset, TDayHeaderBytes& bytes)
{
    try {
        const TSensorDataFile file(dataFile, TSensorDataFile::TMode::Read);
        // A short read counts as failure, and bytes may then be partly filled.
        return file.ReadAt(offset, bytes.data(), DayBlockHeaderSize) == DayBlockHeaderSize;
    } catch (const ESensorStoreError&) {
        return false;
    }
}

// Returns an empty text on success, otherwise the message to show. The caller passes in expected
// the bytes it read before the edit.
QString WriteDayHeader(const QString& dataFile, std::int64_t offset, double day, const TDayHeaderBytes& expected,
                       const TDayBlockHeader& header)
{
    try {
        TSensorDataFile file(dataFile, TSensorDataFile::TMode::ReadWrite);
        // Taken before the header is read again, so that no other holder of the lock can write
        // between comparison and write. Declared after the file, it is released before the file
        // closes.
        const TDataFileWriteLock lock(file);
        TDayHeaderBytes now{};
        // Refuses with text 9013 if the header has changed since it was read, or if the stored or
        // the new header belongs to another day.
        if (file.ReadAt(offset, now.data(), DayBlockHeaderSize) != DayBlockHeaderSize || now != expected
            || DecodeDayBlockHeader(now.data()).BaseDate != day || header.BaseDate != day)
            return LangText(9013);
        TDayHeaderBytes out{};
        EncodeDayBlockHeader(header, out.data());
        file.WriteAt(offset, out.data(), DayBlockHeaderSize);
        file.Flush();
    } catch (const ESensorStoreError& error) {
        return error.Message();
    }
    return {};
}

namespace {

const QString IndexDate = QStringLiteral("SSV_DATE");

// The store's day index in its session, opened (retried while a writer commits).
void OpenDayIndex(TTable& index, const QString& stationFolder, const QString& sensor, int workspace, bool readOnly)
{
    AssignStoreTableSession(index, stationFolder, workspace);
    index.DatabaseName = stationFolder;
    index.TableName = DayIndexTableName(sensor);
    index.ReadOnly = readOnly;
    if (!OpenTableEx(index, false))
        index.Open();
}

QString BaseDateText(double base)
{
    // Damaged headers can hold any number here, even NaN, so the value is checked before it is
    // formatted as a date; otherwise the raw number is shown.
    const bool isDate = std::isfinite(base) && base >= -693593.0 && base < 2958466.0; // years 1 to 9999
    return isDate ? DisplayDateText(base) : QStringLiteral("NoDate ") + QString::number(base);
}

} // namespace

// Removes the days from firstDay to lastDay, both included, and returns how many there were.
// Errors from the file or the table pass to the caller.
int DeleteStoredDays(const QString& stationFolder, const QString& sensor, int workspace, double firstDay,
                     double lastDay)
{
    TSensorDataFile file(DataFilePath(stationFolder, sensor), TSensorDataFile::TMode::ReadWrite);
    const TDataFileWriteLock lock(file);
    TTable index;
    OpenDayIndex(index, stationFolder, sensor, workspace, false);
    int deleted = 0;
    index.StartTransaction();
    try {
        // Starts at the first stored day not before firstDay, so the day itself need not exist.
        index.FindNearest({QVariant(std::floor(firstDay))});
        while (!index.Eof() && index.FieldByName(IndexDate).AsDateTime() <= std::floor(lastDay)) {
            // Deleting moves the cursor on to the next row; a further step here would skip every
            // second day.
            index.Delete();
            ++deleted;
        }
        index.Commit();
    } catch (...) {
        // Puts back the rows already deleted, so a failure part way leaves the index as it was.
        index.Rollback();
        throw;
    }
    // Runs only after the commit and still under the file lock. With no day deleted the file is
    // left alone and nobody is notified.
    if (deleted > 0) {
        GiveBackFreeTail(index, file);
        NotifyStoreChanged(file.Path());
    }
    return deleted;
}

QStringList DayHeaderDump(const QString& stationFolder, const QString& sensor, int workspace)
{
    TTable index;
    OpenDayIndex(index, stationFolder, sensor, workspace, true);
    const TSensorDataFile file(DataFilePath(stationFolder, sensor), TSensorDataFile::TMode::Read);
    QStringList lines;
    // Walks from the last row back to the first, so the dump begins at the end of the index.
    for (index.Last(); !index.Bof(); index.Prior()) {
        const double rowDay = index.FieldByName(IndexDate).AsDateTime();
        // Zeroed for every row, so a short read cannot show bytes of the row handled before.
        TDayHeaderBytes bytes{};
        file.ReadAt(index.FieldByName(QStringLiteral("SSV_PTR")).AsInteger(), bytes.data(), DayBlockHeaderSize);
        const TDayBlockHeader stored = DecodeDayBlockHeader(bytes.data());
        // The counts as a reader takes them, whatever the base date says.
        TDayBlockHeader counted = stored;
        counted.BaseDate = rowDay;
        const TBlockHeaderInfo info = ValidateDayBlockHeader(counted, rowDay);
        // For a rejected header the count is shown as stored, so the dump still tells what the
        // file holds.
        const std::int32_t count = info.Rejected ? stored.Count : info.Header.Count;
        // The indent makes rows stand out whose header date differs from the index or whose count
        // is above 86400.
        const QString prefix = stored.BaseDate != rowDay || count > 86400 ? QStringLiteral("     ") : QString();
        lines << prefix + QStringLiteral("SSVDate: ") + DisplayDateText(rowDay)
              << prefix + QStringLiteral("SSDDate: ") + BaseDateText(stored.BaseDate)
              << prefix + QStringLiteral("TotalCount: ") + QString::number(count)
              << prefix + QStringLiteral("StatCount: ") + QString::number(stored.ValidCount)
              << QStringLiteral("------------------");
    }
    return lines;
}
