#pragma once

// The stability criteria as the criteria dialog edits them: one row per parameter of the sonde,
// its change as typed and its unit, and saving the rows into the criteria file.

#include "sonde/window/SondeMonitoring.h"

#include <QList>
#include <optional>

struct TStabilityRow {
    int Handle = 0;
    QString Name;
    bool Check = false;
    QString Delta;    // as shown and typed
    QString Unit;     // "%" or the parameter's units
    QString Samples;  // as shown
    bool operator==(const TStabilityRow&) const = default;
};

inline const QString StabilityPercentUnit = QStringLiteral("%");

// The rows of the sonde's parameters (not the depth-related handles 16 and 45) with their stored
// criteria; a parameter without criteria gets the defaults.
QList<TStabilityRow> StabilityRows(const QList<TParameterSetup>& parameters, const QMap<int, TStabilityCriteria>& stored);
// The change as typed ("," or "."); nothing when it is no number or the no-value mark -999999.
std::optional<double> StabilityDelta(const QString& text);
// The samples as shown; 3 when unreadable.
int StabilitySamples(const QString& text);
// The criteria a row stands for.
TStabilityCriteria StabilityRowCriteria(const TStabilityRow& row);
// Writes the rows' criteria into the file, each under the section of its handle; other sections
// stay. False when the file could not be written.
bool SaveStabilityCriteria(const QString& fileName, const QList<TStabilityRow>& rows);
