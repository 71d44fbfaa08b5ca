#pragma once

// Converts one logger raw file into its sensors' stored series: reads the items in order, checks
// that station, sensor and format fit (creating a missing station or sensor when the user
// agrees), turns every value item into a value record, checks plausibility, completes each day
// and merges it with the day already stored. A file may hold one sensor block per sensor, each
// ended by its end marker: every block goes into its own sensor. The outcome is a two-character
// transfer code (the first error or warning, of any block), the time of the first warning and the
// period of days not stored.
//
// A transfer never goes through the new-value road: it changes no current value, alarm level or
// script event; it marks the periods of dependent virtual sensors for recomputation.

#include "core/base/MessageService.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct TRawTransferRequest {
    int Workspace = 0; // 1..99
    QString RawFolder; // the raw file is RawFolder + FileName
    QString FileName;
    std::optional<QByteArray> Text; // the raw text; the file is not read then
    // With both of full length (10 and 4) they replace the file's numbers: the station of every
    // block, the sensor of the first block (later blocks name their own sensors).
    QString TargetStation;
    QString TargetSensor;
    bool KeepUntransferred = false; // rewrite the raw file with what was not stored
    bool Interactive = false;       // questions may be asked
    bool Quiet = false;             // no messages at all
    double From = 0;                // the period the caller expects, for the progress only
    double To = 0;
    // Asked in interactive transfers (create a missing station or sensor, overwrite edited
    // values); without it the answer is No.
    std::function<bool(const TQuestion& question)> Confirm;
    // The day being converted and the progress in percent.
    std::function<void(double day, int percent)> Progress;
    // Asked before each day (the program closes): when it holds, the transfer ends there. The
    // days before stay stored, the rest is not converted, and the raw file stays as it is.
    std::function<bool()> Stopped;
};

struct TRawTransferResult {
    QString Code; // empty when everything was stored
    double WarningTime = -9999999;
    double KeptFrom = 0; // first and last day not stored; 0 when none
    double KeptTo = 0;
    int DaysStored = 0;
    bool Stopped = false; // Stopped held before the text's end
};

TRawTransferResult TransferRawFile(const TRawTransferRequest& request);
