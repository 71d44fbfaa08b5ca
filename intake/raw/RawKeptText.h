#pragma once

// What a raw-data transfer keeps of its raw file when it rewrites it: the items before the
// sensor block (the identification), the sensor block's items before its first day, the days
// that were not stored (each as its stretch of the text, after the format items it needs), and
// everything after the block's end marker (further sensor blocks).

#include <QByteArray>
#include <array>

class QIODevice;

class TKeptRawText {
public:
    // An item read before the first day of the sensor block, inside or before the block.
    void AddLeadingItem(const char* item, bool inSensorBlock);
    // A format item (K10, K18, K20, K53) read after the first day: written once before the next
    // kept day.
    void RememberFormatItem(int code, const char* item);
    // A day that was not stored: the remembered format items, its text and a block separator.
    void KeepDay(const char* dayText, qsizetype length);
    // The sensor block's end marker follows the kept days.
    void EndBlock();
    // What follows the end marker starts at this offset of the text.
    void SetRest(qsizetype offset) { restStart = offset; }

    bool HasKeptDays() const { return anyDay; }
    // Whether a rewrite would keep anything: a kept day, or items after the sensor block.
    bool HoldsData(const QByteArray& text) const;
    // Writes the rewritten file's content; false when a write fails.
    bool WriteTo(QIODevice& out, const QByteArray& text) const;

private:
    QByteArray identItems;
    QByteArray blockItems;
    QByteArray days;
    std::array<QByteArray, 4> formatItems; // K10, K18, K20, K53
    bool anyDay = false;
    qsizetype restStart = -1;
};
