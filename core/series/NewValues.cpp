/*
 * Carries a sensor's new value to the user-interface thread and applies it to the sensor's object
 * in the station tree. A worker queues its value there and waits; once the hand-over is closed,
 * the value goes to a list worked off later. A value newer than the one kept replaces it; a stored
 * value is then checked against the alarm levels, scripts are called and dependent live virtual
 * sensors recomputed, in that order. The level arithmetic works on plain arrays, apart from the
 * tree. Exceptions from the alarm list, the views and the scripts are logged where they occur, so
 * the remaining steps still run.
 */
#include "core/series/NewValues.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseSessions.h"
#include "core/series/NewValueServices.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr int AlarmLevelEntryType = 200;

struct TAlarmEntry {
    QString Text;
    // Taken from the limit's LimitNotifyUp or LimitNotifyDown; 0 means the entry is listed but
    // notifies no one.
    int Destination = 0;
};


// The entries of one evaluation, in the order they are made.
std::vector<TAlarmEntry> BuildAlarmEntries(const TSensor& sensor, const TSsParameter& p, double time,
                                           const TAlarmLevelResult& r, float newValue, bool rising)
{
    std::vector<TAlarmEntry> entries;
    // LimitValue and its companion arrays are read from index 1, so the count is held to
    // MaxLimitLevels before it bounds the loop.
    const int count = std::clamp(p.LimitCount, 0, MaxLimitLevels);
    // Finds the limit's position again by exact comparison with the parameters read from the
    // station folder. A limit that the tree object holds but the parameters do not makes no entry.
    auto addFor = [&](float limit, bool upward) {
        for (int i = 1; i <= count; ++i)
            if (p.LimitValue[i] == limit)
                entries.push_back({FormatAlarmMessage(sensor, p, time, upward, i <= r.UpperCount, i, newValue, limit),
                                   upward ? p.LimitNotifyUp[i] : p.LimitNotifyDown[i]});
    };
    // Nothing is crossed by a first value or after a change of the levels alone; the level now in
    // force is then reported as if just reached, upward for an upper level and downward for a
    // lower one.
    if (r.Crossed.empty()) {
        if (r.Level != 0)
            addFor(r.HitLimit, r.HitUpper);
    } else if (rising) {
        // Positions run from the highest upper limit to the lowest lower one, so going forward
        // puts the highest limit first on a rise, and going backward puts the lowest first on a
        // fall. With limits 100, 80, 20, 10, a rise from 70 to 105 gives 100, 80; a fall from 30
        // to 5 gives 10, 20.
        for (float limit : r.Crossed)
            addFor(limit, true);
    } else {
        for (auto it = r.Crossed.rbegin(); it != r.Crossed.rend(); ++it)
            addFor(*it, false);
    }
    // In this mode one evaluation notifies once. The order made above decides who: on a rise from
    // 70 to 105 the entry for 100 keeps its destination and the one for 80 loses it, unless 100
    // had none.
    if (sensor.NotifyMode == 0) {
        // Only the first entry with a destination notifies anyone.
        bool notified = false;
        for (TAlarmEntry& entry : entries) {
            if (entry.Destination == 0)
                continue;
            if (notified)
                entry.Destination = 0;
            notified = true;
        }
    }
    return entries;
}

// Returns an empty string when no folder can be named, which callers must check. The station's own
// workspace number, if it is a valid one, goes before the number passed in.
QString StationFolderOf(const TMS* station, int workspace)
{
    int number = workspace;
    bool ok = false;
    if (station) {
        const int own = station->WorkspaceNumber.trimmed().toInt(&ok);
        if (ok && ValidWorkspace(own))
            number = own;
    }
    if (!station || !ValidWorkspace(number) || WorkspacePaths[number].isEmpty())
        return QString();
    return StationFolderPath(WorkspacePaths[number], station->Number);
}

