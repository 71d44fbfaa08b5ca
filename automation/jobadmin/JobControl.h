#pragma once

// What the job manager does with the scheduler's jobs, apart from its widgets: which list a job
// belongs in and where, which buttons its row enables, and break, kill, trigger and the
// protocol file of a job.

#include <QString>

class QMimeData;
class TJob;

// Alarm and event-triggered jobs go to the event list; all others to the timed list.
bool ShownInEventList(const TJob& job);
// Order of the timed list: jobs with a next run first, earliest first; jobs without one last.
bool TimedRowBefore(double nextRunA, double nextRunB);
// A job's time column: date and time, blank for 0.
QString JobTimeText(double time);

struct TJobButtons {
    bool Break = false;
    bool Configuration = false;
    bool Details = false;
    bool Protocol = false;
    bool Kill = false;
};
// The button panel of a list for its selected job; all off without one.
TJobButtons JobButtonsFor(const TJob* job);

// Asks the job's work to stop (not alarm jobs) after the right check.
void BreakJob(TJob& job);
// After the right check and the user's confirmation: frees an idle job at once (false: it is
// gone), or marks a busy one to be broken and freed once idle. True while the job still exists.
bool KillJob(TJob& job);
// Readies an event-triggered job now; the scheduler starts it on its next tick.
void TriggerJobNow(TJob& job);
// Full path of the job's protocol file (alarm, polling and script jobs); empty for others.
QString JobProtocolFile(const TJob& job);

// Dragging a job onto a configuration window's trigger list: the job's name and its code.
QMimeData* JobDragData(const QString& name, int code);
bool JobFromDragData(const QMimeData* data, QString& name, int& code);
