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

void ReadColumn(TField& field, bool& value)
{
    value = field.AsBoolean();
}
void ReadColumn(TField& field, int& value)
{
    value = field.AsInteger();
}
void ReadColumn(TField& field, double& value)
{
    value = field.AsDateTime();
}
void WriteColumn(TField& field, bool value)
{
    field.SetAsBoolean(value);
}
void WriteColumn(TField& field, int value)
{
    field.SetAsInteger(value);
}
void WriteColumn(TField& field, double value)
{
    field.SetAsDateTime(value);
}

// The record's fields that the table holds, by column: the columns of a rule only while its bit
// is set in CYC_TYPE (visited before them, so a load sees the bits it has just read).
template <typename Visit> void ForEachStoredColumn(TBackupWindow& w, Visit visit)
{
    visit("ACTIVATED", w.ACTIVATED);
    visit("DURATION", w.DURATION);
    visit("CYC_TYPE", w.CYC_TYPE);
    if (w.CYC_TYPE & BackupRuleCyclic) {
        visit("CYC_TIME", w.CYC_TIME);
        visit("CYC_OFF", w.CYC_OFF);
    }
    if (w.CYC_TYPE & BackupRuleDaily)
        visit("DAY_TIME", w.DAY_TIME);
    if (w.CYC_TYPE & BackupRuleWeekly) {
        visit("WEEK_DAY", w.WEEK_DAY);
        visit("WEEKTIME", w.WEEKTIME);
    }
    if (w.CYC_TYPE & BackupRuleMonthly) {
        visit("MONTHDAY", w.MONTHDAY);
        visit("MON_TIME", w.MON_TIME);
    }
    if (w.CYC_TYPE & BackupRuleFixed)
        visit("ABS_TIME", w.ABS_TIME);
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
    ForEachStoredColumn(BackupWindow, [&table](const char* name, auto& value) {
        ReadColumn(table->FieldByName(QString::fromLatin1(name)), value);
    });
    return true;
}

bool SaveBackupWindow()
{
    auto table = OpenBackupWindowTable();
    if (!table)
        return false;
    if (table->IsEmpty())
        table->Append();
    else {
        table->First();
        table->Edit();
    }
    ForEachStoredColumn(BackupWindow, [&table](const char* name, auto& value) {
        WriteColumn(table->FieldByName(QString::fromLatin1(name)), value);
    });
    table->Post();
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