// Refreshes the browser first, since that needs no parameters and must happen even if the texts
// cannot be made. The sensor's AlarmLevel must already hold the new level, because the entry texts
// quote it.
void ReportAlarmLevels(int workspace, const TSensor& sensor, const TMS* station, double time,
                       const TAlarmLevelResult& r, float newValue, bool rising)
{
    if (auto* browser = TService<IAlarmLevelBrowserService>::Get()) {
        try {
            browser->RefreshList();
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Alarm-level browser not refreshed: %1").arg(error.what()));
        }
    }
    TSsParameter p;
    try {
        const QString folder = StationFolderOf(station, workspace);
        if (folder.isEmpty() || !ReadSensorParams(nullptr, folder, sensor.Number, workspace, p))
            return;
        // The limit texts come from a separate read and must be in p before the entries are built,
        // as FormatAlarmMessage appends them.
        ReadLimitTexts(folder, p);
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Alarm texts of sensor %1/%2 not made: %3")
                           .arg(station ? station->Number : QString(), sensor.Number, error.what()));
        return;
    }
    const std::vector<TAlarmEntry> entries = BuildAlarmEntries(sensor, p, time, r, newValue, rising);
    IAlarmListService* list = TService<IAlarmListService>::Get();
    if (!list)
        return;
    const QString stationNumber = station ? station->Number : QString();
    // Entries are added last to first, so the one for the outermost limit reached is added last.
    // The entry gets the present time; the time of the value stands only in its text.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        try {
            list->AddAlarmListEntry(AlarmLevelEntryType, 0, NowDateTime(), workspace, stationNumber, sensor.Number,
                                    it->Text, 0, it->Destination, 1);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Alarm-list entry not added: %1").arg(error.what()));
        }
    }
}

// The live formula and table virtual sensors computed from the sensor get its new value.
void RecomputeLiveVirtualSensors(const TStationTree& tree, int workspace, const QString& station,
                                 const QString& sensor, float value, double time, bool instantaneous)
{
    // The range check must come first, because the number indexes WorkspacePaths.
    if (!ValidWorkspace(workspace) || WorkspacePaths[workspace].isEmpty())
        return;
    const QString folder = WorkspacePaths[workspace];
    auto links = std::make_unique<TTable>();
    links->DatabaseName = folder;
    links->TableName = QStringLiteral("SS_TO_VS");
    links->ReadOnly = true;
    AssignTableSession(*links, WorkspaceSessionKind, workspace);
    if (!OpenTableEx(links, true, false))
        return;
    ILiveVirtualSensorService* service = TService<ILiveVirtualSensorService>::Get();
    try {
        // Links are keyed by station, slash and sensor in full-length form, so the caller must
        // pass completed numbers; a shortened one would find no link.
        links->SetFilter({QStringLiteral("SOURCE")}, {station + QLatin1Char('/') + sensor});
        for (links->First(); !links->Eof(); links->Next()) {
            // The same form is cut by position: in "0000001234/0005" characters 0 to 9 are the
            // station, character 10 the separator and characters 11 to 14 the sensor.
            const QString id = links->FieldByName(QStringLiteral("VIRTUAL")).AsString();
            const QString virtualStation = id.left(10);
            const QString virtualSensor = id.mid(11, 4);
            TTreeNode* node = FindSensorNode(tree, workspace, virtualStation, virtualSensor);
            TSensor* target = node ? node->DataAs<TSensor>() : nullptr;
            // Checked before the parameters are read, which spares a database read for each linked
            // sensor that is not live.
            if (!target || !target->LiveMap || !service)
                continue;
            try {
                TSsParameter p;
                if (!ReadSensorParams(nullptr, StationFolderPath(folder, virtualStation), virtualSensor, workspace, p))
                    continue;
                if (p.VirtualType != vtFormula && p.VirtualType != vtTable)
                    continue;
                const float result = service->CalcLiveValue(p, workspace, virtualStation, folder, value);
                // The result is written straight into the target. It passes through neither the
                // alarm levels nor the script event, and virtual sensors computed from this target
                // are not followed from here.
                if (instantaneous) {
                    target->LastMomValue = result;
                    target->LastMomTime = time;
                } else {
                    target->LastValue = result;
                    target->LastTime = time;
                }
            } catch (...) {
                // One virtual sensor that cannot be computed does not stop the others.
            }
        }
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Virtual sensors of %1/%2 not recomputed: %3").arg(station, sensor, error.what()));
    }
}

