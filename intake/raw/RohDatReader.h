#pragma once

// Walks a logger raw file item by item and keeps the decoding state its users read: the current
// item, station and sensor numbers, the date and time and the decoded value. It shows nothing and
// stores nothing; it owns a copy of the text.

#include "intake/raw/RawItems.h"

#include <QByteArray>
#include <QString>

class TRohDatReader {
public:
    enum TKind { AnyItem = 1, ValueItem = 2, KItem = 3 };

    // A new reader is blank; Reset sets the defaults of intervals, multiplier and decimals and
    // keeps station, sensor, date and the other switches.
    void Reset();
    void SetText(const QByteArray& text);
    // Replaces the text with the file's when it exists; otherwise AtEnd is set and the text kept.
    void LoadFromFile(const QString& fileName);
    // Reads items until one of the wanted kind was read (true) or the text ends (false).
    bool ReadNext(int kind);

    // ---- State (public, as its users read it)
    QByteArray Text;
    int TextLength = 0;
    int Position = 1; // 1-based, of the next character
    bool AtEnd = false;
    bool KItemRead = false;
    bool ValueItemRead = false;

    QByteArray ItemText; // the last K item
    int KCode = 0;
    QByteArray Payload;
    QString Description;
    // Set when an item could not be read as its code asks (a K53 or K85 number that is none):
    // the item and its position. The item then changes nothing. Cleared by the next item.
    QString ItemError;

    QString StationNumber;
    QString SensorNumber;
    QString StationType;
    bool SensorItemsEnabled = false;
    int Multiplier = 0;
    int StorageInterval = 0; // seconds, -1 not given
    int SampleInterval = 0;
    bool IntervalChanged = false;
    int Step = 0;
    int TimeOfDay = 0;       // seconds of the running periodic time
    int Decimals = 0;
    float ScaleFactor = 0;
    TRawFormat Format;
    bool StorageDelta = false;
    double Date = 0;
    bool DateKnown = false;

    int RawValue = 0;
    float Value = 0;
    QString ValueText;
    unsigned char Status = 0;
    double Time = 0;
    QString TimeText;

private:
    bool ReadKItem();
    void HandleKItem();
    bool DecodeValueItem();
    void ReportUnreadable(const char* what);
};
