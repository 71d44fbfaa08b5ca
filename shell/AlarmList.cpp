/*
 * Takes in alarm entries from any thread and carries them out one by one on the thread that owns
 * the list. Add either processes an entry at once or queues it and posts a drain; both ways end in
 * Process, which stores the entry, lists it at the front, then mails it, logs it and beeps as the
 * entry asks and the settings allow. The tables NEWALARM and OLDALARM are opened anew for each
 * operation and linked by the ID that NEWALARM gives. Acknowledging uses that ID to remove the
 * open alarm and stamp its archive row. Table errors that are caught go to the program log, so an
 * entry is listed even when storing it failed that way.
 */
#include "shell/AlarmList.h"

#include "core/db/DatabaseSessions.h"
#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"

#include <QDate>
#include <QTime>
#include <QThread>
#include <memory>

std::array<QString, 3> ProtocolLogs;
TAlarmList* AlarmList = nullptr;

namespace {

const QString NewAlarmTable = QStringLiteral("NEWALARM");
const QString OldAlarmTable = QStringLiteral("OLDALARM");
// Only the stored copy is cut to this length; the listed entry keeps its full message until the
// list is loaded from a table again.
constexpr int StoredMessageLength = 250;
// Two stored entries of the same moment must not share the key DATETIME (the later would
// replace the earlier): the later one is stored a millisecond on, its true time stays in DTIME2.
constexpr double KeyStep = 1.0 / MSecsPerDay;

// Opens an alarm table of the folder; null (and a line in the program log) when it cannot.
std::unique_ptr<TTable> OpenAlarmTable(const QString& folder, const QString& name, const QString& purpose)
{
    auto table = std::make_unique<TTable>();
    AssignTableSession(*table, DefaultSessionKind, 0);
    table->DatabaseName = folder;
    table->TableName = name;
    // Without messages: entries also arrive while no one may be asked anything.
    if (OpenTableEx(*table, false))
        return table;
    LogProgramLine(QStringLiteral("Alarm list: table %1 in %2 cannot be opened (%3)").arg(name, folder, purpose));
    return nullptr;
}

// Fills the fields both tables share. The caller must have called Append before and must Post
// afterwards. ID is left out on purpose: for NEWALARM it is read back after posting, for OLDALARM
// the caller sets it.
void WriteAlarmRow(TTable& table, const TAlarmListEntry& entry, double key)
{
    table.FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(key);
    table.FieldByName(QStringLiteral("DTIME2")).SetAsDateTime(entry.Time);
    table.FieldByName(QStringLiteral("TYPE")).SetAsInteger(static_cast<qint16>(entry.AlarmType));
    table.FieldByName(QStringLiteral("SUB_TYPE")).SetAsInteger(static_cast<qint16>(entry.SubType));
    table.FieldByName(QStringLiteral("WS_NR")).SetAsInteger(entry.Workspace);
    table.FieldByName(QStringLiteral("STATION")).SetAsString(entry.Station);
    table.FieldByName(QStringLiteral("SENSOR")).SetAsString(entry.Sensor);
    table.FieldByName(QStringLiteral("MESSAGE")).SetAsString(entry.Message.left(StoredMessageLength));
    table.FieldByName(QStringLiteral("EXTRA")).SetAsString(QString());
}

// ProtocolLog, NotifyAddress, Store and Id keep their default of 0, so a caller that needs them
// sets them afterwards.
TAlarmListEntry MakeEntry(int alarmType, int subType, double time, int workspace, const QString& station,
                          const QString& sensor, const QString& message)
{
    TAlarmListEntry entry;
    entry.AlarmType = alarmType;
    entry.SubType = subType;
    entry.Time = time;
    entry.Workspace = workspace;
    entry.Station = station;
    entry.Sensor = sensor;
    entry.Message = message;
    return entry;
}

// A table that could not be opened counts as not having the key, so the search for a free key goes
// on with the other table alone.
bool HasKey(TTable* table, double key)
{
    return table && table->Locate({QStringLiteral("DATETIME")}, {key});
}

}  // namespace