// Must run in the user-interface thread and may throw; ProcessNewValue takes care of both. A value
// that is not newer than the one kept ends here without any effect or log line.
void ProcessNewValueHere(int workspace, const QString& station, const QString& sensor, float value, double time,
                         bool instantaneous, bool quiet)
{
    // The completed numbers are used from here on, for the tree search, the scripts and the link
    // table alike; the numbers as given appear only in the first log line.
    QString stationNumber;
    QString sensorNumber;
    if (!TryStationNumber(station, stationNumber) || !TrySensorNumber(sensor, sensorNumber)) {
        LogProgramLine(QStringLiteral("New value dropped: invalid station or sensor number \"%1\"/\"%2\"")
                           .arg(station, sensor));
        return;
    }
    TStationTree* tree = MainStationTree();
    if (!tree) {
        LogProgramLine(QStringLiteral("New value dropped: no station tree (%1/%2)").arg(stationNumber, sensorNumber));
        return;
    }
    TTreeNode* node = FindSensorNode(*tree, workspace, stationNumber, sensorNumber);
    // The order of the tests matters: the number is checked before it indexes the arrays, and the
    // disk is asked last. The folder test keeps a missing or unreachable workspace from being
    // loaded for each value.
    if (!node && ValidWorkspace(workspace) && WorkspaceInTree[size_t(workspace)] &&
        !WorkspaceLoaded[size_t(workspace)] && QFileInfo(WorkspacePaths[size_t(workspace)]).isDir()) {
        // The workspace is loaded on demand: load it now so the value's alarm levels are checked.
        if (TTreeNode* workspaceNode = FindWorkspaceNode(*tree, workspace)) {
            LoadWorkspaceContent(tree, workspace, workspaceNode);
            node = FindSensorNode(*tree, workspace, stationNumber, sensorNumber);
        }
    }
    TSensor* object = node ? node->DataAs<TSensor>() : nullptr;
    if (!object) {
        LogProgramLine(QStringLiteral("New value dropped: sensor %1/%2 of workspace %3 not found")
                           .arg(stationNumber, sensorNumber)
                           .arg(workspace));
        return;
    }

    bool taken = false;
    if (instantaneous) {
        // Instantaneous and stored values have separate times, so one kind never makes the other
        // look outdated. Instantaneous values skip the alarm levels.
        if (TimeAfter(time, object->LastMomTime)) {
            object->LastMomValue = value;
            object->LastMomTime = time;
            FireOnNewValueEvent(workspace, stationNumber, sensorNumber, value, time, 1);
            taken = true;
        }
    } else if (TimeAfter(time, object->LastTime)) {
        // The old value, whether there was one, and the direction must be taken before the object
        // is overwritten, since crossings are found by comparing old with new. A LastTime of 0
        // stands for no value yet.
        const float oldValue = object->LastValue;
        const bool hadPrevious = object->LastTime != 0;
        const bool rising = value > oldValue;
        object->LastValue = value;
        object->LastTime = time;
        // Runs before the script event, so that scripts find the new alarm level in place, and
        // while node is still certain to be valid.
        EvaluateAlarmLevels(workspace, node, hadPrevious, time, value, oldValue, rising, quiet);
        FireOnNewValueEvent(workspace, stationNumber, sensorNumber, value, time, 0);
        taken = true;
    }
    // The script event may have changed the tree: the dependants are looked up afresh.
    if (taken)
        RecomputeLiveVirtualSensors(*tree, workspace, stationNumber, sensorNumber, value, time, instantaneous);
}

