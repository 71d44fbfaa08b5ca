#pragma once

// The loggers' answer items and blocks, without a link: checks of block answers (sum or CRC),
// completeness of an answer with binary payloads, the expansion of binary answers, value
// answers, and what identification blocks say. Items are 12 characters: "K", a two-digit code,
// nine characters of content.

#include <QByteArray>
#include <QString>

constexpr int ItemLength = 12;

// Checks a block whose last "K23" item carries the checksum (characters 5-10, decimal): in sum
// mode the 16-bit sum of the characters up to the first CR, in CRC mode the CRC-16 of the text up
// to the K23 item's end with its two bytes swapped (the checksum digits counted as blanks).
// blockNumber receives character 4 of the K23 item in CRC mode ("1".."9"), else -1.
bool CheckBlock(const QByteArray& block, bool crcMode, int* blockNumber = nullptr);
// The same over a binary answer: the K23 item is the 12 bytes before the last CR and the sum
// covers everything before that CR.
bool CheckBinaryBlock(const QByteArray& bytes, bool crcMode, int* blockNumber = nullptr);

// True when the answer has a CR outside binary payloads (a "K6010" item is followed by as many
// bytes as its characters 10-12 say), or, for "F0007", ends in "*".
bool AnswerComplete(const QByteArray& data, const QByteArray& command);
// Whether the answer holds a binary payload item.
bool IsBinaryAnswer(const QByteArray& data);
// A checked binary answer as text: payloads become two upper-case hexadecimal digits per byte.
// A failed check gives the first 10 characters (a damaged answer). A payload length beyond the
// received bytes takes only the bytes that came.
QByteArray ExpandBinaryAnswer(QByteArray data, bool crcMode, int* blockNumber = nullptr);

// A value answer ("F0017G" or "F0029G").
struct TValueAnswer {
    QString Sensor;
    QString ValueText;
    double Value = 0;
    double Time = 0;  // TDateTime
    bool Error = false;
};
// instantaneous values take now as their time; stored values their hhmmss on the K28 day, or the
// day before when that is later than the K24 time.
TValueAnswer ParseValueAnswer(const QByteArray& answer, bool instantaneous, double now);
// The time of a value as it is shown: its time of day, with its date before it when it lies on
// another day than now; empty when the answer gave no time.
QString ValueTimeText(double time, double now);

// The station number of an identification block (K011 and K012 items), upper-cased.
QString StationNumberFromIdent(const QByteArray& ident);
// The sensor numbers named by the block's K06 items whose kind digit is not "1", joined.
QString SensorsFromIdent(const QByteArray& ident);
// The content of the first item with the code (e.g. "K28"), 12 characters; empty when none.
QByteArray FindItem(const QByteArray& data, const char* code, qsizetype from = 0);