// The returned functions hold a reference to the tree, so the tree must outlive them. They search
// it at each call and thus see its current state; a node that is missing or has no data gives an
// empty name.
TAlarmNameLookup StationTreeNameLookup(const TStationTree& tree)
{
    auto nameOf = [](const TTreeNode* node) { return node && node->Data() ? node->Data()->Name : QString(); };
    return {[](int workspace) {
                return WorkspaceName(workspace);
            },
            [&tree, nameOf](int workspace, const QString& station) {
                return nameOf(FindStationNode(tree, workspace, station));
            },
            [&tree, nameOf](int workspace, const QString& station, const QString& sensor) {
                return nameOf(FindSensorNode(tree, workspace, station, sensor));
            }};
}

QString AlarmMailBody(const TAlarmListEntry& entry, bool useNames, const TAlarmNameLookup& names)
{
    // One of the two is enough for the prefix: workspace 2 with station 0000000017 and no sensor
    // gives "[2/0000000017/] " before the message.
    if (entry.Station.isEmpty() && entry.Sensor.isEmpty())
        return entry.Message;
    QString workspace = QString::number(entry.Workspace);
    QString station = entry.Station;
    QString sensor = entry.Sensor;
    if (useNames) {
        // Each part falls back to its number separately, so a body can mix names and numbers. A
        // lookup function that was not set also leaves the number.
        auto nameOr = [](const QString& name, const QString& number) { return name.isEmpty() ? number : name; };
        if (names.WorkspaceName)
            workspace = nameOr(names.WorkspaceName(entry.Workspace), workspace);
        if (names.StationName && !entry.Station.isEmpty())
            station = nameOr(names.StationName(entry.Workspace, entry.Station), station);
        if (names.SensorName && !entry.Sensor.isEmpty())
            sensor = nameOr(names.SensorName(entry.Workspace, entry.Station, entry.Sensor), sensor);
    }
    return QLatin1Char('[') + workspace + QLatin1Char('/') + station + QLatin1Char('/') + sensor +
           QStringLiteral("] ") + entry.Message;
}

int AlarmListHeightAfterEntry(int currentHeight, int itemCount)
{
    // From 8 pixels up the height is taken as the user's choice. A collapsed list of height 1 with
    // 3 items becomes 1 + 40 + 60 = 101; with 10 items the sum of 241 is cut to 180.
    if (currentHeight >= 8)
        return currentHeight;
    return std::min(currentHeight + 40 + 20 * itemCount, 180);
}

// Unlike after an entry, the current height is not tested here: a start height of 1 with 2 items
// gives 81, and one of 100 with the same items reaches the limit of 180.
int AlarmListHeightAfterLoad(int currentHeight, int itemCount)
{
    if (itemCount == 0)
        return 1;
    return std::min(currentHeight + 40 + 20 * itemCount, 180);
}

QString AlarmTimeText(double time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    // Date and time are formatted apart, as the wall-clock time they are: a date-time of the
    // local zone would be invalid (and show nothing) in the hour skipped when summer time begins.
    const TFormatSettings& settings = FormatSettings();
    return settings.Locale.toString(QDate(year, month, day), DisplayDateFormat()) + QLatin1Char(' ') +
           settings.Locale.toString(QTime(hour, minute, second), LongTimeFormatWithoutZone(settings.Locale));
}

TAlarmList::TAlarmList(const QString& folder, QObject* parent) : QObject(parent), folder(folder) {}

TAlarmList::~TAlarmList()
{
    // Clears the global pointer only if it means this object, so destroying another list does not
    // unset the program's own.
    if (AlarmList == this)
        AlarmList = nullptr;
}

void TAlarmList::AddAlarmListEntry(int alarmType, int subType, double time, int workspace, const QString& station,
                                   const QString& sensor, const QString& message, int protocolLog,
                                   int notifyAddress, int store)
{
    TAlarmListEntry entry = MakeEntry(alarmType, subType, time, workspace, station, sensor, message);
    entry.ProtocolLog = protocolLog;
    entry.NotifyAddress = notifyAddress;
    entry.Store = store;
    Add(entry);
}