// A worker's value on its way to the user-interface thread.
struct TWorkerValue {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    float Value = 0;
    double Time = 0;
    bool Instantaneous = false;
    bool Quiet = false;
};

// The values that reached the hand-over once it had closed, kept for ProcessLeftNewValues; beyond
// this many (a logger run's worth) further ones are only logged.
constexpr size_t MostLeftValues = 100000;

// The hand-over of worker threads' values to the user-interface thread. Once that thread no longer
// takes them (the program closes and may be waiting for the very worker), a waiting worker goes
// on and its value is left for the closing thread.
struct TNewValueHandover {
    // Guards Open, Left and the stage of every value under way, so that closing, running and
    // leaving a value exclude one another.
    std::mutex Lock;
    // Shared by all waiting workers, which is why it is signalled with notify_all: each worker
    // tests its own stage.
    std::condition_variable Done;
    bool Open = true;
    std::vector<TWorkerValue> Left;
};

TNewValueHandover& Handover()
{
    // Created on first use, which C++ makes thread-safe, and kept until the program ends, so the
    // reference held by queued calls stays valid.
    static TNewValueHandover handover;
    return handover;
}

// Under the hand-over's lock.
void LeaveForClosing(TNewValueHandover& handover, TWorkerValue value)
{
    if (handover.Left.size() < MostLeftValues) {
        handover.Left.push_back(std::move(value));
        return;
    }
    LogProgramLine(QStringLiteral("New value of %1/%2 dropped: too many values arrived as the program closed")
                       .arg(value.Station, value.Sensor));
}

// Runs the value in the user-interface thread and waits until it has run there, or leaves it for
// the closing thread once the hand-over has closed. Exactly one of the two takes it.
void HandOver(QCoreApplication* app, TWorkerValue value)
{
    TNewValueHandover& handover = Handover();
    {
        // Spares queuing a call when the hand-over is already closed. It may still close right
        // after this block, which the wait below covers.
        const std::lock_guard lock(handover.Lock);
        if (!handover.Open)
            return LeaveForClosing(handover, std::move(value));
    }
    enum class TStage { Waiting, Running, Done, Left };
    // Shared because the queued call can run after the worker has gone on and its stack frame is
    // gone. A value goes from Waiting to Running to Done, or from Waiting to Left, and never back.
    const auto stage = std::make_shared<TStage>(TStage::Waiting);
    // The call holds its own copy of the value, so the worker still has one to leave behind if the
    // call never runs.
    QMetaObject::invokeMethod(
        app,
        [value, stage, &handover] {
            {
                const std::lock_guard lock(handover.Lock);
                if (*stage != TStage::Waiting || !handover.Open)
                    return; // its worker has left it for the closing thread
                *stage = TStage::Running;
            }
            // Runs without the lock, so other workers can queue values and the hand-over can close
            // meanwhile. ProcessNewValue lets no exception out, so Done is reached and the worker
            // is released.
            ProcessNewValue(value.Workspace, value.Station, value.Sensor, value.Value, value.Time,
                            value.Instantaneous, value.Quiet);
            {
                const std::lock_guard lock(handover.Lock);
                *stage = TStage::Done;
            }
            handover.Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(handover.Lock);
    // Closing frees only a worker whose value has not started. One that is Running is waited for
    // to its end, otherwise it would be processed twice.
    handover.Done.wait(lock, [&] {
        return *stage == TStage::Done || (*stage == TStage::Waiting && !handover.Open);
    });
    // The wait returns with the lock held, so the stage cannot change between this test and Left.
    // A queued call that comes later finds Left and does nothing.
    if (*stage == TStage::Waiting) {
        *stage = TStage::Left;
        LeaveForClosing(handover, std::move(value));
    }
}

}  // namespace

void SetNewValueHandoverOpen(bool open)
{
    TNewValueHandover& handover = Handover();
    {
        // Changed under the lock so that a worker between testing its condition and falling asleep
        // cannot miss the signal.
        const std::lock_guard lock(handover.Lock);
        handover.Open = open;
    }
    handover.Done.notify_all();
}

void ProcessLeftNewValues()
{
    std::vector<TWorkerValue> left;
    {
        TNewValueHandover& handover = Handover();
        const std::lock_guard lock(handover.Lock);
        // The list is emptied under the lock but processed outside it, because processing is slow
        // and may take the lock itself. Values left during the loop wait for another call.
        left.swap(handover.Left);
    }
    for (const TWorkerValue& v : left)
        ProcessNewValue(v.Workspace, v.Station, v.Sensor, v.Value, v.Time, v.Instantaneous, v.Quiet);
}

void ProcessNewValue(int workspace, const QString& station, const QString& sensor, float value, double time,
                     bool instantaneous, bool quiet)
{
    // Without an application object there is no thread to hand over to, and the value is processed
    // in the calling thread.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The tree and the windows belong to the user-interface thread; the caller waits so that
        // the values of one sensor are processed in the order they were read.
        HandOver(app, {workspace, station, sensor, value, time, instantaneous, quiet});
        return;
    }
    try {
        ProcessNewValueHere(workspace, station, sensor, value, time, instantaneous, quiet);
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("New value of %1/%2 not processed: %3").arg(station, sensor, error.what()));
    } catch (...) {
        LogProgramLine(QStringLiteral("New value of %1/%2 not processed").arg(station, sensor));
    }
}

