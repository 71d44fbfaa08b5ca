#pragma once

// The backup window: a recurring period in which the station database should stay unchanged
// (a backup of the workspaces runs). Its settings are one row of BackupWindow.DB in the program
// folder; the next window is computed from its start rules.

#include "core/base/DateHelpers.h"

// Start rules of CYC_TYPE (a bit set).
constexpr int BackupRuleCyclic = 1; // kept, not evaluated
constexpr int BackupRuleDaily = 2;
constexpr int BackupRuleWeekly = 4;
constexpr int BackupRuleMonthly = 8;
constexpr int BackupRuleFixed = 16;

struct TBackupWindow {
    int CYC_TYPE = 0;
    int CYC_TIME = 0;
    TDateTime CYC_OFF = 0;
    TDateTime DAY_TIME = 0;
    int WEEK_DAY = 0; // 1 Sunday .. 7 Saturday
    TDateTime WEEKTIME = 0;
    int MONTHDAY = 0; // 1 .. 31
    TDateTime MON_TIME = 0;
    TDateTime ABS_TIME = 0;
    TDateTime DURATION = 0; // a fraction of a day
    bool ACTIVATED = false;
    TDateTime WindowStart = 0; // 0 when there is no next window
    TDateTime WindowEnd = 0;
};

extern TBackupWindow BackupWindow;

// Reads the table's row into BackupWindow; the table is created when missing. False (record
// unchanged, the table's failure reported) when it cannot be opened.
bool LoadBackupWindow();
// Writes BackupWindow's settings into the table's row; false when the table cannot be opened.
bool SaveBackupWindow();
// The start of the next window of settings at now, 0 when no rule gives one. A daily, weekly or
// monthly window that is still running at now is the next one; a fixed time is taken as stored.
TDateTime NextBackupWindowStart(const TBackupWindow& settings, TDateTime now);
// Loads the settings and sets WindowStart and WindowEnd from the current time.
void ComputeNextBackupWindow();
// Never true here: no change of the database is refused for a backup window.
bool IsInBackupWindow();
