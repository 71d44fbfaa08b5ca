/*
 * Keeps one information table open and moves its rows between storage and the graph window.
 * LoadRange copies a period into memory with values converted to display units, and WriteEntry
 * converts them back. The loaded entries are a copy: WriteEntry and DeleteEntry change just the
 * table, so a caller must clear and load again to see the result. Loading, searching and writing
 * share the table's current row, so each of them moves it.
 */
#include "shell/info/InfoData.h"

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/series/SensorDataUnit.h"
#include "platform/table/Table.h"

QString InfoTableName(const QString& sensor)
{
    return sensor.isEmpty() ? QStringLiteral("MSINFO") : QStringLiteral("INFO") + CheckedSensorNumber(sensor);
}

TInfoData::TInfoData(const QString& stationFolder, const QString& sensor, TSensorData* cursor) : cursor(cursor)
{
    table = std::make_unique<TTable>();
    table->DatabaseName = stationFolder;
    table->TableName = InfoTableName(sensor);
    table->Open();
}

// Defined here because the header merely declares TTable, and unique_ptr needs the complete type
// to delete it.
TInfoData::~TInfoData() = default;

void TInfoData::Clear()
{
    entries.clear();
    loadedFrom = loadedTo = 0;
}

bool TInfoData::KeepsKind(int kind) const
{
    switch (kind) {
    case ikText: return KindFilter == ifAll || KindFilter == ifTexts;
    case ikSound: return KindFilter == ifAll || KindFilter == ifSounds;
    case ikImage: return KindFilter == ifAll || KindFilter == ifImages;
    default: return false;
    }
}

// The missing marker bypasses the conversion; a converted marker would no longer compare equal to
// MissingInfoValue and would show up as a real value.
float TInfoData::DisplayValue(float stored, double time) const
{
    if (stored == MissingInfoValue || !cursor)
        return stored;
    return float(cursor->TransformValue(stored, time));
}

float TInfoData::StoredValue(float shown, double time) const
{
    if (shown == MissingInfoValue || !cursor)
        return shown;
    return float(cursor->ReTransformValue(shown, time));
}

void TInfoData::LoadRange(double from, double to)
{
    // The range is recorded before the early return, so CoversRange also holds for a period that
    // yielded no entries.
    loadedFrom = from;
    loadedTo = to;
    if (KindFilter == ifNone || table->IsEmpty())
        return;
    // Starts a tenth of a second late because an entry at from itself is excluded; the TimeAfter
    // test below skips a row that still falls on it.
    table->FindNearest({QVariant(from + TenthOfSecond)});
    for (; !table->Eof(); table->Next()) {
        const double t = table->FieldByName("DATETIME").AsDateTime();
        // Stopping at the first row past the end relies on the rows coming in ascending time.
        if (!TimeNotAfter(t, to))
            break;
        if (!TimeAfter(t, from))
            continue;
        TV3Info info;
        info.Time = t;
        info.Kind = table->FieldByName("INFOTYPE").AsInteger();
        if (!KeepsKind(info.Kind))
            continue;
        info.Subtype = table->FieldByName("SUBTYPE").AsInteger();
        info.Value = DisplayValue(float(table->FieldByName("VALUE").AsFloat()), t);
        info.Value2 = DisplayValue(float(table->FieldByName("VALUE2").AsFloat()), t);
        info.NewValue = DisplayValue(float(table->FieldByName("NEWVALUE").AsFloat()), t);
        info.ShownValue = info.NewValue != MissingInfoValue ? info.NewValue : info.Value;
        info.Note = table->FieldByName("NOTE").AsString();
        entries.push_back(info);
    }
}

bool TInfoData::CoversRange(double from, double to) const
{
    return TimeNotBefore(from, loadedFrom) && TimeNotAfter(to, loadedTo);
}

void TInfoData::DeleteEntry(double time)
{
    if (table->Locate({QStringLiteral("DATETIME")}, {QVariant(time)}))
        table->Delete();
}

bool TInfoData::HasEntryAt(double time) const
{
    return table->Locate({QStringLiteral("DATETIME")}, {QVariant(time)});
}

std::optional<TInfoContent> TInfoData::ContentAt(double time) const
{
    // A successful HasEntryAt leaves the table on the found row, and the fields below are read
    // from there.
    if (!HasEntryAt(time))
        return std::nullopt;
    return TInfoContent{table->FieldByName("DATA").AsBytes(), table->FieldByName("NEWDATA").AsBytes(),
                        table->FieldByName("EXTRA").AsString()};
}

void TInfoData::WriteEntry(const TInfoDraft& draft, std::optional<double> originalTime)
{
    // If the original row no longer exists, the draft is appended as a new row instead of being
    // lost.
    if (originalTime && table->Locate({QStringLiteral("DATETIME")}, {QVariant(*originalTime)}))
        table->Edit();
    else
        table->Append();
    const double t = draft.Time;
    table->FieldByName("DATETIME").SetAsDateTime(t);
    table->FieldByName("INFOTYPE").SetAsInteger(draft.Kind);
    table->FieldByName("SUBTYPE").SetAsInteger(draft.Subtype);
    // Values are converted back at the draft's time, not the original one, because LoadRange will
    // convert them at the time stored in the row.
    table->FieldByName("VALUE").SetAsFloat(StoredValue(draft.Value, t));
    table->FieldByName("VALUE2").SetAsFloat(StoredValue(draft.Value2, t));
    table->FieldByName("NEWVALUE").SetAsFloat(StoredValue(draft.NewValue, t));
    table->FieldByName("NOTE").SetAsString(draft.Note.trimmed().left(80));
    if (draft.Data)
        table->FieldByName("DATA").SetAsBytes(*draft.Data);
    if (draft.NewData)
        table->FieldByName("NEWDATA").SetAsBytes(*draft.NewData);
    if (draft.Extra)
        table->FieldByName("EXTRA").SetAsString(*draft.Extra);
    table->Post();
}
