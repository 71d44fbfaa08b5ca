/*
 * Carries one polling configuration through its runs and keeps its run state in the configuration
 * table. Init loads the configuration, StartRun works out which entries are due and opens the
 * port, and FinishRun decides between a redial and the next regular run. The entries' due bits
 * carry unfinished work from one run to the next, and both StartRun and FinishRun save them. The
 * run texts are shared with the status display and guarded by textLock.
 */
#include "comm/polling/AzaRunObj.h"

#include "comm/paths/CommPaths.h"
#include "comm/polling/AzaSchedule.h"
#include "comm/protocolfiles/ProtocolFiles.h"
#include "core/base/LangTexts.h"
#include "core/db/DatabaseSessions.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

namespace {

constexpr double SecondsPerDay = 86400.0;

// The constructor installs this as the port opener and StartRun calls it through that member, so
// another one can take its place. The path is read at each opening, not kept from an earlier run.
bool OpenConfiguredPort(TKomObj& kom, int pathNumber, int ownerCode)
{
    kom.Params.Path = ReadCommPath(pathNumber);
    return kom.OpenPort(ownerCode);
}

}  // namespace

TAzaRunObj::TAzaRunObj(int workspace)
    : kom(std::make_unique<TKomObj>(workspace, this)), portOpener(OpenConfiguredPort)
{
}

TAzaRunObj::~TAzaRunObj() = default;

// Without reset the stored run state is taken over as it stands, so due bits and a pending redial
// go on. With reset it starts afresh, and the table is updated at once.
void TAzaRunObj::Init(int n, bool reset)
{
    number = n;
    ReadAzaConfig(config, n);
    if (!reset)
        return;
    const TDateTime now = NowDateTime();
    config.Status = 0;
    config.DialCounter = 0;
    // StartRun tests these times for being above 0, so with -1 no cycle comes due until real times
    // are set.
    config.LastCall = config.NextStandard = config.NextLimit = config.NextFixed = config.NextDateValue = -1;
    config.LimitTriggered = config.LimitTriggered == 1 ? 1 : 0;
    for (TAZAEntry& e : config.Entries) {
        e.DueBits = 0;
        e.LastCall = 0;
        // A time within the last 40 days is kept, so reading goes on from there. One 41 days old,
        // one in the future or an unset 0 is replaced by the day three days before today.
        if (!(e.StoredReadOkUntil > now - 40 && e.StoredReadOkUntil <= now))
            e.StoredReadOkUntil = TodayDate() - 3;
        e.StoredValue = e.InstantValue = e.DateValue_ = 0;
        e.StoredValueTime = e.InstantValueTime = e.DateValueTime = 0;
        e.LimitTriggered = 0;
    }
    SaveState(9999);
}

// Returns -1 when the port is open and the run can go on, otherwise the time of the next attempt.
// The force bits make every entry due whatever its settings; 0 forces nothing.
TDateTime TAzaRunObj::StartRun(int forceBits)
{
    const TDateTime now = NowDateTime();
    int schedule = 0;
    if (config.NextStandard > 0 && now >= config.NextStandard)
        schedule |= adStandardCycle;
    if (config.LimitTriggered > 0 && config.NextLimit > 0 && now >= config.NextLimit)
        schedule |= adLimitCycle;
    if (config.NextFixed > 0 && now >= config.NextFixed)
        schedule |= adFixedTime;
    if (config.NextDateValue > 0 && now >= config.NextDateValue)
        schedule |= adDateValue;
    bool anyDue = false;
    for (TAZAEntry& e : config.Entries) {
        int bits = 0;
        if (e.StandardCycle)
            bits |= adStandardCycle;
        if (e.LimitCycle)
            bits |= adLimitCycle;
        if (e.FixedTimes)
            bits |= adFixedTime;
        if (e.DateValue)
            bits |= adDateValue;
        // Bits left from an unfinished run stay set. An entry with standard cycle and fixed times
        // (1 + 4 = 5), met by a schedule of fixed time and date value (4 + 8 = 12), gains only 4.
        e.DueBits |= (bits & schedule) | forceBits;
        anyDue = anyDue || e.DueBits != 0;
    }
    // Has to follow the schedule test above, which still needs the old flag; FinishRun sets it
    // again from the entries.
    config.LimitTriggered = 0;
    TDateTime result;
    // Status 2 is a pending redial and 3 a port that did not open. Both try again even with
    // nothing newly due, and keep the dial counter, which only a fresh run sets to 0.
    if (anyDue || config.Status == 2 || config.Status == 3) {
        if (config.Status != 2 && config.Status != 3)
            config.DialCounter = 0;
        SetRunStatus(LangText(5580));
        if (portOpener(*kom, config.Params.PathNumber, AzaOwnerCode(number))) {
            result = -1;
        } else {
            // Times count in days, so 60 / 86400 is one minute. The due bits stay set for that
            // next attempt.
            result = now + 60 / SecondsPerDay;
            config.RunTexts.NextCallTime = result;
            config.Status = 3;
            SetRunStatus(LangText(5581));
        }
    } else {
        result = NextRunTime();
        config.RunTexts.NextCallTime = result;
        SetRunStatus(LangText(5582));
    }
    SaveState(9999);
    ShowStatus();
    return result;
}