// Finds two independent things: the level in force, from the new value alone, and the limits
// passed on the way from the old value. With limits 100, 80, 20, 10 and two upper levels, 85 gives
// level 2 upper, 105 level 1 upper, 15 level 2 lower and 5 level 1 lower.
TAlarmLevelResult EvaluateLevels(const float* levels, const int* types, int count, bool hadPrevious,
                                 float newValue, float oldValue, bool rising)
{
    TAlarmLevelResult r;
    count = std::clamp(count, 0, MaxLimitLevels);
    for (int i = 0; i < count; ++i)
        if (types[i] == 0)
            ++r.UpperCount;
    const int upper = r.UpperCount;
    // Positions count from 1 and the array from 0. Upper levels must come first, as positions up
    // to UpperCount are taken as upper whatever their own type says.
    auto limit = [&](int position) { return levels[position - 1]; };
    // The last assignment wins: the smallest position whose limit the value reaches.
    for (int i = upper; i >= 1; --i)
        if (newValue >= limit(i)) {
            r.Level = i;
            r.Direction = 0;
            r.HitUpper = true;
            r.HitLimit = limit(i);
        }
    // A lower level reached overrides an upper one.
    for (int i = upper + 1; i <= count; ++i)
        if (newValue <= limit(i)) {
            // Lower levels are numbered from the end, so the last position is level 1. With four
            // positions, position 4 gives 4 - 4 + 1 = 1 and position 3 gives 2.
            r.Level = count - i + 1;
            r.Direction = 1;
            r.HitUpper = false;
            r.HitLimit = limit(i);
        }
    if (hadPrevious)
        for (int i = 1; i <= count; ++i) {
            // The limit itself belongs to the reached side, so each passage counts once. For an
            // upper limit of 80, 79 to 80 crosses, 80 to 81 does not, and 80 to 79 crosses back.
            // For a lower limit of 20, 21 to 20 crosses and 20 to 21 crosses back.
            const float l = limit(i);
            const bool isUpper = i <= upper;
            bool crossed;
            if (rising)
                crossed = isUpper ? (oldValue < l && l <= newValue) : (oldValue <= l && l < newValue);
            else
                crossed = isUpper ? (newValue < l && l <= oldValue) : (newValue <= l && l < oldValue);
            if (crossed)
                r.Crossed.push_back(l);
        }
    return r;
}

namespace {

// The station's current-values window, when it shows one, shows the sensor's value anew.
void RefreshCurrentValues(TMS* station, const TSensor& sensor)
{
    if (!station || !station->CurrentValueWindow)
        return;
    if (auto* view = TService<INewValueViewService>::Get()) {
        try {
            view->RefreshSensorValue(station->CurrentValueWindow.data(), sensor);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Current-values window not updated: %1").arg(error.what()));
        }
    }
}

} // namespace

