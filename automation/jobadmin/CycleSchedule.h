#pragma once

// The time dialog's logic: its interval choices, its "hh:nn" time texts, and the move of a
// schedule into the dialog's controls and back, with the checks that refuse a schedule the
// scheduler could never run.

#include "automation/jobs/JobSchedule.h"

#include <QString>
#include <array>

struct TCycleChoice {
    const char* Label;
    int Minutes;
};
// The 20 interval choices, 1 min to 6 d; CYC_TIME is minutes * 60.
const std::array<TCycleChoice, 20>& CycleChoices();
// The choice whose minutes * 60 are seconds; -1 when none is.
int CycleChoiceOf(int seconds);

// "hh:nn" of the time of day of a date-time.
QString TimeValueText(TDateTime time);
// Exactly five characters, ":" third, hours below 24 and minutes below 60.
bool ValidTimeValue(const QString& text);
// The time of day of a valid "hh:nn" text.
TDateTime EditTimeValue(const QString& text);

// What the time dialog's controls show; list indexes are -1 without a selection.
struct TCycleView {
    bool Interval = false;
    int CycleIndex = 0;
    QString OffsetText = QStringLiteral("00:00");
    bool Daily = false;
    QString DailyText = QStringLiteral("00:00");
    bool Weekly = false;
    int WeekDayIndex = 0;  // 0 Sunday .. 6 Saturday
    QString WeeklyText = QStringLiteral("00:00");
    bool Monthly = false;
    int MonthDayIndex = 0;  // 0 for day 1
    QString MonthlyText = QStringLiteral("00:00");
    bool Once = false;
    TDateTime OnceDate = 0;  // whole day
    QString OnceText = QStringLiteral("00:00");
};

TCycleView CycleViewOf(const TJobSchedule& schedule);

enum class TCycleRefusal {
    None,
    NothingTicked,  // no kind of schedule chosen
    BadTime,        // a time text that is not "hh:nn"
    BadInterval,    // Interval without an interval chosen
    BadWeekDay,     // Weekly without a day of the week
    BadMonthDay,    // Monthly without a day of the month
    PastOnce,       // only a one-off time, and it has passed: the job would never run
};
// The language text that tells the user of a refusal (0 for None).
int CycleRefusalText(TCycleRefusal refusal);

// The schedule of the dialog's controls: the fields of the ticked kinds from the view, the
// fields of the others kept from base. Refuses what the dialog must not hand to its owner.
TCycleRefusal ScheduleFromView(const TCycleView& view, const TJobSchedule& base, TDateTime now,
                               TJobSchedule& schedule);
