/*
 * Imports alarm, information and station alarm files into the alarm list and the stations'
 * information tables. Each import first has the workspace loaded if needed, then reads the tagged
 * text, and at the end hands the file to FinishFile, which moves or deletes it. In alarm and
 * information files a failing block is noted in lastError and the next one is still taken. A limit
 * alarm whose sensor is in the tree is also written as an information entry and passed on as a new
 * value.
 */
#include "shell/autoimport/AlarmInfoFiles.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/NewValues.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "intake/import/ImportFileMoves.h"
#include "platform/table/Table.h"

#include <QFile>
#include <optional>

namespace {

// Without an alarm list service the message is dropped silently. The defaults serve the import's
// own error messages; real alarms pass store 1 and type 100.
void Notice(int workspace, const QString& station, const QString& sensor, const QString& message, int store = 0,
            int notify = 0, int type = 0)
{
    if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
        std::lock_guard lock(AlarmListLock);
        alarms->AddAlarmListEntry(type, 0, NowDateTime(), workspace, station, sensor, message, 0, notify, store);
    }
}

QString Tag(const QString& tag, const QString& block)
{
    return GetTagValue(tag, block, true).trimmed();
}

// The decimal separator is adapted before parsing, and text that is no number gives the fallback,
// so callers choose between 0 and MissingValue.
double NumberOr(const QString& text, double fallback)
{
    double value = 0;
    return TryStrToFloatLocal(NormalizeDecimalSeparator(text), value) ? value : fallback;
}

// A time the parser rejects becomes 0 and does not fail the block.
double TagTime(const QString& block)
{
    try {
        return ParseYYYYMMDDHHNNSS(Tag("DATETIME", block));
    } catch (const EConvertError&) {
        return 0;
    }
}

// The blocks of a file: every "<NAME>...</NAME>" in turn.
QStringList Blocks(const QString& tag, QString text)
{
    // ExtractTagValue takes the found block out of text, which is why text is passed by value; an
    // empty result ends the loop.
    QStringList blocks;
    for (QString block = ExtractTagValue(tag, text, true); !block.isEmpty(); block = ExtractTagValue(tag, text, true))
        blocks << block;
    return blocks;
}

// "Error" when a block failed (the last error is reported), otherwise "Done" with moveToDone;
// the file is deleted once its copy is complete.
void FinishFile(int workspace, const QString& fileName, const QString& lastError, const QString& station,
                const QString& sensor, bool moveToDone)
{
    // An error outweighs moveToDone: with one failed block among ten, the whole file goes to the
    // error folder although the other nine have been imported.
    if (!lastError.isEmpty()) {
        Notice(workspace, station, sensor, lastError);
        MoveIntoSubfolder(fileName, ErrorFolderName);
    } else if (moveToDone) {
        MoveIntoSubfolder(fileName, DoneFolderName);
    } else {
        DeleteImportedFile(fileName);
    }
}

// A file may name a workspace whose content is loaded on demand and not loaded yet: its nodes give
// the number format, the station's name and whether an information entry and a new value follow.
void LoadWorkspaceWhenNeeded(int workspace)
{
    TStationTree* tree = MainStationTree();
    // ValidWorkspace must come before the array access, since the number comes from the caller
    // unchecked.
    if (!tree || !ValidWorkspace(workspace) || WorkspaceLoaded[size_t(workspace)])
        return;
    try {
        if (TTreeNode* node = FindWorkspaceNode(*tree, workspace))
            LoadWorkspaceContent(tree, workspace, node);
    } catch (const std::exception&) {
        // The file is still taken; only what needs the sensor's node is left out.
    }
}

// One decimal without the sensor's node, else the sensor's own number of decimals (none included).
QString NumberFormatFor(int workspace, const QString& station, const QString& sensor, double value)
{
    // With two decimals 3.14159 becomes "3.14", or "3,14" where the comma is the separator;
    // without a node it becomes "3.1". QString::number writes a point whatever the locale, hence
    // the replacement.
    int decimals = 1;
    if (TStationTree* tree = MainStationTree())
        if (TTreeNode* node = FindSensorNode(*tree, workspace, station, sensor))
            if (const auto* s = dynamic_cast<const TSensor*>(node->Data().get()))
                decimals = std::clamp(s->PostDigits, 0, 10);
    return QString::number(value, 'f', decimals).replace('.', FormatSettings().DecimalSeparator);
}

