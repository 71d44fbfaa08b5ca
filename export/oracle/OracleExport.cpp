/*
 * Mirrors measured values and station master data into a central database over one shared ODBC
 * connection. The statement texts come from builder functions that take the settings; the code
 * here binds the values in the order those texts expect. Writing, deleting and purging values use
 * the connection as it is, so Connect has to come first, while table creation and master data go
 * through withConnection, which opens it on demand. The settings exist twice: SetSettings changes
 * latestSettings under its own short lock, and an operation copies them into settings once it
 * holds the connection lock. That lock is recursive because operations call one another.
 */
#include "export/oracle/OracleExport.h"

#include "core/base/DisplayDates.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "export/oracle/OracleStatements.h"

#include <QDir>
#include <cmath>

namespace {

// Times outside this window are listed as implausible before a deletion.
constexpr TDateTime EarliestPlausibleTime = 100;
// Counted in days from the present, a little over 27 years.
constexpr TDateTime LatestPlausibleDaysAhead = 10000;
constexpr double SecondsPerDay = 86400;

void ListInvalidTimestamp(int workspace, const QString& station, const QString& sensor, TDateTime time)
{
    // Without an alarm-list service nothing is listed, and the caller's deletion goes ahead all
    // the same.
    IAlarmListService* alarms = TService<IAlarmListService>::Get();
    if (alarms == nullptr)
        return;
    const QString shown = DisplayDateTimeText(time);
    const QString message =
        shown.isEmpty() ? QStringLiteral("Invalid Timestamp") : QStringLiteral("Invalid Timestamp: ") + shown;
    std::lock_guard guard(AlarmListLock);
    alarms->AddAlarmListEntry(0, 0, NowDateTime(), workspace, station, sensor, message, 0, 0, 0);
}

} // namespace

TSqlTimestamp SqlTimestampOf(TDateTime time)
{
    TSqlTimestamp t;
    int msec = 0;
    // Rounding the whole time before decoding lets a carry reach the minute, hour and day:
    // 23:59:59.7 becomes 00:00:00 of the next day, where rounding the decoded seconds would give
    // 60. Writing and deleting both convert here, so a deletion binds the same second that was
    // written.
    DecodeDateTime(std::round(time * SecondsPerDay) / SecondsPerDay, t.Year, t.Month, t.Day, t.Hour, t.Minute,
                   t.Second, msec);
    return t;
}

TOracleExport::TOracleExport(const TOracleConfiguration& settings) : settings(settings), latestSettings(settings)
{
}

void TOracleExport::SetSettings(const TOracleConfiguration& value)
{
    std::lock_guard guard(settingsLock);
    latestSettings = value;
    settingsChanged = true;
}

TOracleConfiguration TOracleExport::Settings() const
{
    // These may be newer than the settings a running operation is working with.
    std::lock_guard guard(settingsLock);
    return latestSettings;
}

void TOracleExport::adoptSettings()
{
    // Taken while the connection lock is held. The opposite order, waiting for the connection lock
    // with this one held, could deadlock.
    std::lock_guard guard(settingsLock);
    // The flag spares copying the whole configuration, exclusion list included, for each value
    // written.
    if (settingsChanged)
        settings = latestSettings;
    settingsChanged = false;
}

QString TOracleExport::Connect(bool purge)
{
    std::lock_guard guard(lock);
    adoptSettings();
    // An open connection stays as it is, so a changed data source, user or password takes effect
    // only after Disconnect. The purge below is skipped too.
    if (db.Connected())
        return {};
    const QString error = db.Connect(settings.DatabaseName, settings.UserName, settings.Password);
    connectFailed = !error.isEmpty();
    if (connectFailed)
        return error;
    if (const QString keyword = db.LeftOutKeyword(); !keyword.isEmpty())
        LogProgramLine(
            QStringLiteral("The ODBC data source %1 refused the connection keyword %2; connected without it")
                .arg(settings.DatabaseName, keyword));
    // Times count in days, so 1.0 is 24 hours. lastPurge starts at 0, which lets the first
    // connection through.
    if (purge && NowDateTime() - lastPurge >= 1.0) {
        const QString purgeError = PurgeOldValues();
        if (!purgeError.isEmpty())
            LogProgramLine(QStringLiteral("Purging the central value table failed: ") + purgeError);
        // Set after a failed purge as well, so a failing one is tried again a day later and not at
        // each reconnection.
        lastPurge = NowDateTime();
    }
    return {};
}

QString TOracleExport::Disconnect()
{
    std::lock_guard guard(lock);
    return db.Disconnect();
}

bool TOracleExport::IsConnected() const
{
    // Waits while another thread runs a statement, so a call from the user interface can block
    // that long.
    std::lock_guard guard(lock);
    return db.Connected();
}

bool TOracleExport::ConnectFailed() const
{
    std::lock_guard guard(lock);
    return connectFailed;
}

TDateTime TOracleExport::LastPurge() const
{
    std::lock_guard guard(lock);
    return lastPurge;
}