void TAlarmList::Add(const TAlarmListEntry& entry)
{
    // The queue goes first so that entries other threads added earlier are listed and stored
    // before this one.
    if (QThread::currentThread() == thread()) {
        DrainPending();
        Process(entry);
        return;
    }
    // One posted drain serves the whole queue. If three entries arrive before it runs, only the
    // first finds drainPosted false and posts; the other two are picked up by the same call.
    bool post = false;
    {
        std::lock_guard lock(AlarmListLock);
        pending.push_back(entry);
        post = !drainPosted;
        drainPosted = true;
    }
    // Posting does not wait for the user-interface thread, so the lock is not held for it.
    if (post)
        QMetaObject::invokeMethod(this, &TAlarmList::DrainPending, Qt::QueuedConnection);
}

// Also called directly by Add and ListedMessage. A drain that was posted meanwhile then just finds
// the queue empty, or takes whatever has arrived since.
void TAlarmList::DrainPending()
{
    for (;;) {
        TAlarmListEntry entry;
        {
            // The lock covers taking one entry, not Process, so table work does not hold up the
            // threads that add entries. The flag is reset under the same lock that saw the queue
            // empty; otherwise an entry added in between could find it still true, post nothing
            // and stay queued.
            std::lock_guard lock(AlarmListLock);
            if (pending.empty()) {
                drainPosted = false;
                return;
            }
            entry = std::move(pending.front());
            pending.pop_front();
        }
        Process(std::move(entry));
    }
}

// Returns the ID of the new row in NEWALARM, or 0 when that row could not be written. The two
// tables are written independently, so failing to open or write one does not stop the other.
int TAlarmList::StoreInTables(TAlarmListEntry& entry)
{
    std::unique_ptr<TTable> newAlarms = OpenAlarmTable(folder, NewAlarmTable, QStringLiteral("store"));
    std::unique_ptr<TTable> oldAlarms = OpenAlarmTable(folder, OldAlarmTable, QStringLiteral("archive"));
    double key = entry.Time;
    // The key must be free in both tables because both rows use it. If 10:00:00.000 is taken, the
    // entry gets the key 10:00:00.001 while DTIME2 keeps 10:00:00.000. The attempt limit ends the
    // search after 100 seconds' worth of steps.
    for (int attempt = 0; attempt < 100000 && (HasKey(newAlarms.get(), key) || HasKey(oldAlarms.get(), key));
         ++attempt)
        key += KeyStep;
    int id = 0;
    if (newAlarms) {
        try {
            newAlarms->Append();
            WriteAlarmRow(*newAlarms, entry, key);
            newAlarms->Post();
            // Read after Post, since the number comes from the table and is not set here.
            id = newAlarms->FieldByName(QStringLiteral("ID")).AsInteger();
        } catch (const std::exception& error) {
            // Cancel drops the half-filled row; id stays 0 and the archive row below is written
            // with that.
            newAlarms->Cancel();
            LogProgramLine(QStringLiteral("Alarm list: entry not stored in %1: %2 (%3)")
                               .arg(NewAlarmTable, QString::fromUtf8(error.what()), entry.Message));
        }
    }
    if (oldAlarms) {
        try {
            oldAlarms->Append();
            WriteAlarmRow(*oldAlarms, entry, key);
            oldAlarms->FieldByName(QStringLiteral("ID")).SetAsInteger(id);
            oldAlarms->Post();
        } catch (const std::exception& error) {
            oldAlarms->Cancel();
            LogProgramLine(QStringLiteral("Alarm list: entry not archived in %1: %2 (%3)")
                               .arg(OldAlarmTable, QString::fromUtf8(error.what()), entry.Message));
        }
    }
    return id;
}

