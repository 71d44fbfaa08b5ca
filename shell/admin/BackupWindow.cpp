#include "shell/admin/BackupWindow.h"

#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseSessions.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <memory>

TBackupWindow BackupWindow;

namespace {

const QString TableName = QStringLiteral("BackupWindow");
constexpr TDateTime NoWindow = 1000000;

TFieldDef Column(const char* name, TFieldType type)
{
    return {QString::fromLatin1(name), type, 0, false};
}

void CreateBackupWindowTable(TTable& table)
{
    table.FieldDefs = {Column("ACTIVATED", TFieldType::Boolean), Column("DURATION", TFieldType::DateTime),
                       Column("CYC_TYPE", TFieldType::Smallint), Column("CYC_TIME", TFieldType::Integer),
                       Column("WEEK_DAY", TFieldType::Smallint), Column("MONTHDAY", TFieldType::Smallint),
                       Column("CYC_OFF", TFieldType::DateTime),  Column("DAY_TIME", TFieldType::DateTime),
                       Column("WEEKTIME", TFieldType::DateTime), Column("MON_TIME", TFieldType::DateTime),
                       Column("ABS_TIME", TFieldType::DateTime)};
    table.CreateTable();
}

std::unique_ptr<TTable> OpenBackupWindowTable()
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDir();
    table->TableName = TableName;
    AssignTableSession(*table, DefaultSessionKind, 0);
    if (!table->Exists()) {
        try {
            CreateBackupWindowTable(*table);
        } catch (const EDatabaseError&) {
            // An unwritable program folder: the open below reports the missing table.
        }
    }
    OpenTable(table, true);
    return table;
}

// 1 Sunday .. 7 Saturday; day 0 (30 December 1899) was a Saturday.
int WeekDayOf(TDateTime t)
{
    return (DayNumber(t) % 7 + 7 + 6) % 7 + 1;
}

TDateTime DailyStart(const TBackupWindow& settings, TDateTime now)
{
    TDateTime start = WholePart(now) + FractionPart(settings.DAY_TIME);
    if (start + settings.DURATION < now)
        start += 1;
    return start;
}

TDateTime WeeklyStart(const TBackupWindow& settings, TDateTime now)
{
    int days = settings.WEEK_DAY - WeekDayOf(now);
    if (days < 0)
        days += 7;
    TDateTime start = WholePart(now) + days + FractionPart(settings.WEEKTIME);
    if (start + settings.DURATION < now)
        start += 7;
    return start;
}

// The month day in year/month, moved to that month's last day when the month is shorter.
TDateTime MonthDayIn(int year, int month, int day)
{
    if (month > 12) {
        month = 1;
        ++year;
    }
    return EncodeDate(year, month, std::min(day, DaysInMonth(year, month)));
}

// A window of this month that has passed moves to the same day of the next month (clamped to
// its length), not by this month's number of days, which would skip a short month.
TDateTime MonthlyStart(const TBackupWindow& settings, TDateTime now)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(now, year, month, day);
    const int monthDay = std::clamp(settings.MONTHDAY, 1, 31);
    const TDateTime time = FractionPart(settings.MON_TIME);
    if (monthDay < day)
        return MonthDayIn(year, month + 1, monthDay) + time;
    const TDateTime start = MonthDayIn(year, month, monthDay) + time;
    if (start + settings.DURATION < now)
        return MonthDayIn(year, month + 1, monthDay) + time;
    return start;
}

} // namespace