QString TOracleExport::WriteValue(int, const QString& station, TDateTime time, const QString& sensor,
                                  float value, int flags, TSqlConnection::TFailure* failure)
{
    // Cleared first, so the early return for an invalid value leaves no old reason with the
    // caller.
    if (failure != nullptr)
        *failure = TSqlConnection::TFailure::None;
    if ((flags & InvalidValueFlag) != 0)
        return {};
    std::lock_guard guard(lock);
    adoptSettings();
    // The sensor parameter stays in place when the numbers are combined: station "12" and sensor
    // "3" are bound as "123" and an empty text, which keeps the parameter count of the procedure
    // call. Only the flags are optional.
    TSqlValues params{SqlTimestampOf(time), settings.CombineId ? station + sensor : station,
                      settings.CombineId ? QString() : sensor, double(value)};
    if (!settings.FnAttribute.isEmpty())
        params.push_back(flags);
    const QString error = db.Execute(CallInsertProcedureText(settings, db.Dialect()), params);
    if (failure != nullptr)
        *failure = db.LastFailure();
    if (error.isEmpty() && settings.UseMonitor)
        trace(station, sensor, value, time);
    return error;
}

TSqlConnection::TRowsResult TOracleExport::WriteValues(std::span<const TValueRow> values,
                                                      TSqlConnection::TFailure* failure)
{
    if (failure != nullptr)
        *failure = TSqlConnection::TFailure::None;
    std::vector<size_t> written; // the places of the values not flagged invalid
    for (size_t i = 0; i < values.size(); ++i)
        if ((values[i].Flags & InvalidValueFlag) == 0)
            written.push_back(i);
    TSqlConnection::TRowsResult result;
    // Holds when every value is invalid or none was given: all count as done and the database is
    // not used.
    result.Done = result.Processed = values.size();
    if (written.empty())
        return result;
    std::lock_guard guard(lock);
    adoptSettings();
    std::vector<TSqlValues> rows;
    rows.reserve(written.size());
    // Each row must have the same parameters as in WriteValue, since both call the same procedure.
    for (size_t i : written) {
        const TValueRow& v = values[i];
        rows.push_back({SqlTimestampOf(v.Time), settings.CombineId ? v.Station + v.Sensor : v.Station,
                        settings.CombineId ? QString() : v.Sensor, double(v.Value)});
        if (!settings.FnAttribute.isEmpty())
            rows.back().push_back(v.Flags);
    }
    const TSqlConnection::TRowsResult ran = db.ExecuteRows(CallInsertProcedureText(settings, db.Dialect()), rows);
    if (failure != nullptr)
        *failure = db.LastFailure();
    // Counted in the values given: an invalid one goes with the written ones before it.
    const auto place = [&](size_t row) { return row < written.size() ? written[row] : values.size(); };
    // Example: of five values the second and fifth are invalid, so written holds 0, 2, 3. If the
    // third row fails, Done 2 maps to 3, counting the skipped second value as done, and Processed
    // 3 lies past the last row and maps to 5.
    result = {ran.Error, place(ran.Done), place(ran.Processed)};
    // Rows from Done up to Processed are not traced, since their outcome is uncertain.
    if (settings.UseMonitor)
        for (size_t row = 0; row < ran.Done; ++row)
            trace(values[written[row]].Station, values[written[row]].Sensor, values[written[row]].Value,
                  values[written[row]].Time);
    return result;
}

QString TOracleExport::DeleteValue(int workspace, const QString& station, TDateTime time,
                                   const QString& sensor, TSqlConnection::TFailure* failure)
{
    // The time is only reported; the deletion still runs. Listing comes before the lock below, so
    // this method does not hold the connection lock while it waits for the alarm list.
    if (time < EarliestPlausibleTime || time > NowDateTime() + LatestPlausibleDaysAhead)
        ListInvalidTimestamp(workspace, station, sensor, time);
    std::lock_guard guard(lock);
    adoptSettings();
    // Unlike the insert call, a combined number leaves out the sensor parameter: two values are
    // bound instead of three.
    TSqlValues params{SqlTimestampOf(time)};
    if (settings.CombineId) {
        params.push_back(station + sensor);
    } else {
        params.push_back(station);
        params.push_back(sensor);
    }
    const QString error = db.Execute(DeleteValueText(settings), params);
    if (failure != nullptr)
        *failure = db.LastFailure();
    return error;
}

QString TOracleExport::PurgeOldValues()
{
    std::lock_guard guard(lock);
    adoptSettings();
    // 0 keeps everything; a negative count (a hand-edited file) would delete the newest rows.
    if (settings.Days <= 0)
        return {};
    // With Days at 30 the bound limit is today's date less 30 days. The connection is not opened
    // here.
    return db.Execute(PurgeValuesText(settings), {SqlTimestampOf(TodayDate() - settings.Days)});
}

