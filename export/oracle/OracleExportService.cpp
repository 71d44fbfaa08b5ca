#include "export/oracle/OracleExportService.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "export/oracle/OracleStoreCheck.h"
#include "export/oracle/OracleUnwritten.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <iterator>

namespace {

// The services the program made, never freed: a closed one stays, as a writer may still hold it.
struct TProgramServices {
    TOracleExportService* Latest = nullptr;
    bool Open = false;
};
TProgramServices& ProgramServices()
{
    static TProgramServices services;
    return services;
}

TOracleConfiguration LoadedSettings(const QString& folder)
{
    TOracleConfiguration settings = TOracleConfiguration::Create(folder);
    settings.Load(folder);
    return settings;
}

constexpr int UnwrittenClosingText = 9739;

} // namespace

long long TOracleExportService::TServerCall::NowMs()
{
    // Counted from the machine's start: never 0, which means no call.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TOracleExportService::TOracleExportService(const QString& folder)
    : folder(folder), configuration(LoadedSettings(folder)), connection(configuration),
      enabled(configuration.Enabled),
      mirrors(folder + QStringLiteral("/OraclePending.sqlite"), [this](TMirrorTurn& turn) { WriteHandedOver(turn); })
{
}

void TOracleExportService::Reload()
{
    {
        std::lock_guard guard(settingsLock);
        configuration.Load(folder);
    }
    connection.SetSettings(configuration);
    enabled = configuration.Enabled;
}

bool TOracleExportService::ExportEnabled()
{
    return enabled;
}

bool TOracleExportService::IsExcluded(int, const QString& station, const QString& sensor)
{
    std::lock_guard guard(settingsLock);
    return configuration.IsExcluded(station, sensor);
}

QString TOracleExportService::BeginBatch()
{
    std::lock_guard guard(batchLock);
    ++openBatches[std::this_thread::get_id()].Depth;
    return {};
}

TOracleExportService::TOpenBatch* TOracleExportService::OpenBatch()
{
    const auto open = openBatches.find(std::this_thread::get_id());
    return open == openBatches.end() ? nullptr : &open->second;
}

TOracleExportService::TOpenBatch* TOracleExportService::OwnBatch()
{
    // Only its own thread adds to or ends it, so it stays where it is after the lock.
    std::lock_guard guard(batchLock);
    return OpenBatch();
}

TJournalLane TOracleExportService::Lane()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread() ? TJournalLane::Desk : TJournalLane::Shared;
}

QString TOracleExportService::EndBatch()
{
    TOpenBatch* open = OwnBatch();
    if (open == nullptr)
        return {};
    Keep(false); // what it wrote last (stored by now), before any lock is taken
    std::lock_guard guard(batchLock);
    if (--open->Depth > 0) { // a nested writer's end: what it wrote is stored, handed over later
        MarkStored(*open);
        return {};
    }
    const size_t stored = open->Stored.empty() ? 0 : open->Stored.back().second;
    std::vector<TMirrorBatch> rest(std::make_move_iterator(open->Kept.begin() + ptrdiff_t(stored)),
                                   std::make_move_iterator(open->Kept.end()));
    open->Kept.resize(stored);
    HandOver(std::move(rest)); // its stored writes among the others'
    openBatches.erase(std::this_thread::get_id());
    return {};
}

void TOracleExportService::KeepBatch()
{
    Keep(true);
}

void TOracleExportService::Keep(bool beforeStore)
{
    TOpenBatch* open = OwnBatch();
    if (open == nullptr || open->Unkept.empty())
        return;
    TMirrorBatch part = std::exchange(open->Unkept, {});
    if (beforeStore)
        for (TMirrorRun& run : part)
            run.StoreFolder = WorkspaceFolder(run.Workspace);
    mirrors.Keep(part, Lane());
    std::lock_guard guard(batchLock);
    open->Kept.push_back(std::move(part));
}

void TOracleExportService::BatchStored()
{
    TOpenBatch* open = OwnBatch();
    if (open == nullptr)
        return;
    // The parts not marked stored are this thread's alone, and stay where they are while other
    // threads take marked ones: their marks of not yet stored go first, with no lock held.
    std::vector<TMirrorBatch*> unmarked;
    {
        std::lock_guard guard(batchLock);
        for (size_t part = open->Stored.empty() ? 0 : open->Stored.back().second; part < open->Kept.size(); ++part)
            unmarked.push_back(&open->Kept[part]);
    }
    for (TMirrorBatch* part : unmarked) {
        if (part->empty() || part->front().StoreFolder.isEmpty())
            continue;
        mirrors.Stored(*part, Lane());
        for (TMirrorRun& run : *part)
            run.StoreFolder.clear();
    }
    std::lock_guard guard(batchLock);
    MarkStored(*open);
    if (open->StoredWrites >= MirrorHandOverPart)
        HandOver({});
}

