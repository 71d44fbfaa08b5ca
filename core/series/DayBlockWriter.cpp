/*
 * Stores time-ordered values as one block per day in a data file and points the day's index row at
 * that block. Values are gathered in memory until one of another day arrives or Finish is called;
 * WriteDay then checks their order, decides whether the day is to be written, places the block and
 * moves or appends the index row. Commit flushes the data file, commits the index and only then
 * lets replaced blocks be reused, so an interrupted run leaves the old version of a day readable.
 * A writer destroyed without Finish rolls back what it has not committed. The functions at the end
 * of the code connect tables, files and row sources to this writer.
 */
#include "core/series/DayBlockWriter.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/BlockSpace.h"
#include "core/series/DayWriteRule.h"
#include "core/series/StoreChanges.h"
#include "core/series/ValueRowFields.h"
#include "platform/table/Table.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Blocks are flushed and their index rows committed at least this often, so a long run keeps
// what it wrote if it is stopped, and a rewrite holds little space beyond the file's live blocks
// (released blocks are free only after the commit). Each commit costs several disk flushes, so
// it goes by time and bytes, not by days: a day count would flush a fast writer many times a
// second.
constexpr std::int64_t BytesPerCommit = std::int64_t(64) << 20;
// Whichever limit is reached first brings the commit. Both are tested only at the end of WriteDay,
// so a day is not split between two commits and a pause between days commits nothing by itself.
constexpr qint64 MillisecondsPerCommit = 2000;

// What the header of a day's stored block tells. The other fields mean something only when
// Readable is true.
struct TOldBlock {
    bool Readable = false;
    std::int32_t Length = 0;
    std::uint16_t Flags = 0;
    TMomentaryExtremes Momentary;
};

TOldBlock ReadOldBlock(const TSensorDataFile& file, std::int64_t offset)
{
    TOldBlock old;
    unsigned char bytes[DayBlockHeaderSize];
    // A negative pointer or a header that cannot be read in full gives an unreadable block, not an
    // error; the day can then still be decided on.
    if (offset < 0 || file.ReadAt(offset, bytes, DayBlockHeaderSize) != DayBlockHeaderSize)
        return old;
    const TDayBlockHeader h = DecodeDayBlockHeader(bytes);
    old.Readable = true;
    old.Length = h.Length;
    old.Flags = h.Flags;
    old.Momentary = {h.MomMin, h.MomMinTime, h.MomMax, h.MomMaxTime, (h.Flags & bfMomentaryInvalid) == 0};
    return old;
}

// The sensor's data period, updated in memory per day and posted with each commit.
class TSensorPeriod {
public:
    explicit TSensorPeriod(TTable* row) : row(row) {}

    void DayWritten(double day)
    {
        // Without a sensor row the period is not tracked at all, and Post does nothing either.
        if (!row)
            return;
        // The stored period is read once, when the first day is written; from then on the values
        // in memory count.
        if (!loaded) {
            from = row->FieldByName(QStringLiteral("DATEN_VON")).AsDateTime();
            to = row->FieldByName(QStringLiteral("DATEN_BIS")).AsDateTime();
            newest = row->FieldByName(QStringLiteral("DATEN_NEU")).AsDateTime();
            loaded = true;
        }
        // DATEN_NEU takes the first day this run writes, and later days leave it alone. With a
        // stored period of 10 to 20, writing days 15 and 25 gives newest 15 and extends the end to
        // 25.
        if (firstDay) {
            newest = day;
            firstDay = false;
        }
        // A start of 0 means that no period is stored yet, so the day becomes both its start and
        // its end.
        if (from == 0) {
            from = to = newest = day;
        } else if (day < from) {
            from = day;
        } else if (day > to) {
            to = day;
        }
        dirty = true;
    }

