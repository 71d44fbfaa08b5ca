/*
 * Translates between a stored job schedule and the fields of an editing view, and checks the input
 * on the way back. CycleViewOf fills the view, ScheduleFromView turns it into a schedule again or
 * gives a refusal, and CycleRefusalText finds the text number for that refusal. The schedule holds
 * times as fractions of a day, intervals in seconds and days counted from 1; the view holds
 * "hh:mm" texts and indices counted from 0.
 */
#include "automation/jobadmin/CycleSchedule.h"

#include <cmath>

namespace {

constexpr int InvalidInputText = 565;
constexpr int InvalidTimeText = 705;

constexpr std::array<TCycleChoice, 20> Choices = {{
    {"1 min", 1},   {"2 min", 2},   {"5 min", 5},    {"10 min", 10},  {"15 min", 15},
    {"30 min", 30}, {"60 min", 60}, {"90 min", 90},  {"2 h", 120},    {"3 h", 180},
    {"4 h", 240},   {"6 h", 360},   {"8 h", 480},    {"12 h", 720},   {"1 d", 1440},
    {"2 d", 2880},  {"3 d", 4320},  {"4 d", 5760},   {"5 d", 7200},   {"6 d", 8640},
}};

}  // namespace

const std::array<TCycleChoice, 20>& CycleChoices() { return Choices; }

int CycleChoiceOf(int seconds)
{
    // 900 seconds equals 15 * 60 and gives index 4; 1000 seconds fits no entry and gives -1, which
    // ScheduleFromView refuses.
    for (int i = 0; i < static_cast<int>(Choices.size()); ++i)
        if (Choices[i].Minutes * 60 == seconds)
            return i;
    return -1;
}

QString TimeValueText(TDateTime time)
{
    // Only the part after the decimal point counts, rounded to the nearest minute: 0.75 gives 1080
    // and so "18:00". 0.9999 rounds up to 1440, which the last % 1440 turns into "00:00" instead
    // of "24:00".
    const int minutes = static_cast<int>(std::lround((time - std::floor(time)) * 1440)) % 1440;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool ValidTimeValue(const QString& text)
{
    // Two digits are needed on both sides: "06:30" passes, "6:30" fails on its length. The size is
    // tested before text[2] is read.
    if (text.size() != 5 || text[2] != QLatin1Char(':'))
        return false;
    bool hoursOk = false, minutesOk = false;
    const int hours = text.left(2).toInt(&hoursOk);
    const int minutes = text.mid(3, 2).toInt(&minutesOk);
    return hoursOk && minutesOk && hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60;
}

// Expects a text that ValidTimeValue has passed: "06:30" gives 390 / 1440.0, about 0.2708.
TDateTime EditTimeValue(const QString& text) { return (text.left(2).toInt() * 60 + text.mid(3, 2).toInt()) / 1440.0; }

TCycleView CycleViewOf(const TJobSchedule& s)
{
    TCycleView view;
    view.Interval = s.CYC_TYPE & ScheduleInterval;
    view.Daily = s.CYC_TYPE & ScheduleDaily;
    view.Weekly = s.CYC_TYPE & ScheduleWeekly;
    view.Monthly = s.CYC_TYPE & ScheduleMonthly;
    view.Once = s.CYC_TYPE & ScheduleOnce;
    if (view.Interval) {
        view.CycleIndex = CycleChoiceOf(s.CYC_TIME);
        view.OffsetText = TimeValueText(s.CYC_OFF);
    }
    if (view.Daily)
        view.DailyText = TimeValueText(s.DAY_TIME);
    if (view.Weekly) {
        // Stored days 1 to 7 become 0 to 6. Any other value becomes -1, which ScheduleFromView
        // refuses as long as the weekly kind stays ticked.
        view.WeekDayIndex = s.WEEK_DAY >= 1 && s.WEEK_DAY <= 7 ? s.WEEK_DAY - 1 : -1;
        view.WeeklyText = TimeValueText(s.WEEKTIME);
    }
    if (view.Monthly) {
        view.MonthDayIndex = s.MONTHDAY >= 1 && s.MONTHDAY <= 31 ? s.MONTHDAY - 1 : -1;
        view.MonthlyText = TimeValueText(s.MON_TIME);
    }
    if (view.Once) {
        view.OnceDate = std::floor(s.ABS_TIME);
        view.OnceText = TimeValueText(s.ABS_TIME);
    }
    return view;
}

int CycleRefusalText(TCycleRefusal refusal)
{
    switch (refusal) {
    case TCycleRefusal::None: return 0;
    case TCycleRefusal::BadTime:
    case TCycleRefusal::PastOnce: return InvalidTimeText;
    // Covers nothing ticked and the index refusals.
    default: return InvalidInputText;
    }
}

TCycleRefusal ScheduleFromView(const TCycleView& view, const TJobSchedule& base, TDateTime now,
                               TJobSchedule& schedule)
{
    if (!view.Interval && !view.Daily && !view.Weekly && !view.Monthly && !view.Once)
        return TCycleRefusal::NothingTicked;
    // Only ticked kinds are checked, so a bad text left in an unticked one does not block the
    // rest.
    const bool timesValid = (!view.Interval || ValidTimeValue(view.OffsetText)) &&
                            (!view.Daily || ValidTimeValue(view.DailyText)) &&
                            (!view.Weekly || ValidTimeValue(view.WeeklyText)) &&
                            (!view.Monthly || ValidTimeValue(view.MonthlyText)) &&
                            (!view.Once || ValidTimeValue(view.OnceText));
    if (!timesValid)
        return TCycleRefusal::BadTime;
    if (view.Interval && (view.CycleIndex < 0 || view.CycleIndex >= static_cast<int>(Choices.size())))
        return TCycleRefusal::BadInterval;
    if (view.Weekly && (view.WeekDayIndex < 0 || view.WeekDayIndex > 6))
        return TCycleRefusal::BadWeekDay;
    if (view.Monthly && (view.MonthDayIndex < 0 || view.MonthDayIndex > 30))
        return TCycleRefusal::BadMonthDay;

    // Starts from base, so the fields of unticked kinds keep their stored values; CYC_TYPE alone
    // is rebuilt from the ticks.
    TJobSchedule result = base;
    result.CYC_TYPE = (view.Interval ? ScheduleInterval : 0) | (view.Daily ? ScheduleDaily : 0) |
                      (view.Weekly ? ScheduleWeekly : 0) | (view.Monthly ? ScheduleMonthly : 0) |
                      (view.Once ? ScheduleOnce : 0);
    if (view.Interval) {
        result.CYC_TIME = Choices[view.CycleIndex].Minutes * 60;
        result.CYC_OFF = EditTimeValue(view.OffsetText);
    }
    if (view.Daily)
        result.DAY_TIME = EditTimeValue(view.DailyText);
    if (view.Weekly) {
        result.WEEK_DAY = view.WeekDayIndex + 1;
        result.WEEKTIME = EditTimeValue(view.WeeklyText);
    }
    if (view.Monthly) {
        result.MONTHDAY = view.MonthDayIndex + 1;
        result.MON_TIME = EditTimeValue(view.MonthlyText);
    }
    if (view.Once)
        result.ABS_TIME = std::floor(view.OnceDate) + EditTimeValue(view.OnceText);
    // Applies only when the one-off run is the sole kind; with another kind ticked, a past date is
    // accepted.
    if (result.CYC_TYPE == ScheduleOnce && TimeBefore(result.ABS_TIME, now))
        return TCycleRefusal::PastOnce;
    // Written only after all checks, so a refusal leaves the caller's schedule as it was.
    schedule = result;
    return TCycleRefusal::None;
}
