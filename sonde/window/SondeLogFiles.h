#pragma once

// The log files of a sonde as the Log Files page works on them: the schedule held in a file's
// setup rows, its checks before saving, the name proposed for a new file and the state its
// logging has reached.

#include "core/base/DateHelpers.h"
#include "sonde/protocol/QuorvaneSonde.h"

#include <QString>
#include <QStringList>

// A "Stop DT" value that means the file logs without end (2069-12-31 23:59:59).
constexpr std::uint32_t LogNoEndTime = 3155759999u;

struct TLogSchedule {
    TDateTime Start = 0;
    TDateTime Stop = 0;
    int Interval = 0;          // seconds
    int SensorWarmup = 0;      // seconds
    int CirculatorWarmup = 0;  // seconds
    bool Audio = false;
};

// The schedule of log file n from its setup rows; a stop without end shows start + 1 hour.
TLogSchedule ReadLogSchedule(const TQuorvaneSonde& sonde, int n);
// The setup rows' groups and values of a schedule, in the order they are written.
QList<QPair<QString, QByteArray>> LogScheduleRows(const TLogSchedule& schedule);
// The shortest logging interval the number-of-files entry allows: "2" 10 s, "3" 20 s, "4" 30 s,
// else 5 s.
int MinimumLogInterval(const QString& filesEntry);
// Why the schedule cannot be saved, or empty.
QString LogScheduleError(const TLogSchedule& schedule, const QString& filesEntry);

// "Log File", else "Log File 1", "Log File 2" ... the first no file has (letter case ignored).
QString ProposedLogFileName(const QStringList& names);
bool LogFileNameUsed(const QStringList& names, const QString& name);

// How far a file's logging has come at the sonde time t.
struct TLogFileProgress {
    enum TKind { Idle, Waiting, Complete, SensorWarmup, CirculatorWarmup, Logging };
    TKind Kind = Idle;
    QString Text;
    int Percent = 0;          // Logging only
    bool BarVisible = false;  // Logging only
    bool Blinks() const { return Kind >= SensorWarmup; }
};
TLogFileProgress LogFileProgressAt(TDateTime t, const TLogSchedule& schedule, bool disabled, bool empty);

// A stored log-file setup ("LogTemplates.txt"): the schedule as a start time of day and a
// duration, and the parameter handles in list order.
struct TLogTemplate {
    QString Name;
    int StartTime = 0;  // seconds of the day
    int Duration = 1440;
    int Interval = 30;
    int SensorWarmup = 30;
    int CirculatorWarmup = 30;
    bool Audio = false;
    QList<int> Parameters;
    bool operator==(const TLogTemplate&) const = default;
};
QList<TLogTemplate> ReadLogTemplates(const QStringList& lines);
// Appends the template's block; false (nothing appended) when a template of that name exists,
// letter case ignored.
bool AppendLogTemplate(QStringList& lines, const TLogTemplate& entry);
// The template of a schedule (duration: stop minus start in whole seconds).
TLogTemplate LogTemplateOf(const TLogSchedule& schedule, const QList<int>& parameters);
// The schedule a template gives, starting on day.
TLogSchedule LogScheduleOf(const TLogTemplate& entry, TDateTime day);

// The statistics of the directory header: nine lines of a text, ": " and a value.
QString LogDirectoryStatistics(const QByteArray& directory);