    void Post()
    {
        // Called after the index commit, so the row does not claim days that a rollback could
        // still take away. Without a newly written day the row is left untouched.
        if (!row || !dirty)
            return;
        row->Edit();
        row->FieldByName(QStringLiteral("DATEN_VON")).SetAsDateTime(from);
        row->FieldByName(QStringLiteral("DATEN_BIS")).SetAsDateTime(to);
        row->FieldByName(QStringLiteral("DATEN_NEU")).SetAsDateTime(newest);
        row->Post();
        dirty = false;
    }

private:
    TTable* row;
    bool loaded = false;
    bool firstDay = true;
    bool dirty = false;
    double from = 0, to = 0, newest = 0;
};

QVariantList DayKey(double day)
{
    return {QVariant(day)};
}

double RowDay(TTable& index)
{
    return index.FieldByName(QStringLiteral("SSV_DATE")).AsDateTime();
}

// Offers the stored days after lastDay and before day for deletion; the blocks of a deleted day
// are released.
void OfferGapDays(TTable& index, TBlockSpace& space, double lastDay, double day, const TDayWriterSettings& settings)
{
    // Days are whole numbers, so a difference of 1 leaves no day between. With lastDay 10 and day
    // 13 the rows of 11 and 12 are offered.
    if (day - lastDay < 2)
        return;
    index.FindNearest(DayKey(lastDay + 1));
    while (!index.Eof() && RowDay(index) < day) {
        // Without a ConfirmDeleteDay callback nothing is deleted and the loop only steps through
        // the rows.
        if (settings.ConfirmDeleteDay && settings.ConfirmDeleteDay(RowDay(index))) {
            // The pointers have to be read before the row is deleted. Their blocks stay taken
            // until the commit, so a rollback finds them intact.
            space.Release(index.FieldByName(QStringLiteral("SSV_PTR")).AsInteger());
            space.Release(index.FieldByName(QStringLiteral("SSV_UPTR")).AsInteger());
            // No Next here: the cursor is taken to stand on the following row after the delete,
            // and another step would skip a day.
            index.Delete();
        } else {
            index.Next();
        }
    }
}

// Moves the found index row to the day's new block; the old block becomes the day's original or
// is released.
void PointIndexRowAt(TTable& index, TBlockSpace& space, std::int64_t offset, bool keepOriginal, bool markEdited)
{
    index.Edit();
    TField& pointer = index.FieldByName(QStringLiteral("SSV_PTR"));
    // A kept original moves to SSV_UPTR and so stays referred to; it must not be released as well.
    // This has to happen before SSV_PTR gets its new value, since pointer is the field itself and
    // not a copy.
    if (keepOriginal)
        index.FieldByName(QStringLiteral("SSV_UPTR")).SetAsInteger(pointer.AsInteger());
    else
        space.Release(pointer.AsInteger());
    pointer.SetAsInteger(std::int32_t(offset));
    TField& flags = index.FieldByName(QStringLiteral("SSV_FLAGS"));
    // Only the bits in ifClearedOnRewrite are dropped; the row's other flags outlive the rewrite.
    // ifEditedSave is then set if this write counts as an edit.
    int dayFlags = flags.AsInteger() & ~int(ifClearedOnRewrite);
    if (markEdited)
        dayFlags |= ifEditedSave;
    flags.SetAsInteger(dayFlags);
    index.Post();
}

void AppendIndexRow(TTable& index, double day, std::int64_t offset, bool markEdited)
{
    index.Append();
    index.FieldByName(QStringLiteral("SSV_DATE")).SetAsDateTime(day);
    index.FieldByName(QStringLiteral("SSV_PTR")).SetAsInteger(std::int32_t(offset));
    // A new day has no original; CollectPointers skips negative pointers, so -1 takes no space.
    index.FieldByName(QStringLiteral("SSV_UPTR")).SetAsInteger(-1);
    index.FieldByName(QStringLiteral("SSV_PTR2")).SetAsInteger(-1);
    index.FieldByName(QStringLiteral("SSV_INFPTR")).SetAsInteger(-1);
    index.FieldByName(QStringLiteral("SSV_FLAGS")).SetAsInteger(markEdited ? ifEditedSave : 0);
    index.Post();
}

} // namespace

// ---- Row sources

