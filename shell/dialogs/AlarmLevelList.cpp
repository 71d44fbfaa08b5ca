/*
 * Keeps the alarm levels in two vectors, one for each side, sorted highest value first. Load
 * splits the record's level arrays into them by kind, and Store writes them back as one run, upper
 * levels first. In between, Add and SetValue check a typed value before they touch anything, so a
 * refused entry leaves both sides as they were. A row is an index into the sorted side, so it
 * holds only until the next sort or removal.
 */
#include "shell/dialogs/AlarmLevelList.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"

#include <algorithm>

namespace {

constexpr int SidesCrossText = 874;

}  // namespace

void TAlarmLevelList::Sort(std::vector<TAlarmLimit>& side)
{
    // The order matters beyond display: SidesCrossed takes the front of the lower side as its
    // highest level and the back of the upper side as its lowest. Levels with equal values keep
    // their order.
    std::stable_sort(side.begin(), side.end(),
                     [](const TAlarmLimit& a, const TAlarmLimit& b) { return a.Value > b.Value; });
}

void TAlarmLevelList::Load(const TSsParameter& p)
{
    upperLevels.clear();
    lowerLevels.clear();
    // The record's arrays count from 1. A count above MaxLimitLevels is cut and one of 0 or less
    // loads nothing. Kind 0 is an upper level, any other kind a lower one.
    for (int k = 1; k <= qMin(p.LimitCount, MaxLimitLevels); ++k)
        SideOf(p.LimitKind[k] == 0)
            .push_back({p.LimitValue[k], p.LimitText[k].trimmed(), p.LimitNotifyUp[k], p.LimitNotifyDown[k]});
    Sort(upperLevels);
    Sort(lowerLevels);
}

void TAlarmLevelList::Store(TSsParameter& p, bool active, bool notifyAll) const
{
    if (!active || Count() == 0) {
        p.LimitCount = 0;
        return;
    }
    p.LimitCount = Count();
    p.NotifyAllLimits = notifyAll ? 1 : 0;
    p.LimitExtra = 0;
    int k = 1;
    // Uppers 80 and 60 with a lower 10 become entries 1, 2 and 3 with kinds 0, 0 and 1.
    for (bool upper : {true, false})
        for (const TAlarmLimit& level : Side(upper)) {
            p.LimitKind[k] = upper ? 0 : 1;
            p.LimitValue[k] = level.Value;
            p.LimitNotifyUp[k] = level.NotifyUp;
            p.LimitNotifyDown[k] = level.NotifyDown;
            p.LimitText[k] = level.Text;
            ++k;
        }
}

bool TAlarmLevelList::HasLevelAt(float value) const
{
    for (bool side : {true, false})
        for (const TAlarmLimit& level : Side(side))
            if (level.Value == value)
                return true;
    return false;
}

QString TAlarmLevelList::SidesCrossed(float value, bool upper) const
{
    // One comparison with the nearest level of the other side is enough. With lower levels 20 and
    // 10, an upper level at 20 is refused and one at 20.5 passes.
    if (upper && !lowerLevels.empty() && value <= lowerLevels.front().Value)
        return LangText(SidesCrossText);
    if (!upper && !upperLevels.empty() && value >= upperLevels.back().Value)
        return LangText(SidesCrossText);
    return {};
}

QString TAlarmLevelList::Add(const QString& valueText, const QString& text, bool upper)
{
    float value = 0;
    if (!TryStrToSingleLocal(valueText, value))
        return QStringLiteral("Invalid Limit");
    if (Count() >= MaxLimitLevels)
        return QStringLiteral("Maximum of 6 limits");
    if (HasLevelAt(value))
        return QStringLiteral("Limit already exists!");
    if (const QString problem = SidesCrossed(value, upper); !problem.isEmpty())
        return problem;
    SideOf(upper).push_back({value, text.trimmed(), 0, 0});
    Sort(SideOf(upper));
    return {};
}

QString TAlarmLevelList::SetValue(bool upper, int row, const QString& valueText)
{
    auto& side = SideOf(upper);
    if (row < 0 || row >= int(side.size()))
        return {};
    float value = 0;
    if (!TryStrToSingleLocal(valueText, value))
        return QStringLiteral("Invalid Limit");
    // An unchanged value returns before the check, so leaving the cell never brings up a message.
    if (value == side[size_t(row)].Value)
        return {};
    // A grid edit only keeps the sides apart; two levels of one side may share a value.
    if (const QString problem = SidesCrossed(value, upper); !problem.isEmpty())
        return problem;
    side[size_t(row)].Value = value;
    // The level may move to another row here, so the caller's row can name a different level
    // afterwards.
    Sort(side);
    return {};
}

void TAlarmLevelList::SetText(bool upper, int row, const QString& text)
{
    if (row >= 0 && row < int(SideOf(upper).size()))
        SideOf(upper)[size_t(row)].Text = text;
}

void TAlarmLevelList::SetNotify(bool upper, int row, int notifyUp, int notifyDown)
{
    if (row >= 0 && row < int(SideOf(upper).size())) {
        SideOf(upper)[size_t(row)].NotifyUp = notifyUp;
        SideOf(upper)[size_t(row)].NotifyDown = notifyDown;
    }
}

void TAlarmLevelList::Remove(bool upper, int row)
{
    auto& side = SideOf(upper);
    if (row >= 0 && row < int(side.size()))
        side.erase(side.begin() + row);
}
