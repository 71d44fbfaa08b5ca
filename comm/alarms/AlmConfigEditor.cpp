/*
 * Holds one alarm configuration in memory while it is edited. NewConfig or LoadConfig replaces it,
 * AddEntry and RemoveEntry change its entries, and Save writes it to the table of its number. A
 * negative number marks a configuration that has not been saved yet: MaySave then skips the job
 * check, and Save picks a number. Save does not look at the job state itself, so callers ask
 * MaySave first.
 */
#include "comm/alarms/AlmConfigEditor.h"

#include "comm/alarms/ConfigList.h"
#include "comm/polling/AzaConfigEditor.h"

void TAlmConfigEditor::NewConfig()
{
    config = TAlmObj{};
    config.Params.Name = NewConfigName();
    config.Params.Number = -1;
    config.Params.PathNumber = -1;
}

void TAlmConfigEditor::LoadConfig(int number)
{
    // Starts from a blank object, so nothing of the configuration edited before can survive the
    // read.
    config = TAlmObj{};
    ReadAlarmConfig(config, number);
}

bool TAlmConfigEditor::MaySave() const
{
    return config.Params.Number < 0 || ConfigJobState(TConfigKind::Alarm, config.Params.Number) == JobNotLoaded;
}

bool TAlmConfigEditor::AddEntry(int workspace, const QString& station, const QString& stationName,
                                const QString& sensor, const QString& sensorName)
{
    // Case and surrounding blanks do not count: " a1" and "A1" are the same station. The workspace
    // is not compared.
    for (const TAlmEntry& e : config.Entries)
        if (e.StationNumber.trimmed().toUpper() == station.trimmed().toUpper() &&
            e.SensorNumber.trimmed().toUpper() == sensor.trimmed().toUpper())
            return false;
    TAlmEntry entry;
    entry.Index = LowestFreeIndex(config.Entries);
    // Padded on the left to two characters: 7 becomes " 7", 12 stays "12".
    entry.Workspace = QString::number(workspace).rightJustified(2, QLatin1Char(' '));
    entry.StationNumber = station.trimmed().toUpper();
    entry.StationName = stationName;
    entry.SensorNumber = sensor.trimmed().toUpper();
    entry.SensorName = sensorName;
    config.Entries.push_back(entry);
    return true;
}

void TAlmConfigEditor::RemoveEntry(int row)
{
    if (row >= 0 && row < int(config.Entries.size()))
        config.Entries.erase(config.Entries.begin() + row);
}

TAlmConfigEditor::TSaveResult TAlmConfigEditor::Save()
{
    if (!MayChangeConfig(TConfigKind::Alarm, 0))
        return TSaveResult::NoRight;
    if (FindAlmConfigByName(config.Params.Name, config.Params.Number) >= 0)
        return TSaveResult::DuplicateName;
    if (config.Params.Number < 0) {
        const int number = FirstFreeAlmConfigNumber();
        if (number < 0)
            return TSaveResult::NoFreeNumber;
        config.Params.Number = number;
    }
    WriteAlarmConfig(config, config.Params.Number);
    return TSaveResult::Saved;
}

QString AlmEntryText(const TAlmEntry& e)
{
    return e.Workspace + QStringLiteral(" / ") + e.StationNumber + QStringLiteral(" / ") + e.SensorNumber;
}
