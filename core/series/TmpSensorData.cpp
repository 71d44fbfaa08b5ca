/*
 * Holds an editable series in a temporary table and converts between its stored values and the
 * values shown. Cursor moves place the table first and then load the row through ReadCurrent,
 * which picks the reference record before it computes the shown value. Writes go the other way:
 * the shown value is undone to the stored one and posted under a key rounded to milliseconds.
 * Cursor, conversion and writes share CurTime and the table's one current row, so a write or a
 * count can leave them elsewhere. Saving streams the rows into a TSensorStoreWriter.
 */
#include "core/series/TmpSensorData.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/NumericHelpers.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/CursorInterpolation.h"
#include "core/series/ReadAheadRows.h"
#include "platform/table/Table.h"

#include <cmath>

std::atomic<int> OpenTmpSensorDataCount{0};

namespace {

const QString TimeColumn = QStringLiteral("DATETIME");
const QString ValueColumn = QStringLiteral("VALUE");
const QString FlagsColumn = QStringLiteral("FLAGS");

constexpr int MaxTableNameLength = 64;

}  // namespace

QString CheckedTempTableName(const QString& name)
{
    // Blanks are removed before the check, so they do not count towards the length; the error
    // quotes the name as it was given.
    const QString trimmed = name.trimmed();
    const QString problem = PathNameProblem(trimmed, MaxTableNameLength);
    if (!problem.isEmpty())
        throw EInvalidNumber(QStringLiteral("Invalid table name \"%1\": it %2.").arg(name, problem));
    return trimmed;
}

