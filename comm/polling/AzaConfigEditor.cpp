/*
 * Keeps one polling configuration in memory while it is edited and writes it back to its table.
 * NewConfig or LoadConfig fills the record, AddEntry and RemoveEntry change its entries, and Save
 * compares it with the stored configurations before writing. A number of -1 marks a configuration
 * that has no table yet. The set of added indexes ties these steps together: it tells Save which
 * entries must not inherit the run state stored under their index. The free functions at the end
 * check and show the schedule's time texts.
 */
#include "comm/polling/AzaConfigEditor.h"

#include "comm/records/CommRecords.h"
#include "comm/records/ConfigTables.h"
#include "core/base/LangTexts.h"
#include "platform/table/Table.h"

namespace {

// Hours are the first two characters and minutes the fourth and fifth; the separator is not looked
// at. Blanks are trimmed, so " 7:05" passes, but "7:05" fails because its first two characters
// "7:" are no number.
bool TimeTextInRange(const QString& text)
{
    bool hoursOk = false, minutesOk = false;
    const int hours = text.left(2).trimmed().toInt(&hoursOk);
    const int minutes = text.mid(3, 2).trimmed().toInt(&minutesOk);
    return hoursOk && minutesOk && hours <= 23 && minutes < 60;
}

// The stored configuration n, or none when its table does not exist. A table that exists but
// cannot be read (a job or another user holds it) raises its error: it is never taken as free.
bool ReadStored(int number, TAZAObj& stored)
{
    if (!ProgramDataTable(AzaConfigTableName(number), false)->Exists())
        return false;
    ReadAzaConfig(stored, number);
    return true;
}

}  // namespace

void TAzaConfigEditor::NewConfig(int workspace)
{
    config = TAZAObj{};
    config.Params.Name = NewConfigName();
    // Save takes a negative number as the sign to look for a free one, and Editable lets such a
    // configuration be changed without asking for its job.
    config.Params.Number = -1;
    config.Params.Workspace = workspace;
    // Path and dial pause deliberately differ here from the record's own defaults of 1 and 3.
    config.Params.PathNumber = -1;
    config.Params.DialPauseMinutes = 1;
    addedIndexes.clear();
}

void TAzaConfigEditor::LoadConfig(int number)
{
    // Cleared before the read, so nothing of the configuration edited before is left, even when
    // the read raises its error.
    config = TAZAObj{};
    addedIndexes.clear();
    ReadAzaConfig(config, number);
}

void TAzaConfigEditor::AddEntry(const QString& station, const QString& stationName, const QString& sensor,
                                const QString& sensorName)
{
    TAZAEntry entry;
    // Gaps are filled first: with 0, 1 and 3 in use the new entry gets 2. It may so take the index
    // of a removed entry, which is why the index is also noted as added.
    entry.Index = LowestFreeIndex(config.Entries);
    entry.StationNumber = station.trimmed().toUpper();
    entry.StationName = stationName;
    entry.SensorNumber = sensor.trimmed().toUpper();
    entry.SensorName = sensorName;
    config.Entries.push_back(entry);
    addedIndexes.insert(entry.Index);
}

void TAzaConfigEditor::RemoveEntry(int row)
{
    if (row < 0 || row >= int(config.Entries.size()))
        return;
    // Must come before the erase, as the index is read from the entry itself; the row is only its
    // position in the list.
    addedIndexes.erase(config.Entries[size_t(row)].Index);
    config.Entries.erase(config.Entries.begin() + row);
}

bool TAzaConfigEditor::Editable(const std::function<bool(int number)>& jobLoaded) const
{
    return config.Params.Number < 0 || !jobLoaded(config.Params.Number);
}

TAzaConfigEditor::TSaveResult TAzaConfigEditor::Save()
{
    int freeNumber = -1;
    // Goes on through all numbers after a free one is found, because the name has to be compared
    // with every stored configuration. A table that cannot be read ends the save here, before
    // anything is written.
    for (int n = 0; n < AzaConfigCount; ++n) {
        TAZAObj other;
        if (!ReadStored(n, other)) {
            if (freeNumber < 0)
                freeNumber = n;
            continue;
        }
        // The configuration's own table is passed over, so saving under an unchanged name works. A
        // new one has -1 here and is compared with all.
        if (n != config.Params.Number && other.Params.Name == config.Params.Name)
            return TSaveResult::DuplicateName;
    }
    // Worked on a copy: a save that fails leaves the configuration as it was, a new one new.
    TAZAObj saving = config;
    TAZAObj stored;
    if (saving.Params.Number < 0) {
        if (freeNumber < 0)
            return TSaveResult::NoFreeNumber;
        saving.Params.Number = freeNumber;
        saving.LastCall = saving.NextStandard = saving.NextLimit = saving.NextFixed = saving.NextDateValue = -1;
        saving.LimitTriggered = saving.Connections = saving.ConnectionErrors = saving.BlockRepeats = 0;
    } else if (ReadStored(saving.Params.Number, stored)) {
        // The run state is taken from the table, not from the copy loaded for editing, since a run
        // may have saved newer values in between.
        saving.LastCall = stored.LastCall;
        saving.NextStandard = stored.NextStandard;
        saving.NextLimit = stored.NextLimit;
        saving.NextFixed = stored.NextFixed;
        saving.NextDateValue = stored.NextDateValue;
        saving.LimitTriggered = stored.LimitTriggered;
        saving.Connections = stored.Connections;
        saving.ConnectionErrors = stored.ConnectionErrors;
        saving.BlockRepeats = stored.BlockRepeats;
        // Entries that stay keep their run state, so their next read goes on where it stopped. An
        // entry added meanwhile starts afresh, even where it took the index of one removed.
        for (TAZAEntry& e : saving.Entries)
            for (const TAZAEntry& old : stored.Entries)
                if (old.Index == e.Index && !addedIndexes.contains(e.Index)) {
                    e.LastCall = old.LastCall;
                    e.StoredReadOkUntil = old.StoredReadOkUntil;
                    e.StoredValue = old.StoredValue;
                    e.StoredValueTime = old.StoredValueTime;
                    e.InstantValue = old.InstantValue;
                    e.InstantValueTime = old.InstantValueTime;
                    e.DateValue_ = old.DateValue_;
                    e.DateValueTime = old.DateValueTime;
                    e.LimitTriggered = old.LimitTriggered;
                    break;
                }
    }
    // A pending redial does not outlast a save: status, dial counter and due bits start from zero,
    // and the next StartRun sets the bits from the schedule.
    saving.Status = 0;
    saving.DialCounter = 0;
    for (TAZAEntry& e : saving.Entries)
        e.DueBits = 0;
    WriteAzaConfig(saving, saving.Params.Number);
    // Reached only when the write raised no error. Until then the edited record and the added
    // indexes stay as they were, so a repeated save decides the same way.
    config = std::move(saving);
    // The added entries are now in the table, so the next save keeps their run state like that of
    // the others.
    addedIndexes.clear();
    return TSaveResult::Saved;
}

QString CheckedOffsetText(const QString& text)
{
    return TimeTextInRange(text) ? text : QStringLiteral("00:00");
}

QString CheckedFixedTimeText(const QString& text)
{
    return TimeTextInRange(text) ? text : QString();
}

QString FixedTimeText(int minutes)
{
    // 1799 is 29 * 60 + 59, beyond any time of the day, so it cannot be mistaken for a real read
    // time.
    return minutes == AzaTimeNotSet ? QString() : MinutesToHHMM(minutes);
}

QString NewConfigName()
{
    return QStringLiteral("Neu / new / nouveau");
}