// Must follow the reading, as it takes any due bit still set for work not done. NextRun is either
// the redial time or the next regular run.
TAzaRunObj::TFinishResult TAzaRunObj::FinishRun(bool stopRequested, bool oneOffRun)
{
    TFinishResult r;
    if (config.LimitTriggered == 0)
        for (const TAZAEntry& e : config.Entries)
            if (e.LimitTriggered != 0)
                config.LimitTriggered = 1;
    // A one-off run counts as finished whatever is left, and its bits are cleared below, so it
    // never leads to a redial.
    config.StillDue = oneOffRun ? 0 : StillDueBits();
    const auto giveUp = [&] {
        config.Status = 1;
        for (TAZAEntry& e : config.Entries)
            e.DueBits = 0;
        SetRunStatus(LangText(5582));
    };
    if (config.StillDue == 0) {
        r.NextRun = NextRunTime();
        if (oneOffRun)
            for (TAZAEntry& e : config.Entries)
                e.DueBits = 0;
        SetRunStatus(LangText(5582));
    } else {
        ++config.DialCounter;
        r.NextRun = NextRunTime();
        const TDateTime redial = NowDateTime() + config.Params.DialPauseMinutes / 1440.0;
        // With 3 attempts the first and second failure redial and the third gives up. A redial
        // that would fall after the next regular run is dropped too, as that run comes sooner.
        if (stopRequested || config.DialCounter >= config.Params.DialAttempts || redial > r.NextRun) {
            giveUp();
        } else {
            r.RedialPending = true;
            config.Status = 2;
            r.NextRun = redial;
            SetRunStatus(LangText(5583) + QStringLiteral(" (%1/%2)").arg(config.DialCounter).arg(config.Params.DialAttempts));
        }
    }
    config.RunTexts.NextCallTime = r.NextRun;
    ShowStatus();
    // The entries' due bits change here too, so all rows are saved, not only the header.
    SaveState(9999);
    return r;
}

TDateTime TAzaRunObj::NextRunTime()
{
    const TDateTime result = ComputeAzaNextRun(config, NowDateTime());
    // Writes the header row alone; StartRun and FinishRun save all rows afterwards.
    SaveState(-1);
    return result;
}

// k chooses the rows: -1 the header, 0 up to the last entry that one entry, above 999 the header
// and all entries. Callers pass 9999 for the last case.
void TAzaRunObj::SaveState(int k)
{
    if (number < 0)
        return;
    TTable table;
    table.DatabaseName = ProgramDataDir;
    table.TableName = AzaConfigTableName(number);
    AssignTableSession(table, DefaultSessionKind, 0);
    table.Open();
    if (k == -1 || k > 999)
        SaveAzaHeaderRow(table, config);
    if (k >= 0 && k < int(config.Entries.size()))
        SaveAzaEntryRow(table, config, k);
    if (k > 999)
        for (int i = 0; i < int(config.Entries.size()); ++i)
            SaveAzaEntryRow(table, config, i);
    table.Close();
}

void TAzaRunObj::AppendProtocol(int printer, const QString& text)
{
    AppendProtocolFile(config.Params.ProtocolFile, printer >= 1 && printer <= 3 ? printer : 0, text);
}

void TAzaRunObj::ShowStatus()
{
    if (!statusListener)
        return;
    TKomRuntimeText texts;
    {
        // The texts are copied under the lock and the listener is called after it is released, so
        // a listener may call StatusText without blocking itself.
        std::lock_guard lock(textLock);
        texts = config.RunTexts;
    }
    statusListener(texts);
}

QString TAzaRunObj::StatusText() const
{
    std::lock_guard lock(textLock);
    return config.RunTexts.StatusBarText;
}

void TAzaRunObj::SetStatusText(const QString& text)
{
    {
        std::lock_guard lock(textLock);
        config.RunTexts.StatusBarText = text;
    }
    ShowStatus();
}

void TAzaRunObj::PortMessage(const QString& text)
{
    SetRunStatus(text);
}

// Does not tell the listener. StartRun and FinishRun also set the next call time and then call
// ShowStatus once, so both appear together.
void TAzaRunObj::SetRunStatus(const QString& text)
{
    std::lock_guard lock(textLock);
    config.RunTexts.StatusText = text;
}

// Joins the bits of all entries: 1 and 4 give 5, and 0 means that no entry is left to read.
int TAzaRunObj::StillDueBits() const
{
    int bits = 0;
    for (const TAZAEntry& e : config.Entries)
        bits |= e.DueBits;
    return bits;
}
