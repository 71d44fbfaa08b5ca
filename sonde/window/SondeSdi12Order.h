#pragma once

// The order in which the sonde answers SDI-12 measurements: codes 0 Date, 1 Time, any other the
// 1-based position of a parameter in the sonde's parameter list; at most 14 codes.

#include "sonde/protocol/QuorvaneSonde.h"

struct TSdi12OrderEntry {
    int Code = 0;
    QString Text;
    bool operator==(const TSdi12OrderEntry&) const = default;
};

// "Date", "Time", or the parameter's full name and its units in brackets.
QString Sdi12EntryText(int code, const TParameterSetup* parameter);
// What can be added: "Date", "Time", then the parameters in the order of the online list.
QList<TSdi12OrderEntry> Sdi12SourceEntries(const TQuorvaneSonde& sonde, int tempUnit, int depthUnit, int battUnit);
// On the sonde's worker: the stored order, each parameter read again from the sonde; codes whose
// parameter cannot be read are left out.
QList<TSdi12OrderEntry> ReadSdi12OrderEntries(TQuorvaneSonde& sonde);
// On the sonde's worker: the stored order := the codes (also when the write fails), written.
bool WriteSdi12OrderCodes(TQuorvaneSonde& sonde, const QList<int>& codes);