// Runs on the owner's thread, reached through Add or DrainPending. It takes its own copy of the
// entry because it fills in the Id.
void TAlarmList::Process(TAlarmListEntry entry)
{
    // The Id must be set before the entry is copied into the list, since acknowledging it later
    // finds the table rows by this number.
    entry.Id = entry.Store >= 1 ? StoreInTables(entry) : 0;
    // Inserted before the signal, so that a receiver already finds the new entry at index 0.
    entries.insert(entries.begin(), entry);
    emit EntryInserted(0);

    // Mail needs a recipient, mailing not blocked in the options and a registered queue service;
    // when one is lacking, the entry is still listed and logged.
    if (entry.NotifyAddress > 0 && !ProgramOptions.Block_Email)
        if (IMessageQueueService* queue = TService<IMessageQueueService>::Get())
            queue->QueueMessageForRecipient(entry.NotifyAddress, QStringLiteral("VANTOR3"),
                                            AlarmMailBody(entry, ProgramOptions.Use_Names_for_EMail, names));
    // Log numbers 1 to 3 map to array indexes 0 to 2; other values, such as the default 0, write
    // nothing.
    if (entry.ProtocolLog >= 1 && entry.ProtocolLog <= 3) {
        std::lock_guard lock(ProtocolLogLock);
        ProtocolLogs[entry.ProtocolLog - 1] += entry.Message + QStringLiteral("\r\n");
    }
    if (beep)
        beep();
}

// The old list is dropped before the table is opened. When opening fails the list stays empty, and
// both signals are sent all the same, so a view does not keep showing entries that are gone.
void TAlarmList::LoadAlarmList(bool fromNewAlarms)
{
    entries.clear();
    if (std::unique_ptr<TTable> table =
            OpenAlarmTable(folder, fromNewAlarms ? NewAlarmTable : OldAlarmTable, QStringLiteral("load"))) {
        for (table->First(); !table->Eof(); table->Next()) {
            TAlarmListEntry entry;
            TField& trueTime = table->FieldByName(QStringLiteral("DTIME2"));
            // DTIME2 holds the true time, while DATETIME may have been moved on to keep the key
            // unique; the key serves only where DTIME2 is empty.
            entry.Time = trueTime.IsNull() ? table->FieldByName(QStringLiteral("DATETIME")).AsDateTime()
                                           : trueTime.AsDateTime();
            entry.AlarmType = table->FieldByName(QStringLiteral("TYPE")).AsInteger();
            entry.SubType = table->FieldByName(QStringLiteral("SUB_TYPE")).AsInteger();
            entry.Workspace = table->FieldByName(QStringLiteral("WS_NR")).AsInteger();
            entry.Station = table->FieldByName(QStringLiteral("STATION")).AsString();
            entry.Sensor = table->FieldByName(QStringLiteral("SENSOR")).AsString();
            entry.Message = table->FieldByName(QStringLiteral("MESSAGE")).AsString();
            entry.Id = table->FieldByName(QStringLiteral("ID")).AsInteger();
            entry.Store = 1;
            // Inserting at the front turns table order round: the last row read ends up at the
            // top, where Process also puts new entries.
            entries.insert(entries.begin(), entry);
        }
    }
    emit ListReset();
    emit ListLoaded();
}

void TAlarmList::AcknowledgeAlarm(int id, bool remove)
{
    // ID 0 marks an entry without a row in NEWALARM. Several archive rows can carry it, so a
    // search for it could stamp a row that belongs to another entry.
    if (id != 0) {
        if (std::unique_ptr<TTable> table = OpenAlarmTable(folder, NewAlarmTable, QStringLiteral("acknowledge"))) {
            try {
                if (table->Locate({QStringLiteral("ID")}, {id}))
                    table->Delete();
            } catch (const std::exception& error) {
                LogProgramLine(QStringLiteral("Alarm list: alarm %1 not removed from %2: %3")
                                   .arg(id)
                                   .arg(NewAlarmTable, QString::fromUtf8(error.what())));
            }
        }
        // Tried even when the removal from NEWALARM failed, so the acknowledgement time is
        // archived regardless.
        if (std::unique_ptr<TTable> table = OpenAlarmTable(folder, OldAlarmTable, QStringLiteral("acknowledge"))) {
            try {
                if (table->Locate({QStringLiteral("ID")}, {id})) {
                    table->Edit();
                    table->FieldByName(QStringLiteral("ACK_TIME")).SetAsDateTime(NowDateTime());
                    table->Post();
                }
            } catch (const std::exception& error) {
                table->Cancel();
                LogProgramLine(QStringLiteral("Alarm list: acknowledgement of alarm %1 not archived: %2")
                                   .arg(id)
                                   .arg(QString::fromUtf8(error.what())));
            }
        }
    }
    if (!remove)
        return;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Id == id) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            emit EntryRemoved(static_cast<int>(i));
            return;
        }
}