QString TOracleExport::withConnection(const std::function<QString()>& work)
{
    std::lock_guard guard(lock);
    adoptSettings();
    // Remembers who opened the connection. In a nested call, such as the procedure created after
    // the value table, the inner call finds it open and leaves closing to the outer one.
    const bool opened = !db.Connected();
    if (opened) {
        // No purge here: the value table may be what work is about to create.
        const QString error = Connect(false);
        if (!error.isEmpty())
            return error;
    }
    const QString error = work();
    if (opened)
        db.Disconnect();
    return error;
}

QString TOracleExport::CreateValueTable()
{
    return withConnection([this] {
        const QString error = db.Execute(CreateValueTableText(settings, db.Dialect()));
        // The procedure is created only after the table succeeded, so the first error is the one
        // returned.
        return error.isEmpty() ? CreateInsertProcedure() : error;
    });
}

QString TOracleExport::CreateInsertProcedure()
{
    return withConnection([this] { return db.Execute(CreateInsertProcedureText(settings, db.Dialect())); });
}

QString TOracleExport::CreateStationTable()
{
    return withConnection([this] { return db.Execute(CreateStationTableText(settings, db.Dialect())); });
}

QString TOracleExport::CreateSensorTable()
{
    return withConnection([this] { return db.Execute(CreateSensorTableText(settings, db.Dialect())); });
}

QString TOracleExport::putMasterRow(const QString& find, const TSqlValues& key, const QString& update,
                                    const TSqlValues& updateValues, const QString& insert,
                                    const TSqlValues& insertValues, bool& lookupFailed)
{
    // Looks the row up by its key, then inserts or updates it. lookupFailed tells callers that the
    // table could not even be read, which ends their loop, while a failed insert or update
    // concerns one row only.
    const TSqlRows found = db.Query(find, key);
    lookupFailed = !found.Error.isEmpty();
    if (lookupFailed)
        return found.Error;
    return found.Rows.empty() ? db.Execute(insert, insertValues) : db.Execute(update, updateValues);
}

QString TOracleExport::ExportStations(const TTreeNode* region)
{
    return withConnection([this, region] {
        QString error;
        for (int i = 0; i < region->Count(); ++i) {
            const TMS* station = region->Item(i)->DataAs<TMS>();
            if (station == nullptr)
                continue;
            bool lookupFailed = false;
            // The update binds the key last and the insert binds it first, following the two
            // statements. Swapping them would put numbers into name columns.
            const QString rowError = putMasterRow(
                FindStationText(settings), {station->Number}, UpdateStationText(settings),
                {station->Name, station->PhoneNumber, station->Number}, InsertStationText(settings),
                {station->Number, station->Name, station->PhoneNumber}, lookupFailed);
            // A failed row does not stop the export; the last error is what the caller sees.
            if (!rowError.isEmpty())
                error = rowError;
            if (lookupFailed)
                break;
        }
        return error;
    });
}

QString TOracleExport::ExportSensors(const TTreeNode* region)
{
    return withConnection([this, region] {
        QString error;
        bool lookupFailed = false;
        // Both loops test lookupFailed, so a failed lookup in one station also ends the walk over
        // the remaining stations.
        for (int i = 0; i < region->Count() && !lookupFailed; ++i) {
            const TTreeNode* stationNode = region->Item(i);
            const TMS* station = stationNode->DataAs<TMS>();
            for (int j = 0; station != nullptr && j < stationNode->Count() && !lookupFailed; ++j) {
                const TSensor* sensor = stationNode->Item(j)->DataAs<TSensor>();
                if (sensor == nullptr)
                    continue;
                const QString rowError = putMasterRow(
                    FindSensorText(settings), {station->Number, sensor->Number}, UpdateSensorText(settings),
                    {sensor->Name, station->Number, sensor->Number}, InsertSensorText(settings),
                    {station->Number, sensor->Number, sensor->Name}, lookupFailed);
                if (!rowError.isEmpty())
                    error = rowError;
            }
        }
        return error;
    });
}

// The trace holds values, never the password.
void TOracleExport::trace(const QString& station, const QString& sensor, float value, TDateTime time) const
{
    // Shows two decimals, so 0.126 appears as 0.13 although the unrounded value was bound. The
    // arguments are filled in by a single arg call, so a percent sign in a number is not taken for
    // a placeholder.
    const QString line =
        QStringLiteral("Stored Procedure: %1/%2 %3 %4\r\n")
            .arg(station, sensor, QString::number(SingleAsDecimal(value), 'f', 2), DisplayDateTimeText(time));
    const QString folder = ProgramDir() + QStringLiteral("/LogFiles");
    QDir().mkpath(folder);
    // The value is already in the database by now, so a trace that cannot be written goes to the
    // program log and leaves the result of the write unchanged.
    const QString error = WriteTextFile(line, folder + QStringLiteral("/OracleTrace.log"), true);
    if (!error.isEmpty())
        LogProgramLine(QStringLiteral("The central-database trace cannot be written: ") + error);
}
