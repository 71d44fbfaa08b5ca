#pragma once

// The connect sequence of a sonde window, run on the sonde's worker: log in with the master
// password, read the settings and parameters, what the revision allows, and the log-file
// directory; then work out what the window builds from them.

#include "sonde/protocol/QuorvaneSonde.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>

struct TSondeConnectOptions {
    bool BaudScan = true;
    bool ExtendedTimeout = false;
    QString MasterPassword;
    int DepthUnit = 0;
};

struct TSondeConnection {
    bool Ok = false;
    QString Error;                  // why the sonde refused to connect; empty when it did not answer
    QString Warning;                // connected, but with something the user must know
    float Revision = 0;
    QMap<int, int> Decimals;        // by handle 1..201: the decimals of its precision format
    QList<int> SetupHandles;        // parameters with a setup sub-page, first occurrence only
    QList<int> CalibrationHandles;  // parameters with a calibration sub-page
    QList<int> DepthHandles;        // parameters a vertical profile can follow
    QStringList DuplicateLines;     // name [unit] of parameters reported more than once
};

// Each step's share of the progress bar: start and end in 0..1 and the status text.
using TSondeProgressRange = std::function<void(double start, double end, const QString& text)>;

TSondeConnection ConnectSonde(TQuorvaneSonde& sonde, const TSondeConnectOptions& options,
                              const TSondeProgressRange& range = {});

// A parameter as lists show it: name " [" unit "]", trimmed.
QString ParameterNameWithUnit(const TParameterSetup& parameter);

// The highest handle with a decimals entry.
constexpr int SondeMaxDecimalsHandle = 201;
// Handles whose calibration depends on the unit system in use.
bool IsUnitSystemHandle(int handle);
// The diagnosis text for parameters reported twice; empty when there are none.
QString DuplicateParametersText(const QStringList& lines);
