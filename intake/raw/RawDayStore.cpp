/*
 * Keeps a sensor's day blocks in a data file that grows at its end, and the position of a date's
 * current block in an index table. WriteDay gathers days into one table transaction and calls
 * Commit when the batch is large or old enough. The constructor opens both files and takes the
 * write lock; Close commits and releases them. Without a final Close or Commit the destructor
 * drops the last batch.
 */
#include "intake/raw/RawDayStore.h"

#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/StoreChanges.h"
#include "platform/table/Table.h"

#include <QFile>

namespace {

// Blocks are flushed and their index rows committed at least this often.
constexpr int DaysPerCommit = 256;
// The time is checked in WriteDay alone, so an idle batch stays open until Commit or Close.
constexpr qint64 MillisecondsPerCommit = 2000;

} // namespace

TRawDayStore::TRawDayStore(const QString& folder, const QString& number, int workspace)
    : stationFolder(folder), sensor(number)
{
    if (!StoredFileExists(folder, DayIndexTableName(number) + QStringLiteral(".DB")))
        CreateSensorDataStore(folder, number, workspace);
    index = std::make_unique<TTable>();
    AssignStoreTableSession(*index, folder, workspace);
    index->DatabaseName = folder;
    index->TableName = DayIndexTableName(number);
    if (!OpenTableEx(*index, false))
        index->Open();
    dataFile =
        std::make_unique<TSensorDataFile>(DataFilePath(folder, number), TSensorDataFile::TMode::ReadWrite);
    // The lock is built on *dataFile and so must end before it; the member order in the class and
    // the resets in Close both keep to this.
    writeLock = std::make_unique<TDataFileWriteLock>(*dataFile);
    sinceCommit.start();
}

TRawDayStore::~TRawDayStore()
{
    Rollback();
}

// Unreadable means that the date has an index row but no usable block. A caller that replaces such
// a day must pass replacesStored to WriteDay, which otherwise goes on to append a second row for
// the date.
TRawDayStore::TStoredState TRawDayStore::ReadStoredDay(double date, TStoredDay& day)
{
    if (!index->FindKey({QVariant(date)}))
        return TStoredState::None;
    const std::int64_t offset = index->FieldByName(QStringLiteral("SSV_PTR")).AsInteger();
    unsigned char bytes[DayBlockHeaderSize];
    if (offset < 0 || dataFile->ReadAt(offset, bytes, DayBlockHeaderSize) != DayBlockHeaderSize)
        return TStoredState::Unreadable;
    day.Header = DecodeDayBlockHeader(bytes);
    const TBlockHeaderInfo info = ValidateDayBlockHeader(day.Header, TodayDate());
    std::vector<unsigned char> buffer;
    if (info.Rejected || !ReadDayBlockRecords(*dataFile, offset, info.Header.Count, buffer))
        return TStoredState::Unreadable;
    day.Records.resize(size_t(info.Header.Count));
    for (int i = 0; i < info.Header.Count; ++i)
        day.Records[size_t(i)] = DecodeValueRecord(buffer.data() + size_t(i) * ValueRecordSize);
    return TStoredState::Found;
}

void TRawDayStore::WriteDay(double date, const TStoredDay& day, bool replacesStored)
{
    if (!inTransaction) {
        index->StartTransaction();
        inTransaction = true;
    }
    // Appended, never written over: the block an index row points at stays intact for readers
    // until the row moves.
    const std::int64_t offset =
        AppendDayBlock(*dataFile, day.Header, day.Records.data(), int(day.Records.size()));
    if (replacesStored && index->FindKey({QVariant(date)})) {
        index->Edit();
        index->FieldByName(QStringLiteral("SSV_PTR")).SetAsInteger(std::int32_t(offset));
        TField& flags = index->FieldByName(QStringLiteral("SSV_FLAGS"));
        flags.SetAsInteger(flags.AsInteger() & ~int(ifClearedOnRewrite));
    } else {
        index->Append();
        index->FieldByName(QStringLiteral("SSV_DATE")).SetAsDateTime(date);
        index->FieldByName(QStringLiteral("SSV_PTR")).SetAsInteger(std::int32_t(offset));
        index->FieldByName(QStringLiteral("SSV_UPTR")).SetAsInteger(-1);
        index->FieldByName(QStringLiteral("SSV_PTR2")).SetAsInteger(-1);
        index->FieldByName(QStringLiteral("SSV_INFPTR")).SetAsInteger(-1);
        index->FieldByName(QStringLiteral("SSV_FLAGS")).SetAsInteger(0);
    }
    index->Post();
    if (++uncommittedDays >= DaysPerCommit || sinceCommit.elapsed() >= MillisecondsPerCommit)
        Commit();
}

void TRawDayStore::SetCommitSteps(std::function<void()> before, std::function<void()> after)
{
    beforeCommit = std::move(before);
    afterCommit = std::move(after);
}

void TRawDayStore::Commit()
{
    if (!inTransaction)
        return;
    // An exception from here up to the index commit leaves inTransaction set, so Rollback or the
    // destructor can still drop the batch. afterCommit runs once the state is reset, when nothing
    // is left to undo.
    if (beforeCommit)
        beforeCommit();
    dataFile->Flush(); // blocks on disk before any index row points at them
    index->Commit();
    NotifyStoreChanged(dataFile->Path());
    inTransaction = false;
    uncommittedDays = 0;
    sinceCommit.restart();
    if (afterCommit)
        afterCommit();
}

void TRawDayStore::Rollback()
{
    if (!inTransaction)
        return;
    // Cleared first, so the destructor does not try again after a failed rollback. The destructor
    // calls this method, so no exception may leave it.
    inTransaction = false;
    try {
        index->Rollback();
    } catch (...) {
        // The table is closed next; nothing of the batch was committed.
    }
}

void TRawDayStore::Close()
{
    Commit();
    // Counted while the table is still open. The lock, the data file and the table are released
    // before the two files are deleted.
    const bool empty = index->Active() && index->RecordCount() == 0;
    writeLock.reset();
    dataFile.reset();
    index->Close();
    if (empty) {
        index->DeleteTable();
        QFile::remove(DataFilePath(stationFolder, sensor));
    }
}