// The number checked by the helper, or empty when it cannot name a folder.
bool CheckedNumbers(const QString& block, QString& station, QString& sensor, bool sensorRequired)
{
    const QString rawSensor = Tag("SENSOR", block);
    if (!TryStationNumber(Tag("STATION", block), station))
        return false;
    // The callers reuse these variables from block to block, so the previous block's sensor must
    // not remain when this one names none.
    sensor.clear();
    if (rawSensor.isEmpty())
        return !sensorRequired;
    return TrySensorNumber(rawSensor, sensor);
}

} // namespace

// Returns the error text, empty on success. Exceptions are turned into text here, so a failed
// entry does not stop the remaining blocks of the file.
QString AddInfoEntry(int workspace, const QString& station, const QString& sensor, double time, double value,
                     double value2, double newValue, const QString& note, const QStringList& data,
                     const QStringList& newData)
{
    QString folder;
    try {
        folder = GetStationDir(workspace, station);
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    if (!QFile::exists(folder))
        return LangText1(487, folder);
    // Entries about the station as a whole go to MSINFO, those of sensor "0012" to INFO0012. The
    // table is created with its first entry.
    const QString tableName = sensor.isEmpty() ? QStringLiteral("MSINFO") : "INFO" + sensor;
    try {
        if (!StoredFileExists(folder, tableName + ".DB"))
            CreateInfoDataTable(folder, tableName);
        TTable table;
        table.DatabaseName = WithoutTrailingSlash(folder);
        table.TableName = tableName;
        table.Open();
        // DATETIME identifies the row: a second entry for the same time overwrites the first, so
        // importing a file again adds no duplicate.
        if (table.Locate({QStringLiteral("DATETIME")}, {time}))
            table.Edit();
        else
            table.Append();
        table.FieldByName("DATETIME").SetAsDateTime(time);
        table.FieldByName("INFOTYPE").SetAsInteger(0);
        table.FieldByName("VALUE").SetAsFloat(value);
        table.FieldByName("VALUE2").SetAsFloat(value2);
        table.FieldByName("NEWVALUE").SetAsFloat(newValue);
        table.FieldByName("NOTE").SetAsString(note.trimmed());
        // Empty lists leave the field untouched, so an overwritten row keeps the longer texts it
        // already had.
        if (!data.isEmpty())
            table.FieldByName("DATA").SetAsString(data.join("\r\n"));
        if (!newData.isEmpty())
            table.FieldByName("NEWDATA").SetAsString(newData.join("\r\n"));
        table.Post();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// The start flag picks between two texts for "D", "E" and the general case at the end, which also
// takes an empty or unknown type; "G", "T" and "S" ignore it.
QString LimitAlarmMessage(const QString& limitType, bool start, const QString& value, const QString& limit,
                          double time)
{
    const QString when = FormatDateUser(time) + ' ' + FormatTimeUser(time);
    if (limitType == "D")
        return LangText3(start ? 1235 : 1236, value, limit, when);
    if (limitType == "G")
        return LangText1(1237, value);
    if (limitType == "T")
        return QStringLiteral("TESTALARM");
    if (limitType == "S")
        return "STATUS: " + value;
    if (limitType == "E")
        return start ? QStringLiteral("ERROR START") : QStringLiteral("ERROR END");
    return LangText3(start ? 1233 : 1234, value, limit, when);
}

// Splits "3-1" into channel 3 and state 1. Text without a hyphen, an empty side, a state such as 2
// or a channel outside 1..MaxStatusChannels gives false; the outputs may have been written by then
// and must not be used.
bool ReadStatusValue(const QString& value, int& channel, int& state)
{
    const qsizetype hyphen = value.indexOf('-');
    if (hyphen < 0)
        return false;
    bool channelRead = false, stateRead = false;
    channel = value.left(hyphen).trimmed().toInt(&channelRead);
    state = value.mid(hyphen + 1, 5).trimmed().toInt(&stateRead);
    return channelRead && stateRead && channel >= 1 && channel <= MaxStatusChannels && (state == 0 || state == 1);
}

QString StatusChannelMessage(const TStatusChannel& channel, int state)
{
    return LangText(693) + ": " + channel.ChannelName.trimmed() + ": " +
           (state == 1 ? channel.ChannelText1 : channel.ChannelText0).trimmed();
}

namespace {

// The status text of a block that names a channel; none when the sensor's record cannot be read.
std::optional<QString> StatusMessageOfSensor(int workspace, const QString& station, const QString& sensor,
                                             int channel, int state)
{
    // The channel must have passed ReadStatusValue, because it indexes StatusChannels below
    // without another check.
    TSsParameter params;
    try {
        if (!ReadSensorParams(nullptr, GetStationDir(workspace, station), sensor, workspace, params))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return StatusChannelMessage(params.StatusChannels[channel], state);
}

} // namespace

void ImportAlarmFile(int workspace, const QString& fileName, int notifyAddress, bool moveToDone)
{
    // Must come before the blocks are read: number formats and the test for the sensor's node
    // depend on the loaded tree.
    LoadWorkspaceWhenNeeded(workspace);
    QString lastError, station, sensor;
    for (const QString& block : Blocks("ALARM", ReadSystemTextFile(fileName).join("\n"))) {
        // Other alarm types are passed over without an error, so a file holding nothing else still
        // ends as a success.
        if (Tag("ALARMTYPE", block).toUpper() != "LIMIT")
            continue;
        if (!CheckedNumbers(block, station, sensor, true)) {
            // The message quotes the tags as written, since the checked numbers are not valid
            // after a failure.
            lastError = LangText(624) + ' ' + Tag("STATION", block) + '/' + Tag("SENSOR", block);
            continue;
        }
        const double time = TagTime(block);
        const QString limitType = Tag("LIMITTYPE", block).toUpper();
        const double value = NumberOr(Tag("VALUE", block), 0);
        // A status value stays as text because its channel and state are read from it below; other
        // values get the sensor's decimals.
        const QString valueText =
            limitType == "S" ? Tag("VALUE", block) : NumberFormatFor(workspace, station, sensor, value);
        QString message;
        int channel = 0, state = 0;
        // A status that does not have the channel-state form falls through to LimitAlarmMessage
        // and is reported as "STATUS: " with its raw text.
        if (limitType == "S" && ReadStatusValue(valueText, channel, state)) {
            const std::optional<QString> status = StatusMessageOfSensor(workspace, station, sensor, channel, state);
            if (!status) {
                lastError = LangText(624) + ' ' + station + '/' + sensor;
                // When the sensor's record cannot be read, the block gives no alarm, entry or new
                // value, only the error.
                continue;
            }
            message = *status;
        } else {
            // "S" in EVENTTYPE marks the start of the alarm and has nothing to do with limit type
            // "S"; anything else counts as the end.
            message = LimitAlarmMessage(
                limitType, Tag("EVENTTYPE", block).toUpper() == "S", valueText,
                NumberFormatFor(workspace, station, sensor, NumberOr(Tag("LIMITVALUE", block), 0)), time);
        }
        // Sent before the node is looked up, so an alarm for a sensor that is not in the tree is
        // still reported.
        Notice(workspace, station, sensor, message, 1, notifyAddress, 100);
        TStationTree* tree = MainStationTree();
        if (tree != nullptr && FindSensorNode(*tree, workspace, station, sensor) != nullptr) {
            const QString error =
                AddInfoEntry(workspace, station, sensor, time, value, MissingValue, MissingValue, message, {}, {});
            if (!error.isEmpty())
                lastError = error;
            // Runs even when the information entry failed; that failure only decides where the
            // file goes.
            ProcessNewValue(workspace, station, sensor, float(value), time, false, true);
        }
    }
    FinishFile(workspace, fileName, lastError, station, sensor, moveToDone);
}

namespace {

// The station's own file comes first and the workspace's file is asked when that gives no text.
// Codes are looked up in upper case. The notices sent here do not count as an error of the
// imported file.
QString LookupObserverText(int workspace, const QString& station, const QString& code)
{
    QString stationFolder;
    try {
        // If this throws, the folder stays empty and the station's file is left out of the lookup.
        stationFolder = GetStationDir(workspace, station);
    } catch (const std::exception&) {
    }
    const QString inStation = StoredFilePath(stationFolder, QStringLiteral("ObserverTexts.txt"));
    const QString inWorkspace = StoredFilePath(WorkspaceFolder(workspace), QStringLiteral("ObserverTexts.txt"));
    QString text;
    if (!stationFolder.isEmpty() && QFile::exists(inStation))
        text = ReadKeyValueFile(inStation).value(code.toUpper());
    if (text.isEmpty() && QFile::exists(inWorkspace)) {
        text = ReadKeyValueFile(inWorkspace).value(code.toUpper());
        if (text.isEmpty())
            Notice(workspace, station, QString(), LangText1(1276, code));
    } else if (text.isEmpty() && !QFile::exists(inStation)) {
        Notice(workspace, station, QString(), LangText(1275));
    }
    return text;
}

} // namespace

void ImportInfoFile(int workspace, const QString& fileName, bool moveToDone)
{
    LoadWorkspaceWhenNeeded(workspace);
    QString lastError, station, sensor;
    for (const QString& block : Blocks("INFO", ReadSystemTextFile(fileName).join("\n"))) {
        if (Tag("TYPE", block).toUpper() != "TEXT")
            continue;
        // Here the sensor may be missing, and the entry then belongs to the station; a sensor
        // number that is given must still be valid.
        if (!CheckedNumbers(block, station, sensor, false)) {
            lastError = LangText(624) + ' ' + Tag("STATION", block) + '/' + Tag("SENSOR", block);
            continue;
        }
        QString note = Tag("NOTE", block);
        const QString code = Tag("NOTECODE", block);
        if (!code.isEmpty()) {
            const QString text = LookupObserverText(workspace, station, code);
            if (!text.isEmpty())
                note = text;
            else if (!note.isEmpty())
                note = "Code: " + code;
        }
        // MissingValue stands for an absent or unreadable number, so a real 0 stays distinct when
        // the note is chosen below.
        const double original = NumberOr(Tag("ORIGINALVALUE", block), MissingValue);
        const double corrected = NumberOr(Tag("CORRECTEDVALUE", block), MissingValue);
        const double editable = NumberOr(Tag("EDITABLEVALUE", block), MissingValue);
        // An entry without a note gets one from the values present: original and corrected without
        // editable give text 5364, original and editable without corrected give 5365. Other
        // combinations, such as all three values, leave the note empty.
        if (note.isEmpty()) {
            if (sensor.isEmpty() && original == MissingValue && corrected == MissingValue && editable == MissingValue)
                note = LangText(5363);
            else if (editable == MissingValue && original != MissingValue && corrected != MissingValue)
                note = LangText(5364);
            else if (editable != MissingValue && original != MissingValue && corrected == MissingValue)
                note = LangText(5365);
        }
        // Reads without Tag so the text is not trimmed. The file's lines were joined with "\n",
        // hence the split, and AddInfoEntry joins them again with "\r\n". A missing tag gives an
        // empty list, not one empty line, so the stored field is left alone.
        auto lines = [&](const char* tag) {
            const QString text = GetTagValue(tag, block, true);
            return text.isEmpty() ? QStringList() : text.split('\n');
        };
        const QString error = AddInfoEntry(workspace, station, sensor, TagTime(block), original, corrected, editable,
                                           note, lines("ORIGINALTEXT"), lines("EDITABLETEXT"));
        if (!error.isEmpty())
            lastError = error;
    }
    FinishFile(workspace, fileName, lastError, station, sensor, moveToDone);
}

void ImportRandomMisFile(int workspace, const QString& fileName, bool moveToDone)
{
    LoadWorkspaceWhenNeeded(workspace);
    const QString text = ReadSystemTextFile(fileName).join("\n");
    QString station;
    // The file is one message without blocks. Its text is put in upper case first, so the tag is
    // found however it is written; without a valid station number the file is finished as failed.
    if (!TryStationNumber(Tag("STATION", text.toUpper()), station)) {
        FinishFile(workspace, fileName, LangText(623) + ' ' + fileName, QString(), QString(), moveToDone);
        return;
    }
    // Stays empty when the station has no node; the alarm still goes out with the number alone.
    QString name;
    if (TStationTree* tree = MainStationTree())
        if (TTreeNode* node = FindStationNode(*tree, workspace, station); node && node->Data())
            name = node->Data()->Name;  // the node's text carries the number as well
    // Stored with the same type as a limit alarm, but with notify 0, as this import is given no
    // address.
    Notice(workspace, station, QString(), "Alarma de estación: " + name + " [" + station + ']', 1, 0, 100);
    FinishFile(workspace, fileName, QString(), station, QString(), moveToDone);
}
