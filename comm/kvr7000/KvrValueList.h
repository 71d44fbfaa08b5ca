#pragma once

// The measured values of one logger port, gathered from the measurement payloads: a value
// record is kind (1 byte), port address (1 byte), stamp (4 bytes) and the value bytes.

#include "KvrFunctions.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

constexpr int KvrValueRecordHeader = 6;

// Value bytes of a record kind; 0 for 0x10 and 0x90, -1 for every other kind that carries no
// value. Records without value bytes are event records.
int ValueLength(quint8 kind);
// Data bytes of the event record at the start of record (at least 2 bytes); -4 for event types
// that take only their first 2 bytes.
int EventLength(const QByteArray& record);

// The port address as it appears in the station XML and the data lines: 4 hexadecimal digits.
QString PortAddressText(quint8 address);

class TMSMValList {
public:
    // False when the record's kind differs from the kind of the list's first value.
    bool AddValue(const QByteArray& record);
    // The station and sensor line, then "dd.mm.yyyy;hh:nn;value" per value in arrival order.
    QStringList ToLines(const QString& station) const;

    quint8 Kind() const { return RecordKind; }
    int Count() const { return int(Times.size()); }

private:
    QString ValueText(const QByteArray& value, bool& dropped) const;

    quint8 RecordKind = 0;
    int Length = 0;
    quint8 Address = 0;
    QList<TDateTime> Times;
    QList<QByteArray> Values;
};
