#pragma once

// The configuration of one export, script or batch job as its window edits it: one row of the
// kind's job table plus the job's rows in JOB_DEPS. Loads the row, records what changed, checks
// the input in the order the window reports it, and saves. No widgets: the window only moves
// values between its controls and this model.

#include "automation/jobs/JobSchedule.h"

#include <QList>
#include <optional>
#include <QString>

class TJobScheduler;

struct TTriggerEntry {
    QString Name;
    int Code = 0;  // kind * 1000 + index of the job whose end triggers this one
};

// Why OK was refused: the text to show (0: none, the reason was shown already), or a conversion
// error's message, the control to focus, and whether the time dialog is to open.
struct TJobConfigRefusal {
    enum class TFocus { None, Name, Configuration, BatchFile, RangeDays };
    int TextId = 0;
    QString Argument;  // fills the text's "~"
    QString Message;   // shown as it stands when not empty
    TFocus Focus = TFocus::None;
    bool OpenTimeDialog = false;
};

class TJobConfigModel {
public:
    // kind: 2 script, 3 export, 5 batch. editMode: the row with jobIndex exists.
    TJobConfigModel(int kind, int jobIndex, bool editMode);

    int Kind() const { return kind; }
    int JobIndex() const { return jobIndex; }
    bool EditMode() const { return editMode; }
    bool HasWorkspace() const;  // export and script jobs work in a workspace; batch jobs do not

    // Edit mode: reads the row and its triggers (a job the scheduler has gives its name, else the
    // stored name). New job: daily at 00:00, timed, all since the last run, last run today 00:00.
    // Clears the changed flags.
    void Load(const TJobScheduler* scheduler);

    // ---- The row
    QString Name;
    int Workspace = 0;
    int ConfigurationIndex = -1;  // EXPINDEX or SCRINDEX; -1 none chosen
    bool AutoStart = false;
    bool EventTriggered = false;
    TJobSchedule Schedule;
    int RangeType = 1;  // 1 all since the last execution, 2 the last days, hours and minutes
    QString RangeDaysText = QStringLiteral("0");
    QString RangeTimeText = QStringLiteral("00:00");
    TDateTime LastTime = 0;  // to the second
    QString BatchFile;
    QList<TTriggerEntry> Triggers;

    // ---- Changes the window reports; each sets the flags the save looks at.
    void SetName(const QString& name);
    void SetAutoStart(bool on);
    void SetWorkspace(int workspace);  // the configuration list is refilled: none chosen
    void SetConfiguration(int index);
    void SetBatchFile(const QString& file);
    void ChooseTimer();            // a new job gets the daily 00:00 schedule again
    void ChooseEventTriggered();   // no schedule
    void SetRangeType(int type);
    void SetRangeTexts(const QString& days, const QString& time);
    void SetLastTime(TDateTime time);  // alone it saves nothing
    void SetSchedule(const TJobSchedule& schedule);  // from the time dialog
    // Adds the job with this code unless it is in the list or, in edit mode, this job itself.
    bool AddTrigger(const QString& name, int code);
    void RemoveTrigger(int row);

    bool Modified() const { return modified; }
    bool TriggersModified() const { return triggersModified; }
    bool ScheduleModified() const { return scheduleModified; }

    // The checks of OK in order; a new job gets its free index here. Nothing when all pass.
    std::optional<TJobConfigRefusal> Check(const TJobScheduler* scheduler);
    // Writes what changed: the row, then the triggers (JOB_DEPS and the loaded sources'
    // dependants). False when a table could not be written (the opener reported it).
    bool Save(TJobScheduler* scheduler);

    // The range of "last days, hours, minutes" in days; false when its texts are not a whole
    // number of days and an "hh:nn" time.
    bool RangeLength(TDateTime& days) const;

private:
    void LoadRow();
    void LoadTriggers(const TJobScheduler* scheduler);
    bool SaveRow();
    bool SaveTriggers(TJobScheduler* scheduler);
    void SetNewJobSchedule();

    int kind;
    int jobIndex;
    bool editMode;
    bool modified = false;
    bool triggersModified = false;
    bool scheduleModified = false;
};