bool LoadBackupWindow()
{
    auto table = OpenBackupWindowTable();
    if (!table)
        return false;
    if (table->IsEmpty()) {
        BackupWindow.ACTIVATED = false;
        return true;
    }
    table->First();
    auto field = [&](const char* name) -> TField& { return table->FieldByName(QString::fromLatin1(name)); };
    TBackupWindow& w = BackupWindow;
    w.ACTIVATED = field("ACTIVATED").AsBoolean();
    w.DURATION = field("DURATION").AsDateTime();
    w.CYC_TYPE = field("CYC_TYPE").AsInteger();
    if (w.CYC_TYPE & BackupRuleCyclic) {
        w.CYC_TIME = field("CYC_TIME").AsInteger();
        w.CYC_OFF = field("CYC_OFF").AsDateTime();
    }
    if (w.CYC_TYPE & BackupRuleDaily)
        w.DAY_TIME = field("DAY_TIME").AsDateTime();
    if (w.CYC_TYPE & BackupRuleWeekly) {
        w.WEEK_DAY = field("WEEK_DAY").AsInteger();
        w.WEEKTIME = field("WEEKTIME").AsDateTime();
    }
    if (w.CYC_TYPE & BackupRuleMonthly) {
        w.MONTHDAY = field("MONTHDAY").AsInteger();
        w.MON_TIME = field("MON_TIME").AsDateTime();
    }
    if (w.CYC_TYPE & BackupRuleFixed)
        w.ABS_TIME = field("ABS_TIME").AsDateTime();
    return true;
}

bool SaveBackupWindow()
{
    auto table = OpenBackupWindowTable();
    if (!table)
        return false;
    const TBackupWindow& w = BackupWindow;
    TTable& t = *table;
    auto field = [&t](const char* name) -> TField& { return t.FieldByName(QString::fromLatin1(name)); };
    if (t.IsEmpty())
        t.Append();
    else {
        t.First();
        t.Edit();
    }
    field("ACTIVATED").SetAsBoolean(w.ACTIVATED);
    field("DURATION").SetAsDateTime(w.DURATION);
    field("CYC_TYPE").SetAsInteger(w.CYC_TYPE);
    if (w.CYC_TYPE & BackupRuleCyclic) {
        field("CYC_TIME").SetAsInteger(w.CYC_TIME);
        field("CYC_OFF").SetAsDateTime(w.CYC_OFF);
    }
    if (w.CYC_TYPE & BackupRuleDaily)
        field("DAY_TIME").SetAsDateTime(w.DAY_TIME);
    if (w.CYC_TYPE & BackupRuleWeekly) {
        field("WEEK_DAY").SetAsInteger(w.WEEK_DAY);
        field("WEEKTIME").SetAsDateTime(w.WEEKTIME);
    }
    if (w.CYC_TYPE & BackupRuleMonthly) {
        field("MONTHDAY").SetAsInteger(w.MONTHDAY);
        field("MON_TIME").SetAsDateTime(w.MON_TIME);
    }
    if (w.CYC_TYPE & BackupRuleFixed)
        field("ABS_TIME").SetAsDateTime(w.ABS_TIME);
    t.Post();
    return true;
}

TDateTime NextBackupWindowStart(const TBackupWindow& settings, TDateTime now)
{
    if (!settings.ACTIVATED || settings.CYC_TYPE == 0)
        return 0;
    TDateTime start = NoWindow;
    // In this order, a later rule wins only with a strictly earlier start.
    auto offer = [&start, &settings](int rule, TDateTime candidate) {
        if ((settings.CYC_TYPE & rule) && candidate < start)
            start = candidate;
    };
    offer(BackupRuleDaily, DailyStart(settings, now));
    offer(BackupRuleWeekly, WeeklyStart(settings, now));
    offer(BackupRuleMonthly, MonthlyStart(settings, now));
    offer(BackupRuleFixed, settings.ABS_TIME);
    return start == NoWindow ? 0 : start;
}

void ComputeNextBackupWindow()
{
    LoadBackupWindow();
    const TDateTime start = NextBackupWindowStart(BackupWindow, NowDateTime());
    BackupWindow.WindowStart = start;
    BackupWindow.WindowEnd = start == 0 ? 0 : start + BackupWindow.DURATION;
}

bool IsInBackupWindow()
{
    return false;
}