TTableValueRows::TTableValueRows(TTable& valueTable, const QString& columnSuffix)
    : table(valueTable), scan(std::make_unique<TTableScan>(valueTable, ValueRowFields(columnSuffix)))
{
}

TTableValueRows::~TTableValueRows() = default;

bool TTableValueRows::Next(TValueRow& row)
{
    if (!scan->Next())
        return false;
    // The column numbers follow the field order of ValueRowFields: time, value, flags.
    row.Time = scan->Float(0);
    row.Value = scan->Float(1);
    row.Flags = int(scan->Integer(2));
    return true;
}

int TTableValueRows::NextRows(TValueRow* rows, int capacity)
{
    // An error met behind the rows of the previous call is raised now, before anything more is
    // read.
    RaiseHeldFailure();
    // Three numbers per row, so a capacity of 1024 needs 3072.
    fields.resize(size_t(capacity) * 3);
    const int read = scan->ReadFloats(fields.data(), capacity);
    int converted = 0;
    // converted is the number of rows finished before the failing one; these are still handed out.
    if (std::exception_ptr failure = FieldsToValueRows(fields.data(), read, rows, converted))
        return RowsBeforeFailure(converted, std::move(failure));
    return read;
}

int TTableValueRows::RowCount()
{
    return table.RecordCount();
}

int TValueRowSource::NextRows(TValueRow* rows, int capacity)
{
    RaiseHeldFailure();
    int read = 0;
    // Rows read before an error are not lost: if the fifth row throws, this call returns 4 and the
    // next one raises the error. The row being filled at that moment is not counted.
    try {
        while (read < capacity && Next(rows[read]))
            ++read;
    } catch (...) {
        return RowsBeforeFailure(read, std::current_exception());
    }
    return read;
}

int TValueRowSource::RowsBeforeFailure(int read, std::exception_ptr failure)
{
    // A return of 0 means the end of the rows to AddAll, so an error with no rows before it has to
    // be raised at once, or it would pass for a normal end.
    if (read == 0)
        std::rethrow_exception(failure);
    heldFailure = std::move(failure);
    return read;
}

void TValueRowSource::RaiseHeldFailure()
{
    // The exchange empties the holder before throwing, so the same error is raised only once.
    if (heldFailure)
        std::rethrow_exception(std::exchange(heldFailure, nullptr));
}

bool TVectorValueRows::Next(TValueRow& row)
{
    if (position >= rows.size())
        return false;
    row = rows[position++];
    return true;
}

int TVectorValueRows::NextRows(TValueRow* out, int capacity)
{
    // position does not pass rows.size(), so the subtraction cannot wrap round; a negative
    // capacity gives no rows.
    const size_t count = std::min(rows.size() - position, size_t(std::max(capacity, 0)));
    std::copy_n(rows.begin() + std::ptrdiff_t(position), count, out);
    position += count;
    return int(count);
}

// ---- Writer

QString DeleteDayQuestion(double day)
{
    return LangText1(5338, DisplayDateText(day));
}

// ---- The writer fed row by row

class TDayWriter::TImpl {
public:
    // The index is expected to be open already, as its rows are read here to find the free space.
    // Stored days between the given ones are offered for deletion only if the run is neither
    // Computed nor AllDays.
    TImpl(TTable& index, TSensorDataFile& dataFile, TTable* sensorRow, const TDayWriterSettings& settings,
          int rowCount)
        : index(index), dataFile(dataFile), settings(settings), lockTaken(!dataFile.Locked()), lock(dataFile),
          space(TakeBlockSpace(index, dataFile, lockTaken)), period(sensorRow), rowCount(rowCount),
          askForGaps(!settings.Computed && !settings.AllDays)
    {
        sinceCommit.start();
    }

    ~TImpl()
    {
        // Days not committed when the writer ends early (an error, a caller that stopped) go.
        if (inTransaction) {
            // An exception leaving a destructor would end the program, so a failing rollback is
            // swallowed. Blocks already written stay in the file, but no committed row refers to
            // them, and a later TakeBlockSpace sees their space as free.
            try {
                index.Rollback();
            } catch (...) {
            }
        }
    }