void TOracleExportService::DropUnstored()
{
    TOpenBatch* open = OwnBatch();
    if (open == nullptr)
        return;
    open->Unkept.clear();
    std::vector<TMirrorBatch> unstored;
    {
        std::lock_guard guard(batchLock);
        const size_t stored = open->Stored.empty() ? 0 : open->Stored.back().second;
        unstored.assign(std::make_move_iterator(open->Kept.begin() + ptrdiff_t(stored)),
                        std::make_move_iterator(open->Kept.end()));
        open->Kept.resize(stored);
    }
    mirrors.Drop(unstored);
}

QString TOracleExportService::WriteValue(int workspace, const QString& station, const QString& sensor, int,
                                         int flags, double value, double time)
{
    const TOracleWrite write{time, value, flags, false};
    WriteValues(workspace, station, sensor, {&write, 1}, {});
    return {};
}

QString TOracleExportService::DeleteValue(int workspace, const QString& station, const QString& sensor,
                                          double time)
{
    const TOracleWrite write{time, 0, 0, true};
    WriteValues(workspace, station, sensor, {&write, 1}, {});
    return {};
}

void TOracleExportService::WriteValues(int workspace, const QString& station, const QString& sensor,
                                       std::span<const TOracleWrite> writes, const std::function<void(const QString&)>&)
{
    if (writes.empty())
        return;
    if (TOpenBatch* open = OwnBatch()) {
        // In blocks the worker gives back: a long batch never copies everything into ever larger
        // fresh memory.
        AddToRuns(open->Unkept, workspace, station, sensor, writes, [this] { return mirrors.TakeBlock(); });
        return;
    }
    std::vector<TMirrorBatch> single(1);
    AddToRuns(single.front(), workspace, station, sensor, writes, [&writes] {
        std::vector<TMirrorValue> values;
        values.reserve(std::min(writes.size(), size_t(JournalRowWrites)));
        return values;
    });
    mirrors.Keep(single.front(), Lane());
    std::lock_guard guard(batchLock);
    HandOver(std::move(single));
}

void TOracleExportService::AddToRuns(TMirrorBatch& runs, int workspace, const QString& station, const QString& sensor,
                                     std::span<const TOracleWrite> writes,
                                     const std::function<std::vector<TMirrorValue>()>& take)
{
    while (!writes.empty()) {
        if (runs.empty() || runs.back().Values.size() >= size_t(JournalRowWrites) ||
            !runs.back().SameSensor(workspace, station, sensor))
            runs.push_back({workspace, station, sensor, TJournalLane::Shared, take(), {}});
        std::vector<TMirrorValue>& values = runs.back().Values;
        const size_t count = std::min(writes.size(), size_t(JournalRowWrites) - values.size());
        for (const TOracleWrite& w : writes.first(count))
            values.push_back({w.Time, w.Delete, w.Flags, w.Value});
        writes = writes.subspan(count);
    }
}

void TOracleExportService::MarkStored(TOpenBatch& open)
{
    const size_t marked = open.Stored.empty() ? 0 : open.Stored.back().second;
    if (open.Kept.size() <= marked)
        return;
    open.Stored.emplace_back(++storedMarks, open.Kept.size());
    for (size_t part = marked; part < open.Kept.size(); ++part)
        for (const TMirrorRun& run : open.Kept[part])
            open.StoredWrites += run.Values.size();
}

std::vector<TMirrorBatch> TOracleExportService::TakeStored()
{
    struct TPart {
        unsigned long long Mark;
        std::deque<TMirrorBatch>* Kept;
        size_t From, To;
    };
    std::vector<TPart> parts;
    for (auto& [thread, open] : openBatches) {
        size_t from = 0;
        for (const auto& [mark, to] : open.Stored) {
            parts.push_back({mark, &open.Kept, from, to});
            from = to;
        }
    }
    std::sort(parts.begin(), parts.end(), [](const TPart& a, const TPart& b) { return a.Mark < b.Mark; });
    std::vector<TMirrorBatch> taken;
    for (const TPart& part : parts)
        for (size_t i = part.From; i < part.To; ++i)
            taken.push_back(std::move((*part.Kept)[i]));
    for (auto& [thread, open] : openBatches)
        if (!open.Stored.empty()) {
            open.Kept.erase(open.Kept.begin(), open.Kept.begin() + ptrdiff_t(open.Stored.back().second));
            open.Stored.clear();
            open.StoredWrites = 0;
        }
    return taken;
}

