/*
 * Keeps the level list ordered by value, with each level's text as the only record of that value.
 * LevelValue reads it back wherever order matters, so the rounding done by the format also decides
 * position and duplicates. Add searches and AddRange merges on the assumption that the list is
 * sorted, which is why Sort must follow a series of Append calls before either is used.
 */
#include "evaluation/contour/ContourLevels.h"

#include "core/base/TextHelpers.h"
#include "graph/draw/NumberFormat.h"

#include <QSet>
#include <algorithm>
#include <iterator>

QString LevelFormat(int before, int after)
{
    QString format(std::max(before, 1), QLatin1Char('0'));
    if (after > 0)
        format += QLatin1Char('.') + QString(after, QLatin1Char('0'));
    return format;
}

QString FormatLevel(double value, const QString& format)
{
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    const int wholeDigits = int(point < 0 ? format.size() : point);
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    // The pattern fixes the decimals only; whole digits are padded below. The sign is taken off
    // first so the zeros go behind it: -4.5 with "000.0" becomes -004.5, not 00-4.5.
    QString text = FormatFloatPattern(value, DecimalsPattern(decimals, decimals));
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    qsizetype whole = 0;
    // Stopping at the first non-digit finds the whole part whichever decimal separator the system
    // uses.
    while (whole < text.size() && text[whole].isDigit())
        ++whole;
    if (whole < wholeDigits)
        text.prepend(QString(wholeDigits - whole, QLatin1Char('0')));
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<double> ParseLevelNumber(const QString& text)
{
    double value = 0;
    if (!TryStrToFloatLocal(text, value))
        return std::nullopt;
    return value;
}

float LevelValue(const QString& text)
{
    // Text that is not a number counts as level 0.
    return float(ParseLevelNumber(text).value_or(0));
}

int TContourLevels::IndexOf(const QString& text) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Text == text)
            return int(i);
    return -1;
}

namespace {

// Levels with their values read once, for sorting and merging.
struct TValuedLevel {
    float Value;
    TContourLevel Level;
};

std::vector<TValuedLevel> Valued(std::vector<TContourLevel> levels)
{
    std::vector<TValuedLevel> valued;
    valued.reserve(levels.size());
    // The braces evaluate left to right, so the value is read from the text before the level is
    // moved away.
    for (TContourLevel& level : levels)
        valued.push_back({LevelValue(level.Text), std::move(level)});
    return valued;
}

std::vector<TContourLevel> Unvalued(std::vector<TValuedLevel> valued)
{
    std::vector<TContourLevel> levels;
    levels.reserve(valued.size());
    for (TValuedLevel& level : valued)
        levels.push_back(std::move(level.Level));
    return levels;
}

bool ByValue(const TValuedLevel& a, const TValuedLevel& b)
{
    return a.Value < b.Value;
}

} // namespace

// Duplicates are judged by the formatted text, not the value: with format "0", adding 3 and then
// 3.1 lists only one level "3".
bool TContourLevels::Add(double value, const QString& format, bool label, std::uint32_t color)
{
    const QString text = FormatLevel(value, format);
    if (Full() || IndexOf(text) >= 0)
        return false;
    const float level = LevelValue(text);
    // upper_bound places the new level behind listed ones of equal value, the same order
    // MergeSorted produces.
    const auto at = std::upper_bound(items.begin(), items.end(), level, [](float v, const TContourLevel& listed) {
        return v < LevelValue(listed.Text);
    });
    items.insert(at, {text, label, color});
    return true;
}

TContourLevels::TRangeResult TContourLevels::AddRange(float start, float end, float step, const QString& format)
{
    // Written as a negation so that a step that is not a number is refused too.
    if (!(step > 0))
        return TRangeResult::StepNotPositive;
    std::vector<float> values;
    for (float v = start; v <= end;) {
        // Tested before storing, so exactly 1000 values are accepted and a 1001st within the range
        // ends the call.
        if (int(values.size()) == MaxRangeLevels)
            return TRangeResult::TooMany;
        values.push_back(v);
        const float next = v + step;
        // At 16777216 a single cannot represent the next whole number, so a step of 1 would leave
        // v unchanged and the loop would never end.
        if (!(next > v))
            return TRangeResult::StepTooSmall;
        v = next;
    }
    // Holds listed and new texts together, so values closer than the format can show collapse into
    // one level. The set also avoids searching the whole list for every value.
    QSet<QString> listed;
    listed.reserve(qsizetype(items.size() + values.size()));
    for (const TContourLevel& level : items)
        listed.insert(level.Text);
    std::vector<TContourLevel> added;
    for (const float v : values) {
        QString text = FormatLevel(v, format);
        if (!listed.contains(text)) {
            listed.insert(text);
            added.push_back({std::move(text), true, 0});
        }
    }
    // Checked before the merge, the only step that changes items, so every refusal leaves the list
    // as it was.
    if (items.size() + added.size() > std::size_t(MaxLevels))
        return TRangeResult::Full;
    MergeSorted(std::move(added));
    return TRangeResult::Added;
}

// Reads each text once instead of at every comparison. std::merge needs both inputs sorted, so the
// listed levels must already be in order.
void TContourLevels::MergeSorted(std::vector<TContourLevel> added)
{
    std::vector<TValuedLevel> listed = Valued(std::move(items));
    std::vector<TValuedLevel> fresh = Valued(std::move(added));
    std::stable_sort(fresh.begin(), fresh.end(), ByValue);
    std::vector<TValuedLevel> merged;
    merged.reserve(listed.size() + fresh.size());
    // Of equal values std::merge takes the listed level first.
    std::merge(std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
               std::back_inserter(merged), ByValue);
    items = Unvalued(std::move(merged));
}

void TContourLevels::Sort()
{
    // Moving the items out leaves the list unusable until Unvalued hands them back with their
    // label and colour.
    std::vector<TValuedLevel> valued = Valued(std::move(items));
    std::stable_sort(valued.begin(), valued.end(), ByValue);
    items = Unvalued(std::move(valued));
}

void TContourLevels::Remove(int index)
{
    // An index outside the list is ignored here and in the setters below, so the -1 that IndexOf
    // returns for an unknown text does no harm.
    if (index >= 0 && index < int(items.size()))
        items.erase(items.begin() + index);
}

void TContourLevels::SetColor(int index, std::uint32_t color)
{
    if (index >= 0 && index < int(items.size()))
        items[std::size_t(index)].Color = color;
}

void TContourLevels::SetLabel(int index, bool label)
{
    if (index >= 0 && index < int(items.size()))
        items[std::size_t(index)].Label = label;
}

// The value comes from the current text, so decimals dropped by a shorter format do not return
// with a longer one. Levels whose texts become equal all stay listed.
void TContourLevels::Reformat(const QString& format)
{
    for (TContourLevel& level : items)
        level.Text = FormatLevel(LevelValue(level.Text), format);
    Sort();
}
