#pragma once

// What the four KVR7000 transfers ask for: the kind and sub-kind of the request, its data
// codewords' information bytes, and the period of a measurement request.

#include "KvrFunctions.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum class TKvrFile { Sliding = 1, MassMemory = 2 };

// Read kind of a station that reads its sliding file.
constexpr int KvrReadSlidingFile = 2;

struct TKvrPeriod {
    TDateTime Start = 0;
    TDateTime End = 0;
    QString Note;  // why the period was changed, shown to the user
};

// The period a run asks for. A sliding file holds five days: a longer period keeps its last five
// days (with a note), and one that starts more than five days ago becomes the five days up to
// now. The end always reaches 23:59 of its day.
TKvrPeriod KvrTransferPeriod(int readKind, TDateTime start, TDateTime end, TDateTime now);

// Information bytes of the parameter request.
QList<QByteArray> KvrParameterRequest();
// Information bytes of a sliding-file or mass-memory request for a period.
QList<QByteArray> KvrMeasurementRequest(TKvrFile file, const TKvrPeriod& period);
