#include "comm/polling/AzaConfigEditor.h"

#include "comm/records/CommRecords.h"
#include "core/base/LangTexts.h"
#include "platform/table/Table.h"

namespace {

constexpr int NewText = 389;

bool TimeTextInRange(const QString& text)
{
    bool hoursOk = false, minutesOk = false;
    const int hours = text.left(2).trimmed().toInt(&hoursOk);
    const int minutes = text.mid(3, 2).trimmed().toInt(&minutesOk);
    return hoursOk && minutesOk && hours <= 23 && minutes < 60;
}

// The stored configuration n, or none when it cannot be read.
bool ReadStored(int number, TAZAObj& stored)
{
    try {
        ReadAzaConfig(stored, number);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

}  // namespace

void TAzaConfigEditor::NewConfig(int workspace)
{
    config = TAZAObj{};
    config.Params.Name = NewConfigName();
    config.Params.Number = -1;
    config.Params.Workspace = workspace;
    config.Params.PathNumber = -1;
    config.Params.DialPauseMinutes = 1;
}

void TAzaConfigEditor::LoadConfig(int number)
{
    config = TAZAObj{};
    ReadAzaConfig(config, number);
}

void TAzaConfigEditor::AddEntry(const QString& station, const QString& stationName, const QString& sensor,
                                const QString& sensorName)
{
    TAZAEntry entry;
    entry.Index = LowestFreeIndex(config.Entries);
    entry.StationNumber = station.trimmed().toUpper();
    entry.StationName = stationName;
    entry.SensorNumber = sensor.trimmed().toUpper();
    entry.SensorName = sensorName;
    config.Entries.push_back(entry);
}

void TAzaConfigEditor::RemoveEntry(int row)
{
    if (row >= 0 && row < int(config.Entries.size()))
        config.Entries.erase(config.Entries.begin() + row);
}

bool TAzaConfigEditor::Editable(const std::function<bool(int number)>& jobLoaded) const
{
    return config.Params.Number < 0 || !jobLoaded(config.Params.Number);
}

TAzaConfigEditor::TSaveResult TAzaConfigEditor::Save()
{
    int freeNumber = -1;
    for (int n = 0; n < AzaConfigCount; ++n) {
        TAZAObj other;
        if (!ReadStored(n, other)) {
            if (freeNumber < 0)
                freeNumber = n;
            continue;
        }
        if (n != config.Params.Number && other.Params.Name.compare(config.Params.Name, Qt::CaseInsensitive) == 0)
            return TSaveResult::DuplicateName;
    }
    TAZAObj stored;
    if (config.Params.Number < 0) {
        if (freeNumber < 0)
            return TSaveResult::NoFreeNumber;
        config.Params.Number = freeNumber;
        config.LastCall = config.NextStandard = config.NextLimit = config.NextFixed = config.NextDateValue = -1;
        config.LimitTriggered = config.Connections = config.ConnectionErrors = config.BlockRepeats = 0;
    } else if (ReadStored(config.Params.Number, stored)) {
        config.LastCall = stored.LastCall;
        config.NextStandard = stored.NextStandard;
        config.NextLimit = stored.NextLimit;
        config.NextFixed = stored.NextFixed;
        config.NextDateValue = stored.NextDateValue;
        config.LimitTriggered = stored.LimitTriggered;
        config.Connections = stored.Connections;
        config.ConnectionErrors = stored.ConnectionErrors;
        config.BlockRepeats = stored.BlockRepeats;
        // Entries that stay keep their run state, so their next read goes on where it stopped.
        for (TAZAEntry& e : config.Entries)
            for (const TAZAEntry& old : stored.Entries)
                if (old.Index == e.Index) {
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
    config.Status = 0;
    config.DialCounter = 0;
    for (TAZAEntry& e : config.Entries)
        e.DueBits = 0;
    WriteAzaConfig(config, config.Params.Number);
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
    return minutes == AzaTimeNotSet ? QString() : MinutesToHHMM(minutes);
}

QString NewConfigName()
{
    return LangText(NewText);
}