    void Add(const TValueRow& row)
    {
        double day = 0;
        std::int32_t time = 0;
        // The combined time is split into the day, which picks the block, and the time kept in the
        // record. The value is narrowed to float, the precision that is stored.
        StorageDayAndTime(row.Time, day, time);
        AddRecord(day, time, static_cast<float>(row.Value), row.Flags);
    }

    void AddRecord(double day, std::int32_t time, float value, int rowFlags)
    {
        const TValueRecord record{static_cast<std::uint16_t>(rowFlags), value, time};
        AddDayRecords(day, &record, 1);
    }

    void AddDayRecords(double day, const TValueRecord* added, size_t count)
    {
        // The records passed in one call must all belong to day. After a cancel further records
        // are dropped without an error.
        if (cancelled || count == 0)
            return;
        // A record of another day closes the gathered one. WriteDay empties records, so the new
        // day starts fresh below; if it was cancelled, the new records are not taken either.
        if (!records.empty() && day != recordsDay) {
            WriteDay();
            if (cancelled)
                return;
        }
        if (records.empty()) {
            recordsDay = day;
            dayChanged = false;
            // The number of rows taken before this day, from which WriteDay works out the
            // progress.
            dayFirstRow = rowsAdded;
        }
        for (const TValueRecord* record = added; record != added + count; ++record) {
            std::uint16_t flags = record->Flags;
            if (flags & vfEditMark)
                dayChanged = true;
            // A record with either flag is stored with vfChanged set and the highest of its 16
            // bits cleared; other flags pass unaltered. Only vfEditMark makes the day count as
            // changed.
            if (flags & (vfChanged | vfEditMark))
                flags = (flags & 0x7FFF) | vfChanged;
            records.push_back({flags, record->Value, record->Time});
        }
        rowsAdded += int(count);
    }

    TDayWriterResult Finish()
    {
        // No later row closes the last day, so it is written here.
        if (!records.empty() && !cancelled)
            WriteDay();
        if (!cancelled)
            dayPassed = std::numeric_limits<double>::max(); // the last commit holds every day given
        // This also runs after a cancel: days written before it are kept, and dayPassed then still
        // names the last day dealt with.
        Commit();
        // Space the rewrite freed at the end of the file goes back now, so that whatever a later
        // writer finds beyond the last block really is left over from an interrupted write.
        if (dataFile.Size() > space.LiveEnd())
            dataFile.Truncate(space.LiveEnd());
        return result;
    }

    bool Cancelled() const { return cancelled; }

private:
    void WriteDay();
    void Commit();

    TTable& index;
    TSensorDataFile& dataFile;
    // Kept by reference, so the caller's settings have to outlive the writer.
    const TDayWriterSettings& settings;
    // Members are initialised in the order declared here, and that order matters: lockTaken must
    // look at the file before lock locks it, and space may cut off the file's tail only if this
    // writer has just taken the lock.
    const bool lockTaken;
    TDataFileWriteLock lock;
    TBlockSpace space;
    TSensorPeriod period;
    const int rowCount;
    const bool askForGaps;

    TDayWriterResult result;
    bool cancelled = false;
    // The day being gathered.
    std::vector<TValueRecord> records;
    double recordsDay = 0;
    bool dayChanged = false;
    int dayFirstRow = 0;
    int rowsAdded = 0;

    bool firstDay = true;
    double lastDay = 0;
    double previousDay = 0;
    double dayPassed = 0; // the last day written or left as it was, committed with the next commit
    std::int64_t uncommittedBytes = 0;
    QElapsedTimer sinceCommit;
    bool inTransaction = false;
};