// Sets the sensor's level first, then the station's, and only then notifies, since the entry
// texts, the browser and the map are to show the new state.
void EvaluateAlarmLevels(int workspace, TTreeNode* sensorNode, bool hadPrevious, double time, float newValue,
                         float oldValue, bool rising, bool quiet)
{
    TSensor* sensor = sensorNode ? sensorNode->DataAs<TSensor>() : nullptr;
    if (!sensor)
        return;
    TTreeNode* stationNode = sensorNode->Parent();
    TMS* station = stationNode ? stationNode->DataAs<TMS>() : nullptr;
    // A sensor node without a station above it still names its station for the window and the
    // entries, but the station's level is then not recomputed.
    if (!station)
        station = sensor->Station.get();
    if (sensor->LevelCount <= 0) {
        RefreshCurrentValues(station, *sensor);
        return;
    }
    // Both old levels are kept because the notifications below depend on whether they changed.
    const int oldLevel = sensor->AlarmLevel;
    const int oldStationLevel = station ? station->AlarmLevel : 0;

    const TAlarmLevelResult r = EvaluateLevels(sensor->Level.Items.data(), sensor->LevelType.Items.data(),
                                               sensor->LevelCount, hadPrevious, newValue, oldValue, rising);
    sensor->AlarmLevel = r.Level;
    // With no level in force the last direction stays, so AlarmDirection means something only
    // while AlarmLevel is not 0.
    if (r.Level != 0)
        sensor->AlarmDirection = r.Direction;
    if (station && stationNode)
        station->AlarmLevel = GetMostSevereChildLevel(stationNode);

    // Either test alone would miss cases. A fall from 105 to 5 with limits 100, 80, 20, 10 keeps
    // level 1 but crosses all four limits; a first value of 105 crosses none but changes the level
    // from 0 to 1.
    if ((sensor->AlarmLevel != oldLevel || !r.Crossed.empty()) && !quiet)
        ReportAlarmLevels(workspace, *sensor, station, time, r, newValue, rising);

    // Done even when quiet, which holds back only the list entries, the browser and the map.
    RefreshCurrentValues(station, *sensor);
    if (station && station->AlarmLevel != oldStationLevel && !quiet) {
        if (auto* view = TService<INewValueViewService>::Get()) {
            try {
                view->RefreshMap();
            } catch (const std::exception& error) {
                LogProgramLine(QStringLiteral("Map not refreshed: %1").arg(error.what()));
            }
        }
    }
}

int GetMostSevereChildLevel(const TTreeNode* stationNode)
{
    if (!stationNode)
        return 0;
    // A start value above any real level; if it is still there at the end, no child has a level.
    // Children with levels 0, 3 and 2 give 2.
    int minimum = 1000;
    for (int i = 0; i < stationNode->Count(); ++i) {
        const TTreeNode* child = stationNode->Item(i);
        int level = 0;
        if (const TSensor* sensor = child->DataAs<TSensor>())
            level = sensor->AlarmLevel;
        else if (const TMS* station = child->DataAs<TMS>())
            level = station->AlarmLevel;
        if (level != 0 && level < minimum)
            minimum = level;
    }
    return minimum == 1000 ? 0 : minimum;
}

// Each step is calculated in double and rounded to single before the next, so merging steps could
// change the last digits. Raw 100 with RawA 0.5 and RawB 10 gives 60; RefOp 2 with RefValue 200
// gives 140; ScaleA 2 and OffsetB 1 give 281.
float ApplySensorScaling(const TSensor& sensor, float raw)
{
    float v = raw;
    if (sensor.RawA != 1 || sensor.RawB != 0)
        v = static_cast<float>(double(sensor.RawB) + double(sensor.RawA) * raw);
    // Operation 1 adds the reference value, 2 subtracts the value from it, and any other number
    // leaves the value as it is.
    if (sensor.RefOp == 1)
        v = static_cast<float>(double(v) + sensor.RefValue);
    else if (sensor.RefOp == 2)
        v = static_cast<float>(double(sensor.RefValue) - v);
    if (sensor.ScaleA != 1 || sensor.OffsetB != 0)
        v = static_cast<float>(double(sensor.OffsetB) + double(sensor.ScaleA) * v);
    return v;
}