QString TAlarmList::ListedMessage(int index, bool withTimestamp, bool remove)
{
    DrainPending();
    // The index counts from 1, the newest entry, while the vector counts from 0. An index out of
    // range gives an empty text and acknowledges nothing.
    if (index < 1 || index > Count())
        return {};
    const TAlarmListEntry& entry = entries[static_cast<size_t>(index - 1)];
    // The text is built before the removal, because erasing the item makes the reference to the
    // entry invalid.
    const QString text = withTimestamp ? AlarmTimeText(entry.Time) + QLatin1Char(' ') + entry.Message : entry.Message;
    if (remove)
        AcknowledgeAt(index - 1);
    return text;
}

void TAlarmList::AcknowledgeAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Passes false and erases by index itself: unstored entries all share ID 0, so a search by ID
    // could remove a different item from the list. The item goes even when the tables could not be
    // updated.
    AcknowledgeAlarm(entries[static_cast<size_t>(index)].Id, false);
    entries.erase(entries.begin() + index);
    emit EntryRemoved(index);
}

void TAlarmList::AcknowledgeAll()
{
    if (entries.empty())
        return;
    // The archive is opened before anything is changed, so that giving up here leaves the open
    // alarms and the list as they were.
    std::unique_ptr<TTable> oldAlarms = OpenAlarmTable(folder, OldAlarmTable, QStringLiteral("acknowledge all"));
    if (!oldAlarms)
        return;
    // Taken once, so that all rows stamped by this call carry the same acknowledgement time.
    const double now = NowDateTime();
    try {
        for (const TAlarmListEntry& entry : entries)
            if (entry.Id != 0 && oldAlarms->Locate({QStringLiteral("ID")}, {entry.Id})) {
                oldAlarms->Edit();
                oldAlarms->FieldByName(QStringLiteral("ACK_TIME")).SetAsDateTime(now);
                oldAlarms->Post();
            }
    } catch (const std::exception& error) {
        oldAlarms->Cancel();
        LogProgramLine(QStringLiteral("Alarm list: acknowledgements not archived: ") +
                       QString::fromUtf8(error.what()));
    }
    oldAlarms.reset();
    if (std::unique_ptr<TTable> newAlarms = OpenAlarmTable(folder, NewAlarmTable, QStringLiteral("acknowledge all"))) {
        try {
            // Removes all rows of the table, including open alarms that the list does not show,
            // for instance after it was loaded from OLDALARM.
            newAlarms->EmptyTable();
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Alarm list: %1 not emptied: %2")
                               .arg(NewAlarmTable, QString::fromUtf8(error.what())));
        }
    }
    entries.clear();
    emit ListReset();
}

// Works on the table alone: the entry list stays as it is and no signal is sent. The ID is the
// caller's and is written as given.
bool TAlarmList::AppendAlarmArchive(int alarmType, int subType, double time, int workspace, int id,
                                    const QString& station, const QString& sensor, const QString& message)
{
    std::unique_ptr<TTable> table = OpenAlarmTable(folder, OldAlarmTable, QStringLiteral("append"));
    if (!table)
        return false;
    const TAlarmListEntry entry = MakeEntry(alarmType, subType, time, workspace, station, sensor, message);
    try {
        table->Append();
        // The time itself is the key here. Unlike StoreInTables, no free key is searched, so a
        // time already taken is refused instead of being moved on by a millisecond.
        WriteAlarmRow(*table, entry, time);
        table->FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        table->Post();
        return true;
    } catch (const std::exception& error) {
        table->Cancel();
        LogProgramLine(QStringLiteral("Alarm list: row not archived in %1: %2 (%3)")
                           .arg(OldAlarmTable, QString::fromUtf8(error.what()), message));
        return false;
    }
}