void TDayWriter::TImpl::Commit()
{
    // With no day since the last commit nothing happens, and neither callback is called.
    if (!inTransaction)
        return;
    // Called while the transaction is still open: if the callback throws, the destructor rolls
    // back the days of this commit.
    if (settings.BeforeCommit)
        settings.BeforeCommit(dayPassed);
    dataFile.Flush(); // blocks on disk before any index row that points at them
    index.Commit();
    NotifyStoreChanged(dataFile.Path());
    // Not before the index commit: a block freed earlier could be overwritten by the next day,
    // while a rollback would still bring back the row that points at it.
    space.Committed();
    // Cleared before the steps that follow, so an error in them does not make the destructor roll
    // back a transaction that is already committed.
    inTransaction = false;
    period.Post();
    if (settings.AfterCommit)
        settings.AfterCommit();
    uncommittedBytes = 0;
    sinceCommit.restart();
}

void TDayWriter::TImpl::WriteDay()
{
    // Asked once per day, before anything of that day is stored, so a cancel drops the gathered
    // day as a whole.
    if (settings.CancelRequested && settings.CancelRequested()) {
        result.Cancelled = cancelled = true;
        records.clear();
        return;
    }
    // The first day after a commit opens the next transaction, even if that day turns out not to
    // need writing.
    if (!inTransaction) {
        index.StartTransaction();
        inTransaction = true;
    }
    const double day = recordsDay;
    const bool changed = dayChanged || settings.Computed || settings.AllDays;

    // Rows out of time order would split a day and let its second part replace the first.
    if (!firstDay && day <= previousDay)
        throw ESensorStoreError(
            QStringLiteral("The values to store are not in time order at %1.").arg(FormatYYYYMMDD(day)));
    // Equal times may follow each other; only a step back is an error. The exception leaves the
    // transaction open, and the destructor undoes it.
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].Time < records[i - 1].Time)
            throw ESensorStoreError(
                QStringLiteral("The values to store are not in time order at %1.").arg(FormatYYYYMMDD(day)));
    previousDay = day;

    if (askForGaps) {
        // Before the first day of a run there is no earlier day to measure a gap from, so stored
        // days before it are not offered.
        if (!firstDay)
            OfferGapDays(index, space, lastDay, day, settings);
        lastDay = day;
    }
    firstDay = false;

    // DeclaredLength takes a longer block for unreadable, so the limit has to hold when writing
    // too.
    if (records.size() > size_t(MaxBlockCount))
        throw ESensorStoreError(QStringLiteral("The day %1 holds %2 values, more than a day block can hold.")
                                    .arg(FormatYYYYMMDD(day))
                                    .arg(records.size()));
    // The share of rows before this day: 500 of 2000 gives 25. An unknown or zero row count gives
    // 0 and avoids a division by zero.
    if (settings.Progress)
        settings.Progress(rowCount > 0 ? int(std::lround(100.0 * dayFirstRow / rowCount)) : 0, day);

    // Searched only after OfferGapDays, which moves the cursor; PointIndexRowAt later edits the
    // row found here.
    const bool found = index.FindKey(DayKey(day));
    TOldBlock old;
    // A day without an index row keeps the empty Stored value, which tells the rule that it is
    // new. The new length includes the block header.
    TDayWriteCase writeCase{changed,           std::nullopt,           DayBlockLength(std::int64_t(records.size())),
                            settings.Computed, settings.VirtualSensor, settings.NoOriginal};
    if (found) {
        old = ReadOldBlock(dataFile, index.FieldByName(QStringLiteral("SSV_PTR")).AsInteger());
        const bool originalKept = index.FieldByName(QStringLiteral("SSV_UPTR")).AsInteger() != -1;
        writeCase.Stored = TStoredDayBlock{old.Readable, (old.Flags & bfComputed) != 0, originalKept, old.Length};
    }
    const TDayWriteDecision decision = DecideDayWrite(writeCase);

    if (decision.Write) {
        // The momentary extremes of the old block are passed on only if its header could be read.
        const TDayBlockHeader header =
            ComputeDayBlockHeader(day, settings.StorageInterval, records.data(), int(records.size()),
                                  settings.Computed, (found && old.Readable) ? &old.Momentary : nullptr);
        // Never over a block a committed row refers to: the block the index points at now stays
        // intact until the row moves, and is released only then.
        const std::int64_t offset = space.Place(writeCase.NewLength);
        WriteDayBlock(dataFile, offset, header, records.data(), int(records.size()));
        const bool markEdited = !settings.Computed && !settings.AllDays;
        if (found)
            PointIndexRowAt(index, space, offset, decision.KeepOriginal, markEdited);
        else
            AppendIndexRow(index, day, offset, markEdited);
        period.DayWritten(day);
        ++result.DaysWritten;
        // 0 stands for no day written yet, so only the first written day is taken.
        if (result.FirstDayWritten == 0)
            result.FirstDayWritten = day;
        result.LastDayWritten = day;
        uncommittedBytes += writeCase.NewLength;
    }
    // Also set for a day left as it was, so BeforeCommit hears how far the input has been dealt
    // with and not just what was written.
    dayPassed = day;
    records.clear();
    if (uncommittedBytes >= BytesPerCommit || sinceCommit.elapsed() >= MillisecondsPerCommit)
        Commit();
}

