#include "evaluation/contour/ContourLevels.h"

#include "core/db/DatabaseUtils.h"
#include "graph/draw/NumberFormat.h"

#include <algorithm>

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
    QString text = FormatFloatPattern(value, DecimalsPattern(decimals, decimals));
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    qsizetype whole = 0;
    while (whole < text.size() && text[whole].isDigit())
        ++whole;
    if (whole < wholeDigits)
        text.prepend(QString(wholeDigits - whole, QLatin1Char('0')));
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<double> ParseLevelNumber(const QString& text)
{
    const QString normalised = NormalizeDecimalSeparator(text.trimmed(), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

float LevelValue(const QString& text)
{
    return float(ParseLevelNumber(text).value_or(0));
}

int TContourLevels::IndexOf(const QString& text) const
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Text == text)
            return int(i);
    return -1;
}

bool TContourLevels::Add(double value, const QString& format, bool label, std::uint32_t color)
{
    const QString text = FormatLevel(value, format);
    if (IndexOf(text) >= 0)
        return false;
    items.push_back({text, label, color});
    Sort();
    return true;
}

TContourLevels::TRangeResult TContourLevels::AddRange(float start, float end, float step, const QString& format)
{
    if (!(step > 0))
        return TRangeResult::StepNotPositive;
    std::vector<float> values;
    for (float v = start; v <= end;) {
        if (int(values.size()) == MaxRangeLevels)
            return TRangeResult::TooMany;
        values.push_back(v);
        const float next = v + step;
        if (!(next > v))
            return TRangeResult::StepTooSmall;
        v = next;
    }
    for (const float v : values)
        Add(v, format);
    return TRangeResult::Added;
}

void TContourLevels::Sort()
{
    std::stable_sort(items.begin(), items.end(), [](const TContourLevel& a, const TContourLevel& b) {
        return LevelValue(a.Text) < LevelValue(b.Text);
    });
}

void TContourLevels::Remove(int index)
{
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

void TContourLevels::Reformat(const QString& format)
{
    for (TContourLevel& level : items)
        level.Text = FormatLevel(LevelValue(level.Text), format);
    Sort();
}
