#pragma once

// The levels of a contour map as the window lists them: a text made with the level format, a
// label mark and a colour (red in the low byte, then green, then blue). The list stays sorted by
// the levels' values, and the number contoured is the one the text shows.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct TContourLevel {
    QString Text;
    bool Label = true;
    std::uint32_t Color = 0;
};

// "0" repeated before times, then "." and "0" repeated after times when after > 0.
QString LevelFormat(int before, int after);
// value in the level format: at least as many whole digits and exactly as many decimals as the
// format has zeros, with the system's decimal separator.
QString FormatLevel(double value, const QString& format);
// A number typed or listed in either decimal convention; none when it is not a number.
std::optional<double> ParseLevelNumber(const QString& text);
// The value of a level text as the tracing uses it.
float LevelValue(const QString& text);

class TContourLevels {
public:
    const std::vector<TContourLevel>& Items() const { return items; }
    bool Empty() const { return items.empty(); }
    int IndexOf(const QString& text) const;
    // The list holds at most MaxLevels levels; adding goes no further.
    static constexpr int MaxLevels = 10000;
    bool Full() const { return int(items.size()) >= MaxLevels; }
    // Adds value formatted with format unless that text is listed or the list is full; false
    // when it was not added.
    bool Add(double value, const QString& format, bool label = true, std::uint32_t color = 0);
    enum class TRangeResult { Added, StepNotPositive, StepTooSmall, TooMany, Full };
    // Adds start, start + step, ... while not above end (single arithmetic), the texts not yet
    // listed, in time of the levels added and the list's length. Adds nothing for a step of 0 or
    // below, a step that no longer changes a value of the range in single precision (either would
    // never reach the end), a range of more than MaxRangeLevels values, or new levels that would
    // make the list longer than MaxLevels.
    TRangeResult AddRange(float start, float end, float step, const QString& format);
    static constexpr int MaxRangeLevels = 1000;
    // Appends without sorting (loading); call Sort afterwards.
    void Append(const TContourLevel& level) { items.push_back(level); }
    void Sort();
    void Remove(int index);
    void Clear() { items.clear(); }
    void SetColor(int index, std::uint32_t color);
    void SetLabel(int index, bool label);
    // Every text converted and formatted anew.
    void Reformat(const QString& format);

private:
    // Puts sorted levels, none of them listed, among the listed ones; a level goes after the
    // listed ones of the same value.
    void MergeSorted(std::vector<TContourLevel> added);

    std::vector<TContourLevel> items;
};