TDayWriter::TDayWriter(TTable& index, TSensorDataFile& dataFile, TTable* sensorRow,
                       const TDayWriterSettings& settings, int rowCount)
    : impl(std::make_unique<TImpl>(index, dataFile, sensorRow, settings, rowCount))
{
}

TDayWriter::~TDayWriter() = default;

void TDayWriter::Add(const TValueRow& row)
{
    impl->Add(row);
}

void TDayWriter::AddAll(TValueRowSource& rows)
{
    // In runs: one call of the source per run, not per row.
    constexpr int RunLength = 1024;
    std::vector<TValueRow> run(RunLength);
    while (!impl->Cancelled()) {
        // Fewer rows than asked for do not mean the end; only 0 does. A source may return a short
        // run first and raise its error at the next call.
        const int read = rows.NextRows(run.data(), RunLength);
        if (read == 0)
            break;
        for (int i = 0; i < read && !impl->Cancelled(); ++i)
            impl->Add(run[size_t(i)]);
    }
}

void TDayWriter::AddRecord(double day, std::int32_t time, float value, int flags)
{
    impl->AddRecord(day, time, value, flags);
}

void TDayWriter::AddDays(const TDayRecords& records, size_t from)
{
    // The first stretch that reaches past from (a caller may have taken rows of it otherwise).
    auto stretch = std::upper_bound(records.Days.begin(), records.Days.end(), from,
                                    [](size_t row, const TDayRecords::TStretch& s) { return row < s.End; });
    // Each stretch runs up to its End, where the next begins. With ends at 100 and 250, a from of
    // 120 starts in the second stretch and adds records 120 to 249; a from of 100 picks the same
    // stretch and adds it whole.
    for (; stretch != records.Days.end() && !impl->Cancelled(); ++stretch) {
        impl->AddDayRecords(stretch->Day, records.Records.data() + from, stretch->End - from);
        from = stretch->End;
    }
}

bool TDayWriter::Cancelled() const
{
    return impl->Cancelled();
}

TDayWriterResult TDayWriter::Finish()
{
    return impl->Finish();
}

TDayWriterResult WriteValueDays(TTable& index, TSensorDataFile& dataFile, TValueRowSource& rows, TTable* sensorRow,
                                const TDayWriterSettings& settings)
{
    TDayWriter writer(index, dataFile, sensorRow, settings, rows.RowCount());
    // If the source throws, Finish is not reached: days already committed stay, and the rest are
    // rolled back as writer goes out of scope.
    writer.AddAll(rows);
    return writer.Finish();
}