QString FormatAlarmMessage(const TSensor& sensor, const TSsParameter& p, double time, bool upward, bool upperLevel,
                           int position, float newValue, float limit)
{
    const int digits = std::clamp(sensor.PostDigits, 0, 6);
    auto number = [digits](float v) { return SingleToFixedText(v, digits); };
    QString text = LangText(54) + QLatin1Char(' ') + number(newValue) + QStringLiteral(" [") + sensor.Unit.trimmed() +
                   QStringLiteral("][") + FormatDateUser(time) + QLatin1Char(' ') + FormatTimeUser(time) +
                   QStringLiteral("] ");
    // The signs repeat the comparisons by which EvaluateLevels finds a crossing, so the two must
    // be changed together.
    if (upward)
        text += upperLevel ? QStringLiteral(">= ") : QStringLiteral("> ");
    else
        text += upperLevel ? QStringLiteral("< ") : QStringLiteral("<= ");
    text += LangText(upperLevel ? 843 : 842) + QLatin1Char(' ') + number(limit);
    // Reads the sensor's present level, not the one belonging to this limit, so entries of one
    // evaluation all quote the same level.
    if (sensor.AlarmLevel > 0)
        text += QStringLiteral(" (") + LangText(1033) + QStringLiteral(": ") + QString::number(sensor.AlarmLevel) +
                QLatin1Char(')');
    if (position >= 1 && position <= MaxLimitLevels)
        text += QLatin1Char(' ') + p.LimitText[position];
    return text;
}

bool NewValueHandlerMatches(const QString& registration, int workspace, const QString& station,
                            const QString& sensor)
{
    int number = 0;
    // A blank or unreadable workspace counts as 0 and so does not act as a wildcard, unlike a
    // blank station or sensor.
    if (!TryStrToInt(registration.mid(0, 2).trimmed(), number))
        number = 0;
    if (number != workspace)
        return false;
    // Both sides are completed before comparing, so a registration without leading zeros still
    // matches. If either is not a valid number, the texts must be equal as they stand.
    auto matches = [](const QString& registered, const QString& given, bool isStation) {
        if (registered.isEmpty())
            return true;
        QString a;
        QString b;
        const bool ok = isStation ? TryStationNumber(registered, a) && TryStationNumber(given, b)
                                  : TrySensorNumber(registered, a) && TrySensorNumber(given, b);
        return ok ? a == b : registered == given;
    };
    // A text that ends early yields empty parts, which match anything: "01" alone matches every
    // sensor of workspace 1.
    return matches(registration.mid(2, 10).trimmed(), station, true) &&
           matches(registration.mid(12, 4).trimmed(), sensor, false);
}

void FireOnNewValueEvent(int workspace, const QString& station, const QString& sensor, float value, double time,
                         int kind)
{
    INewValueScriptService* scripts = TService<INewValueScriptService>::Get();
    if (!scripts)
        return;
    // The list is returned by value, so a script that adds or removes registrations while it runs
    // does not disturb this loop.
    for (const TNewValueRegistration& registration : scripts->NewValueHandlers()) {
        // An empty Call is passed over, as calling it would throw.
        if (!registration.Call || !NewValueHandlerMatches(registration.Text, workspace, station, sensor))
            continue;
        try {
            registration.Call(station, sensor, value, time, kind);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("OnNewValue of a script failed: %1").arg(error.what()));
        } catch (...) {
            LogProgramLine(QStringLiteral("OnNewValue of a script failed"));
        }
    }
}