void TOracleExportService::HandOver(std::vector<TMirrorBatch> rest)
{
    std::vector<TMirrorBatch> handed = TakeStored();
    handed.insert(handed.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    if (mirrors.Add(handed, Lane()) == TOracleMirrorQueue::THandOver::Queued) // takes the parts when it queues them
        return;
    // A writer that outlasted the end of the program: the file keeps what it can for the next start.
    long long kept = 0;
    TMirrorBatch memoryOnly;
    for (const TMirrorBatch& part : handed)
        for (const TMirrorRun& run : part) {
            TMirrorRun left{run.Workspace, run.Station, run.Sensor, run.Lane, {}, {}};
            for (const TMirrorValue& w : run.Values) {
                if (w.Id < 0)
                    left.Values.push_back(w);
                else
                    ++kept;
            }
            if (!left.Values.empty())
                memoryOnly.push_back(std::move(left));
        }
    TellLeft(kept, memoryOnly);
}

void TOracleExportService::TellLeft(long long kept, const TMirrorBatch& memoryOnly)
{
    if (kept > 0) {
        const QString message = LangText1(9736, QString::number(kept));
        LogProgramLine(message);
        if (TService<IAlarmListService>::Get() != nullptr)
            ListExportLine(0, QString(), QString(), message);
    }
    // What memory only holds ends with the process: never called kept.
    TUnwrittenValues unkept;
    const QString closing = LangText(UnwrittenClosingText);
    for (const TMirrorRun& run : memoryOnly)
        for (const TMirrorValue& write : run.Values)
            unkept.Add(run, write, closing);
    unkept.List();
}

QString TOracleExportService::Apply(const TMirrorRun& run, const TMirrorValue& write,
                                   TSqlConnection::TFailure& failure)
{
    const TServerCall call(serverCallSince);
    return write.Delete ? connection.DeleteValue(run.Workspace, run.Station, write.Time, run.Sensor, &failure)
                        : connection.WriteValue(run.Workspace, run.Station, write.Time, run.Sensor,
                                                float(write.Value), write.Flags, &failure);
}

void TOracleExportService::WriteHandedOver(TMirrorTurn& turn)
{
    const TMirrorBatch& writes = turn.Writes;
    QString connectError;
    {
        const TServerCall call(serverCallSince);
        connectError = connection.Connect(true);
    }
    // A write's place in the turn: its run and its place in the run.
    struct TPlace {
        size_t Run = 0, Value = 0;
    };
    // Writes kept before their store's commit and never marked stored (the process ended between):
    // only those the store holds are written, the others are done with at once.
    std::map<size_t, std::vector<bool>> held; // by run
    for (size_t r = 0; r < writes.size() && !turn.Abandoned(); ++r) {
        if (writes[r].StoreFolder.isEmpty())
            continue;
        held[r] = StoreHolds(writes[r]);
        for (size_t i = 0; i < writes[r].Values.size(); ++i)
            if (!held[r][i]) {
                turn.Done(writes[r], writes[r].Values[i]);
                ++handled;
            }
    }
    // The first write from at on that is to be written.
    const auto firstToWrite = [&](TPlace at) {
        for (;;) {
            if (at.Run >= writes.size())
                return at;
            if (at.Value >= writes[at.Run].Values.size()) {
                at = {at.Run + 1, 0};
                continue;
            }
            const auto unstored = held.find(at.Run);
            if (unstored == held.end() || unstored->second[at.Value])
                return at;
            ++at.Value;
        }
    };
    const auto after = [&](TPlace at) { return firstToWrite({at.Run, at.Value + 1}); };
    const auto write = [&](TPlace at) -> const TMirrorValue& { return writes[at.Run].Values[at.Value]; };
    TUnwrittenValues unwritten;
    std::vector<TPlace> listed; // done with once the list is made
    const auto list = [&](TPlace at, const QString& error) {
        unwritten.Add(writes[at.Run], write(at), error);
        listed.push_back(at);
    };
    const auto done = [&](TPlace at) {
        turn.Done(writes[at.Run], write(at));
        ++handled;
    };
    // The connection is gone, or the server still does not answer in time: the attempt ends
    // here, and the next one connects anew. Ending the program, the rest waits for the next
    // start; otherwise it is listed.
    const auto lose = [&](TPlace from, const QString& error) {
        connection.Disconnect();
        if (turn.Ending())
            return;
        const QString reason = connectError.isEmpty() ? error : connectError;
        for (TPlace at = firstToWrite(from); at.Run < writes.size(); at = after(at))
            list(at, reason);
    };
    // One write on its own; false when the connection is lost.
    const auto writeOne = [&](TPlace at) {
        TSqlConnection::TFailure failure = TSqlConnection::TFailure::None;
        QString error = Apply(writes[at.Run], write(at), failure);
        // A server that stopped answering for longer than the time limit answers again: once more.
        if (!error.isEmpty() && failure == TSqlConnection::TFailure::TimedOut)
            error = Apply(writes[at.Run], write(at), failure);
        if (error.isEmpty())
            done(at);
        else if (failure == TSqlConnection::TFailure::Statement)
            list(at, error); // its own fault: the next value follows
        else
            lose(at, error);
        return error.isEmpty() || failure == TSqlConnection::TFailure::Statement;
    };
    std::vector<TPlace> places;
    std::vector<TOracleExport::TValueRow> rows;
    bool connected = true;
    for (TPlace next = firstToWrite({}); connected && next.Run < writes.size() && !turn.Abandoned();) {
        if (write(next).Delete) {
            connected = writeOne(next);
            next = after(next);
            continue;
        }
        // The values up to the next deletion go in one call.
        places.clear();
        rows.clear();
        for (TPlace at = next; at.Run < writes.size() && !write(at).Delete && rows.size() < MirrorValuesPerCall;
             at = after(at)) {
            const TMirrorRun& run = writes[at.Run];
            places.push_back(at);
            rows.push_back({run.Station, run.Sensor, write(at).Time, float(write(at).Value), write(at).Flags});
        }
        TSqlConnection::TFailure failure = TSqlConnection::TFailure::None;
        TSqlConnection::TRowsResult result;
        {
            const TServerCall call(serverCallSince);
            result = connection.WriteValues(rows, &failure);
        }
        for (size_t i = 0; i < result.Done; ++i)
            done(places[i]);
        if (result.Error.isEmpty()) {
            next = after(places.back());
            continue;
        }
        if (failure == TSqlConnection::TFailure::Link) {
            lose(places[result.Done], result.Error);
            break;
        }
        // The values that failed, or may have been written after a failure, once more one by one,
        // in their order (the procedure replaces): each refused one is listed and the next written.
        const size_t redo = std::min(places.size(), std::max(result.Processed, result.Done + 1));
        for (size_t i = result.Done; i < redo && connected && !turn.Abandoned(); ++i)
            connected = writeOne(places[i]);
        next = after(places[redo - 1]);
    }
    if (turn.Abandoned())
        return; // the program ended without this worker: nothing more is touched
    if (connection.IsConnected())
        ListExportLine(0, QString(), QString(), connection.Disconnect());
    unwritten.List();
    for (const TPlace& at : listed)
        turn.Done(writes[at.Run], write(at));
    handled += qint64(listed.size());
    ListJournalNotices();
}

void TOracleExportService::ListJournalNotices()
{
    // Failures found at start wait for the main window's alarm list; they are in the log already.
    if (TService<IAlarmListService>::Get() == nullptr)
        return;
    for (const QString& notice : mirrors.TakeNotices())
        ListExportLine(0, QString(), QString(), notice);
}

TOracleExportService* OracleExportService()
{
    return ProgramServices().Latest;
}

bool TOracleExportService::Finish(std::chrono::milliseconds limit)
{
    const long long handledBefore = handled;
    const bool ended = mirrors.Finish(limit);
    if (!ended)
        LogProgramLine(Unfinished(limit, handled - handledBefore));
    ListJournalNotices(); // those of a run that handed nothing over
    TellLeft(mirrors.Kept(), mirrors.TakeMemoryOnly());
    // A later program (or service) of the folder takes up what is kept.
    mirrors.ReleaseJournal();
    return ended;
}

QString TOracleExportService::Unfinished(std::chrono::milliseconds limit, long long handledMeanwhile) const
{
    const long long since = serverCallSince;
    const QString call = since == 0
                             ? QStringLiteral("it was between two calls to the server")
                             : QStringLiteral("its current call had waited %1 s for the server's answer")
                                   .arg(double(TServerCall::NowMs() - since) / 1000, 0, 'f', 2);
    return QStringLiteral("The central database export had not ended when its %1 s as the program closed ran "
                          "out: it had written or listed %2 values in that time, and %3; it stops before its "
                          "next value")
        .arg(double(limit.count()) / 1000, 0, 'f', 2)
        .arg(handledMeanwhile)
        .arg(call);
}

bool CloseOracleExportService(std::chrono::milliseconds limit)
{
    TProgramServices& services = ProgramServices();
    return !std::exchange(services.Open, false) || services.Latest->Finish(limit);
}

void RegisterOracleExportService(bool on)
{
    CloseOracleExportService(MirrorExitWait);
    if (!on)
        return;
    TProgramServices& services = ProgramServices();
    services.Latest = new TOracleExportService(ProgramDir());
    services.Open = true;
    TService<IRawOracleExportService>::Register(services.Latest);
}