namespace {

QString StoreFolder(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TSensorStoreWriter::TSensorStoreWriter(const QString& stationFolder, const QString& sensor,
                                       const TDayWriterSettings& writerSettings, int rowCount)
    : settings(writerSettings),
      dataFile(DataFilePath(StoreFolder(stationFolder), CheckedSensorNumber(sensor)), TSensorDataFile::TMode::ReadWrite),
      indexTable(std::make_unique<TTable>()), sensorTable(std::make_unique<TTable>())
{
    const QString number = CheckedSensorNumber(sensor);
    const QString folder = StoreFolder(stationFolder);
    const int workspace = GetWorkspaceOfStationDir(folder);
    indexTable->DatabaseName = folder;
    indexTable->TableName = DayIndexTableName(number);
    sensorTable->DatabaseName = folder;
    sensorTable->TableName = QStringLiteral("SS_DATEI");
    // Only a station folder that belongs to a workspace gets that workspace's session; otherwise
    // the tables keep their default one.
    if (workspace > 0) {
        AssignTableSession(*indexTable, WorkspaceSessionKind, workspace);
        AssignTableSession(*sensorTable, WorkspaceSessionKind, workspace);
    }
    indexTable->Open();
    sensorTable->Open();
    // This also places the cursor on the sensor's row, through which the writer later updates the
    // data period, so the table must stay there. A missing sensor ends the call before a writer
    // exists.
    if (!sensorTable->Locate({QStringLiteral("NR")}, {number}, loCaseInsensitive))
        throw EDatabaseError(EDatabaseError::TKind::Missing,
                             QStringLiteral("Sensor %1 not found in SS_DATEI of %2").arg(number, folder));
    // Set in the member copy of the settings before the writer is made, since the writer keeps a
    // reference to that copy.
    settings.VirtualSensor = sensorTable->FieldByName(QStringLiteral("TYP_VIRTUELL")).AsInteger() > 0;
    writer = std::make_unique<TDayWriter>(*indexTable, dataFile, sensorTable.get(), settings, rowCount);
}

TSensorStoreWriter::~TSensorStoreWriter() = default;

TDayWriterResult TSensorStoreWriter::Finish()
{
    // The writer's last commit flushed the data file before the index rows that point into it.
    const TDayWriterResult result = writer->Finish();
    // The writer refers to both tables and holds the data file's lock, so it goes before they are
    // closed. Nothing can be added after this.
    writer.reset();
    sensorTable->Close();
    indexTable->Close();
    return result;
}

TDayWriterResult WriteRowsToSensor(const QString& stationFolder, const QString& sensor,
                                   const std::vector<TValueRow>& rows, const TDayWriterSettings& settings,
                                   int workspace, TTable* sensorRow)
{
    TTable index;
    AssignStoreTableSession(index, stationFolder, workspace);
    index.DatabaseName = stationFolder;
    index.TableName = DayIndexTableName(sensor);
    if (!OpenTableEx(index, false)) // retried while another writer commits
        index.Open();
    TSensorDataFile dataFile(DataFilePath(stationFolder, sensor), TSensorDataFile::TMode::ReadWrite);
    TVectorValueRows source(rows);
    // With a null sensorRow the days are stored but the sensor's data period stays as it was.
    // VirtualSensor is used as the caller set it, not looked up.
    return WriteValueDays(index, dataFile, source, sensorRow, settings);
}

TDayWriterResult StoreTempTableDays(const QString& stationFolder, const QString& sensor, TTable& sensorRow,
                                    TTable& indexTable, TSensorDataFile& dataFile, TTable& valueTable,
                                    TDayWriterSettings settings, bool columnSuffix)
{
    (void)stationFolder;
    const QString number = CheckedSensorNumber(sensor);
    // With columnSuffix the value table's fields carry the sensor number in their names; otherwise
    // the plain names are read.
    TTableValueRows rows(valueTable, columnSuffix ? number : QString());
    return StoreSensorRows(sensorRow, indexTable, dataFile, rows, settings);
}

TDayWriterResult StoreSensorRows(TTable& sensorRow, TTable& indexTable, TSensorDataFile& dataFile,
                                 TValueRowSource& rows, TDayWriterSettings settings)
{
    // sensorRow must already stand on the sensor's row. The settings are a copy, so the caller's
    // own stay unchanged, and the copy lives until the writing is done.
    settings.VirtualSensor = sensorRow.FieldByName(QStringLiteral("TYP_VIRTUELL")).AsInteger() > 0;
    return WriteValueDays(indexTable, dataFile, rows, &sensorRow, settings);
}