void PostOrCancel(TTable& table)
{
    try {
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

double TableTimeKey(double t)
{
    return TableTimeKey(t, RoundToMilliseconds(t));
}

double TableTimeKey(double t, double rounded)
{
    // Outside the calendar the rounding gives 0; such a time is kept as it is.
    return rounded == 0 && t != 0 ? t : rounded;
}

// ---- TTableSeriesCursor

void TTableSeriesCursor::Attach(TTable* source, int valueColumn, int flagsColumn)
{
    table = source;
    // Time is found by name, but value and flags by position, so a table with several value
    // columns can have a cursor on any pair of them.
    timeField = &table->FieldByName(TimeColumn);
    valueField = &table->Fields(valueColumn);
    flagsField = &table->Fields(flagsColumn);
}

void TTableSeriesCursor::Detach()
{
    table = nullptr;
    timeField = valueField = flagsField = nullptr;
}

bool TTableSeriesCursor::HasRows() const
{
    return table && !table->IsEmpty();
}

double TTableSeriesCursor::RowTime() const
{
    return timeField ? timeField->AsDateTime() : 0;
}

void TTableSeriesCursor::ReadCurrent(TReselect reselect, bool setMarks)
{
    // The order matters: the old time is kept for the day comparison, CurTime is set because
    // ReselectReference selects by it, and only then is the value computed with the record
    // selected.
    const double previous = CurTime;
    CurTime = RowTime();
    if (reselect == TReselect::Always ||
        (reselect == TReselect::IfDayChanged && DayOfTimeStamp(CurTime) != DayOfTimeStamp(previous)))
        ReselectReference();
    CurValue = ShownValue(static_cast<float>(valueField->AsFloat()));
    CurFlags = static_cast<std::uint16_t>(flagsField->AsInteger());
    if (setMarks) {
        AtBegin = table->Bof();
        AtEnd = table->Eof();
    }
}

void TTableSeriesCursor::ReadRow()
{
    ReadCurrent(TReselect::Keep);
}

bool TTableSeriesCursor::SeekNearest(double t)
{
    // The key is rounded as it was when the row was written; an unrounded t slightly above its key
    // would skip the row and land on the next.
    table->FindNearest({TableTimeKey(t)});
    return !table->Eof();
}

void TTableSeriesCursor::MoveBy(int n)
{
    // The loops stop at either end of the table, so an n that is too large leaves the cursor there
    // instead of failing.
    AtBegin = AtEnd = false;
    for (; n > 0 && !table->Eof(); --n)
        table->Next();
    for (; n < 0 && !table->Bof(); ++n)
        table->Prior();
    ReadCurrent(TReselect::IfDayChanged);
}

void TTableSeriesCursor::MoveByDays(int n)
{
    // Times count in days, so adding n keeps the clock time. From 12:00 with n = -1 the cursor
    // lands on the row at 12:00 the day before, or on the first one after it.
    SeekNearest(RowTime() + n);
    ReadCurrent(TReselect::Always);
}

void TTableSeriesCursor::First()
{
    table->First();
    ReadCurrent(TReselect::Always);
    // ReadCurrent has just copied the table's own marks. They are cleared so that a cursor placed
    // on the first row does not count as having run past an end.
    AtBegin = AtEnd = false;
}

void TTableSeriesCursor::FirstOfDay()
{
    // Truncating drops the clock time: 45000.75 becomes 45000.0, the midnight that begins the
    // row's calendar day, and the seek finds the first row from there on.
    SeekNearest(std::trunc(RowTime()));
    ReadCurrent(TReselect::Keep);
}

void TTableSeriesCursor::LastOfDay()
{
    // On the table's last calendar day no row lies at or after the next midnight: the last row is
    // then the day's last, and the cursor stays on it.
    if (SeekNearest(std::trunc(RowTime()) + 1))
        table->Prior();
    else if (HasRows())
        table->Last();
    ReadCurrent(TReselect::Keep);
}

bool TTableSeriesCursor::Locate(double t)
{
    // On a miss the cursor stays on the first row after t, or on the last row with AtEnd set.
    // InterpolateBetweenNeighbours relies on this to find the neighbour after t.
    const bool found = SeekNearest(t);
    ReadCurrent(TReselect::IfDayChanged);
    if (!found)
        AtEnd = true;
    return SameTime(CurTime, t);
}

bool TTableSeriesCursor::DayExists(double /*t*/)
{
    return true;
}

int TTableSeriesCursor::CountBetween(double from, double to)
{
    // Counts from inclusive and to exclusive: rows at 1.0, 1.5 and 2.0 give 2 for the range 1 to
    // 2. The loop reads only times; the cursor is not put back but loads the row where counting
    // stopped.
    int count = 0;
    if (SeekNearest(from))
        for (; !table->Eof() && RowTime() < to; table->Next())
            ++count;
    ReadCurrent(TReselect::IfDayChanged);
    return count;
}

double TTableSeriesCursor::InterpolatedValue(double t, std::uint16_t& flags)
{
    if (!HasRows()) {
        flags = vfNoValue;
        return 0;
    }
    return InterpolateBetweenNeighbours(*this, t, InterpolateAcrossDays, flags);
}

double InterpolateBetweenNeighbours(TSensorData& cursor, double t, bool acrossDays, std::uint16_t& flags)
{
    if (cursor.Locate(t)) {
        flags = cursor.CurFlags;
        return cursor.CurValue;
    }
    // Locate has left the cursor on the row after t. Its value, time and flags are copied now
    // because MoveBy overwrites them with those of the row before.
    const float w = cursor.CurValue;
    const double u = cursor.CurTime;
    flags = cursor.CurFlags;
    cursor.MoveBy(-1);
    flags |= cursor.CurFlags;
    // Neighbours on days 10 and 11 may be joined, but days 10 and 12 leave a whole day between
    // them (12 - 10 > 1). The flags of both rows are then replaced by vfNoValueAtTime, though a
    // number is still returned.
    if (!acrossDays && DayOfTimeStamp(u) - DayOfTimeStamp(cursor.CurTime) > 1)
        flags = vfNoValueAtTime;
    return InterpolateLinear(cursor.CurValue, w, cursor.CurTime, u, t);
}

// ---- TTmpSensorData

TTemporarySeriesTable::TTemporarySeriesTable(const QString& folder, const QString& name, int workspace)
    : table(std::make_unique<TTable>())
{
    const QString databaseFolder = WithoutTrailingSlash(folder);
    table->DatabaseName = databaseFolder;
    table->TableName = QStringLiteral("TDB") + CheckedTempTableName(name);
    // The database name is kept without the trailing slash, while the workspace lookup gets it
    // with one. When no workspace is found either, the table keeps its default session.
    const int workspaceNumber =
        workspace > 0 ? workspace : GetWorkspaceOfStationDir(databaseFolder + QLatin1Char('/'));
    if (workspaceNumber > 0)
        AssignTableSession(*table, WorkspaceSessionKind, workspaceNumber);
    // The order of the columns counts: TTmpSensorData attaches its cursor to VALUE and FLAGS by
    // their positions 1 and 2.
    table->FieldDefs = {{TimeColumn, TFieldType::DateTime, 0, false},
                        {ValueColumn, TFieldType::Float, 0, false},
                        {FlagsColumn, TFieldType::Word, 0, false}};
    table->IndexDefs = {{QStringLiteral("DATETIME"), {TimeColumn}, ixPrimary | ixUnique}};
    table->Exclusive = true;
    try {
        // Replacing takes the file's exclusive lock, so a table another editor holds is refused.
        table->CreateTable(true);
        table->Open();
    } catch (const EDatabaseError& error) {
        // Only a lock is reworded, with the table's path added. When this constructor throws, the
        // destructor does not run, so another editor's table is not deleted by it.
        if (error.Kind() == EDatabaseError::TKind::Locked)
            throw EDatabaseError(EDatabaseError::TKind::Locked,
                                 LangText(163) + QStringLiteral(" (") + table->FilePath() + QLatin1Char(')'));
        throw;
    }
    filePath = table->FilePath();
    table->SetIndexName(QString());
}

TTemporarySeriesTable::~TTemporarySeriesTable()
{
    table->Close();
    // A table that cannot be deleted is only logged, because an exception leaving a destructor
    // would end the program. The next constructor for that name replaces the left-over table.
    try {
        if (!filePath.isEmpty() && table->Exists())
            table->DeleteTable();
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Temporary table %1 not deleted: %2").arg(filePath, error.what()));
    }
}

TTmpSensorData::TTmpSensorData(const QString& folder, const QString& name, std::int32_t interval,
                               const std::array<TChainReference, ChainReferenceCount>& references,
                               int workspace)
    : storage(folder, name, workspace)
{
    ShowOriginal = false;
    SetReferences(references);
    Attach(&storage.Table(), 1, 2);
    ReadCurrent(TReselect::Keep);
    BlockInterval = interval;
    ++OpenTmpSensorDataCount;
    counted = true;
}

TTmpSensorData::~TTmpSensorData()
{
    // The cursor drops its field pointers first; storage is destroyed after this body and closes
    // and deletes the table they point into.
    Detach();
    if (counted)
        --OpenTmpSensorDataCount;
}

float TTmpSensorData::ShownValue(float stored) const
{
    // The reference step comes first and the output step second; UndoChain must take them back in
    // the opposite order.
    return ApplyOutput(ApplyReference(stored, RefIndex));
}

void TTmpSensorData::ReselectReference()
{
    // Re-selecting never switches the reference step on: callers switch it off around operations
    // on stored values, and a read must not turn it back on behind them.
    const bool use = UseReference;
    TSensorData::SelectReference(DayOfTimeStamp(CurTime));
    UseReference = use && UseReference;
}

void TTmpSensorData::SelectReference()
{
    // Unlike ReselectReference, this keeps whatever UseReference the selection sets, so it can
    // switch the reference step on.
    TSensorData::SelectReference(DayOfTimeStamp(CurTime));
}

void TTmpSensorData::Last()
{
    table->Last();
    ReadCurrent(TReselect::Always);
    AtBegin = AtEnd = false;
}

double TTmpSensorData::GetLastTime()
{
    Last();
    return CurTime;
}

void TTmpSensorData::MoveChainTo(double t)
{
    const double previous = CurTime;
    // CurTime is set before the selection, which reads it. The table itself does not move, so
    // until the next read CurTime may differ from the time of the table's current row.
    CurTime = t;
    if (DayOfTimeStamp(t) != DayOfTimeStamp(previous))
        ReselectReference();
}

double TTmpSensorData::TransformValue(double stored, double t)
{
    // With no step active the value is returned as the double it was, without rounding to float
    // and without moving CurTime.
    if (!Transform && !UseReference)
        return stored;
    MoveChainTo(t);
    return ShownValue(static_cast<float>(stored));
}

float TTmpSensorData::UndoChain(float value) const
{
    // Takes back the output step, then the reference step. With Offset 2, Factor 4 and SelRefValue
    // 0.5, a shown 10 becomes (10 - 2) / 4 = 2, then 1.5 for SelRefOp 1 or -1.5 for SelRefOp 2.
    // Subtracting from the reference is its own inverse, so the second case repeats the same form.
    float x = value;
    // Factor 0 has no inverse; the step is skipped as the stored-series cursor skips it.
    if (Transform && Factor != 0)
        x = (x - Offset) / Factor;
    if (UseReference && RefIndex > 0) {
        if (SelRefOp == 1)
            x = x - SelRefValue;
        else if (SelRefOp == 2)
            x = SelRefValue - x;
    }
    return x;
}

double TTmpSensorData::ToStored(double value, double t)
{
    // The record is selected again only when t falls on another day, which keeps runs of rows
    // within one day cheap. The result passes through float even when no step is active, unlike in
    // ReTransformValue.
    if (UseReference && DayOfTimeStamp(t) != DayOfTimeStamp(CurTime))
        MoveChainTo(t);
    return UndoChain(static_cast<float>(value));
}

double TTmpSensorData::ReTransformValue(double shown, double t)
{
    if (!Transform && !UseReference)
        return shown;
    MoveChainTo(t);
    return UndoChain(static_cast<float>(shown));
}

void TTmpSensorData::WriteRow(double t, double stored, int flags)
{
    // The table must already be in Append or Edit, since this only fills the fields and posts. The
    // mask keeps the flags within their 16-bit column.
    timeField->SetAsDateTime(TableTimeKey(t));
    valueField->SetAsFloat(stored);
    flagsField->SetAsInteger(flags & 0xFFFF);
    PostOrCancel(*table);
}

bool TTmpSensorData::AppendValue(std::uint16_t flags, double t, double value)
{
    const double stored = ToStored(value, t);
    table->Append();
    // The new row is not read back, so CurValue and CurFlags keep what they held before.
    WriteRow(t, stored, flags);
    return true;
}

TTmpSensorData::TBulkAppend::TBulkAppend(TTmpSensorData& buffer)
    : buffer(buffer),
      rows(std::make_unique<TTableAppender>(*buffer.table, QStringList{TimeColumn, ValueColumn, FlagsColumn}))
{
}

// Defined here because the header only declares TTableAppender, and destroying the unique_ptr
// needs the complete type.
TTmpSensorData::TBulkAppend::~TBulkAppend() = default;

void TTmpSensorData::TBulkAppend::Append(std::uint16_t flags, double t, double value)
{
    // The values must stand in the order of the column list given to the appender. ToStored may
    // still move the buffer's CurTime and reference record.
    const double row[] = {TableTimeKey(t), buffer.ToStored(value, t), double(flags)};
    rows->Add(row);
}

bool TTmpSensorData::AddValue(std::uint16_t flags, bool replaceExcluded, double t, double value)
{
    const double stored = ToStored(value, t);
    if (!table->FindKey({TableTimeKey(t)})) {
        table->Append();
        WriteRow(t, stored, flags);
        return true;
    }
    // FindKey has left the table on the existing row, so flagsField reads that row's flags and the
    // edit below changes that row.
    if (replaceExcluded && !(flags & vfNotForStatistics) && (flagsField->AsInteger() & vfNotForStatistics)) {
        table->Edit();
        valueField->SetAsFloat(stored);
        flagsField->SetAsInteger(flags);
        PostOrCancel(*table);
        return true;
    }
    return false;
}

bool TTmpSensorData::SetValue(std::uint16_t flags, double t, double value)
{
    const double stored = ToStored(value, t);
    if (table->FindKey({TableTimeKey(t)})) {
        // This refusal protects an existing row only; where there is none, a row carrying
        // vfNoValue is appended like any other.
        if (flags & vfNoValue)
            return false;
        table->Edit();
        valueField->SetAsFloat(stored);
        flagsField->SetAsInteger(flags);
        PostOrCancel(*table);
        return true;
    }
    table->Append();
    WriteRow(t, stored, flags);
    return true;
}

void TTmpSensorData::EditValueAt(std::uint16_t flags, bool orFlags, double t, double value)
{
    const double stored = ToStored(value, t);
    // The seek gives the first row at or after t, which may lie far later, so its time is compared
    // before anything is written.
    if (!SeekNearest(t) || !SameTime(RowTime(), t))
        return;
    const int newFlags = orFlags ? (flagsField->AsInteger() | flags) : flags;
    table->Edit();
    // WriteRow sets the time as well: a row at 12:00:00.004 edited with t = 12:00:00.000 moves to
    // the key of t.
    WriteRow(t, stored, newFlags);
}

void TTmpSensorData::SetCurrentValue(std::uint16_t flags, bool orFlags, double value)
{
    if (!HasRows())
        return;
    const float stored = UndoChain(static_cast<float>(value));
    // ORing can only add marks; to clear one, the caller passes the full flags with orFlags false.
    const int newFlags = orFlags ? (flagsField->AsInteger() | flags) : flags;
    table->Edit();
    valueField->SetAsFloat(stored);
    flagsField->SetAsInteger(newFlags & 0xFFFF);
    PostOrCancel(*table);
}

void TTmpSensorData::SetCurrentFlags(std::uint16_t flags, bool orFlags)
{
    if (!HasRows())
        return;
    const int newFlags = orFlags ? (flagsField->AsInteger() | flags) : flags;
    table->Edit();
    flagsField->SetAsInteger(newFlags & 0xFFFF);
    PostOrCancel(*table);
}

void TTmpSensorData::DeleteRange(double from, double to)
{
    if (!SeekNearest(from))
        return;
    while (!table->Eof()) {
        const double t = RowTime();
        if (!TimeNotBefore(t, from) || !TimeNotAfter(t, to))
            break;
        // Deleting brings the following row up as the current one, so there is no Next here; with
        // one, every second row would be skipped. The rows are in time order, so the first one
        // outside the range ends the loop.
        table->Delete();
    }
}

void TTmpSensorData::FillMissingOfDay(double day)
{
    if (BlockInterval <= 0)
        return;
    // An interval of 600 (one minute) gives 864000 / 600 = 1440 points, the last of them the next
    // midnight.
    const int points = TenthsPerDay / BlockInterval;
    const double midnight = std::trunc(day);
    InOneTransaction([&] {
        for (int k = 1; k <= points; ++k) {
            // Each time is computed from midnight by multiplication, so rounding errors do not add
            // up along the day, and is rounded so that it meets the key of an existing row.
            const double t = RoundToMilliseconds(midnight + double(k) * BlockInterval / TenthsPerDay);
            if (table->FindKey({TableTimeKey(t)}))
                continue;
            table->Append();
            WriteRow(t, 0, vfPlaceholder);
        }
    });
}

void TTmpSensorData::InOneTransaction(const std::function<void()>& write)
{
    // A nested call just runs its writes. If it throws and write lets the exception through, the
    // outer call rolls back everything, including the rows written before it.
    if (transactionDepth > 0) {
        write();
        return;
    }
    table->StartTransaction();
    transactionDepth = 1;
    try {
        write();
        // Reset before the commit, so a later call starts a transaction of its own; a commit that
        // throws is rolled back below.
        transactionDepth = 0;
        table->Commit();
    } catch (...) {
        transactionDepth = 0;
        table->Rollback();
        throw;
    }
}

namespace {

// A user who deleted days in the editor is asked before each of them goes from the store.
TDayWriterSettings WithDeleteDayQuestion(TDayWriterSettings settings)
{
    // A question supplied by the caller is kept, and an unattended run gets none. The default
    // answer is No, which keeps the day.
    if (!settings.ConfirmDeleteDay && !settings.Unattended)
        settings.ConfirmDeleteDay = [](double day) { return AskUser({.Text = DeleteDayQuestion(day), .NoByDefault = true}); };
    return settings;
}

}  // namespace

namespace {

TDayWriterSettings SaveSettings(std::int32_t interval, bool computed, bool allDays, bool keepNoOriginal,
                                TDayWriterSettings extra)
{
    extra = WithDeleteDayQuestion(std::move(extra));
    extra.StorageInterval = interval;
    extra.Computed = computed;
    extra.AllDays = allDays;
    extra.NoOriginal = keepNoOriginal;
    return extra;
}

}  // namespace

TDayWriterResult SaveRowsToSensor(TValueRowSource& rows, std::int32_t interval, const QString& stationFolder,
                                  const QString& sensor, bool computed, bool allDays, bool keepNoOriginal,
                                  TDayWriterSettings extra)
{
    // When an exception leaves before Finish, the writer's destructor rolls back what was not
    // committed.
    TSensorStoreWriter writer(stationFolder, sensor,
                              SaveSettings(interval, computed, allDays, keepNoOriginal, std::move(extra)),
                              rows.RowCount());
    writer.AddAll(rows);
    return writer.Finish();
}

TDayWriterResult TTmpSensorData::SaveToSensor(const QString& stationFolder, const QString& sensor,
                                              bool computed, bool allDays, bool keepNoOriginal,
                                              TDayWriterSettings extra)
{
    // The buffer is read on worker threads while the days before are written; the callbacks,
    // which may show a question or a progress window, run with a worker that shares the buffer's
    // connection paused.
    TReadAheadValueRows rows(storage.Table());
    // Declared after rows, so the writer, whose callbacks pass through rows, is destroyed first.
    TSensorStoreWriter writer(
        stationFolder, sensor,
        rows.PausedAroundCallbacks(SaveSettings(BlockInterval, computed, allDays, keepNoOriginal, std::move(extra))),
        rows.RowCount());
    rows.AddAllTo(writer);
    return writer.Finish();
}
