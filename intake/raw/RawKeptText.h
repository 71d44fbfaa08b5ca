#pragma once

// What a raw-data transfer keeps of its raw file when it rewrites it, built item by item, for
// every sensor block of the file: the items read before the block's first day, then each day
// that was not stored, after the format items in effect when the day began that the text does not
// hold yet (so the day's values read back as they were written, and a file kept again and again
// does not grow), and the block's end marker.
// Items follow each other without separators; a line break follows every K23 block marker.

#include <QByteArray>
#include <array>
#include <vector>

// The items of the day being read, held as the stretches of the raw text they stand in, so that
// nothing is copied for a day that is stored. The text must stay as it is until Clear.
class TKeptDayItems {
public:
    // An item of the text (a K item or a value item of the given length), with the line break
    // that follows a K23 block marker.
    void Append(const char* item, qsizetype length);
    void AppendTo(QByteArray& target) const;
    // Whether the last item is a K23 block marker (a day read back from a kept file ends so).
    bool EndsWithBlockMarker() const;
    // Forgets the items and keeps the room for the next day's.
    void Clear() { stretches.clear(); }

private:
    struct TStretch {
        const char* from;
        qsizetype length;
    };
    std::vector<TStretch> stretches;
};

class TKeptRawText {
public:
    // A K item read before the first day of its block.
    void AddLeadingItem(const char* item);
    // A format item (K10, K18, K20, K53), written before the next kept day that begins after it
    // unless the text already holds it as the latest of its kind.
    void RememberFormatItem(int code, const char* item);
    // A day begins: the format items remembered so far are the ones its values were written with.
    void BeginDay();
    // A day that was not stored: the remembered format items the text does not hold yet, the
    // day's items and a day separator unless they end with one.
    void KeepDay(const TKeptDayItems& dayItems);
    // The sensor block's end marker follows its kept days.
    void EndBlock();

    bool HasKeptDays() const { return anyDay; }
    const QByteArray& Text() const { return text; }

private:
    QByteArray text;
    using TFormatItems = std::array<QByteArray, 4>; // K10, K18, K20, K53
    TFormatItems formatItems;                       // read since the current day began
    TFormatItems dayFormatItems;                    // in effect at its start, not yet written
    TFormatItems written;                           // the latest of each kind in the text
    bool anyDay = false;
};
