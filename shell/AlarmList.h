#pragma once

#include "core/base/Services.h"

#include <QObject>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <vector>

class TStationTree;

// The alarm and message list: the program's one place for alarms, warnings and notices. An
// entry is listed (newest first) and, when stored, kept as an open alarm in the table NEWALARM
// and archived in OLDALARM under the same ID until it is acknowledged. Worker threads add their
// entries to a queue under AlarmListLock; the user-interface thread carries them out in arrival
// order, so the list, the tables and the beep are touched by that thread only.

struct TAlarmListEntry {
    int AlarmType = 0;  // 0 notice/error, 1 redundant sensor, 100 alarm call, 200 alarm level, 300 import limit
    int SubType = 0;
    double Time = 0;  // TDateTime of the event
    int Workspace = 0;
    QString Station;
    QString Sensor;
    QString Message;
    int ProtocolLog = 0;    // 1-3: also appended to that protocol printer's pending text
    int NotifyAddress = 0;  // > 0: also mailed to that address-book recipient or group
    int Store = 0;          // >= 1: also kept in NEWALARM and OLDALARM
    int Id = 0;             // NEWALARM's number of a stored entry, 0 when not stored
};

// Pending texts of the three protocol printers, guarded by ProtocolLogLock; the job scheduler
// prints and empties them.
extern std::array<QString, 3> ProtocolLogs;

// Names used in mailed alarms when Use_Names_for_EMail is on; an empty result keeps the number.
struct TAlarmNameLookup {
    std::function<QString(int workspace)> WorkspaceName;
    std::function<QString(int workspace, const QString& station)> StationName;
    std::function<QString(int workspace, const QString& station, const QString& sensor)> SensorName;
};

// The names the program mails with: the workspace list's names and the names of the stations'
// and sensors in the station tree (as far as loaded).
TAlarmNameLookup StationTreeNameLookup(const TStationTree& tree);

// The body of a mailed entry: the bare message without station and sensor, else prefixed with
// "[workspace/station/sensor] " (names or numbers).
QString AlarmMailBody(const TAlarmListEntry& entry, bool useNames, const TAlarmNameLookup& names);

// Height of the list view: after an entry arrived (a collapsed list, below 8 pixels, grows by
// 40 + 20 per item up to 180; a list the user sized stays), and after loading at start (1 pixel
// when empty).
int AlarmListHeightAfterEntry(int currentHeight, int itemCount);
int AlarmListHeightAfterLoad(int currentHeight, int itemCount);

// The entry's time as the list shows it: the system's short date and long time format (the
// latter without a time zone).
QString AlarmTimeText(double time);

class TAlarmList : public QObject, public IAlarmListService {
    Q_OBJECT
public:
    // The tables live in folder (the program data folder).
    explicit TAlarmList(const QString& folder, QObject* parent = nullptr);
    ~TAlarmList() override;

    // From any thread. On the owner's thread the queue is carried out first, then this entry.
    void AddAlarmListEntry(int alarmType, int subType, double time, int workspace, const QString& station,
                           const QString& sensor, const QString& message, int protocolLog, int notifyAddress,
                           int store) override;
    void Add(const TAlarmListEntry& entry);
    // Entries queued by other threads are listed first.
    QString ListedMessage(int index, bool withTimestamp, bool remove) override;

    // Carries out every queued entry (owner thread).
    Q_INVOKABLE void DrainPending();

    // Newest first (owner thread).
    const std::vector<TAlarmListEntry>& Entries() const { return entries; }
    int Count() const { return static_cast<int>(entries.size()); }

    // Refills the list from NEWALARM (true) or OLDALARM (false); newest at the top.
    void LoadAlarmList(bool fromNewAlarms);
    // Acknowledges a stored entry: removed from NEWALARM, ACK_TIME stamped in OLDALARM; with
    // remove the first list item of that ID goes too.
    void AcknowledgeAlarm(int id, bool remove);
    // The list's double click: acknowledges the item at index and removes it.
    void AcknowledgeAt(int index);
    // Stamps every listed stored entry in OLDALARM, empties NEWALARM and clears the list;
    // nothing changes when OLDALARM cannot be opened.
    void AcknowledgeAll();
    // Appends one row straight to OLDALARM without listing it; false on failure (a row with the
    // same time already there, or the table cannot be opened).
    bool AppendAlarmArchive(int alarmType, int subType, double time, int workspace, int id, const QString& station,
                            const QString& sensor, const QString& message);

    QString Folder() const { return folder; }
    void SetBeep(std::function<void()> beep) { this->beep = std::move(beep); }
    void SetNameLookup(TAlarmNameLookup lookup) { names = std::move(lookup); }

signals:
    void EntryInserted(int index);
    void EntryRemoved(int index);
    void ListReset();
    // After LoadAlarmList: the list view takes its start height then, before later entries.
    void ListLoaded();

private:
    void Process(TAlarmListEntry entry);
    int StoreInTables(TAlarmListEntry& entry);

    QString folder;
    std::vector<TAlarmListEntry> entries;
    std::deque<TAlarmListEntry> pending;  // guarded by AlarmListLock
    bool drainPosted = false;             // guarded by AlarmListLock
    std::function<void()> beep;
    TAlarmNameLookup names;
};

// The program's alarm list (set by the start-up, null before).
extern TAlarmList* AlarmList;
