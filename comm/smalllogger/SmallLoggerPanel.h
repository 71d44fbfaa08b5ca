#pragma once

// The rules of the small-logger operating window without widgets: its list items, how a value
// is shown in a unit, which interval, baud-rate and DTR choices are allowed, and what a measured
// value that is an error code shows.

#include "comm/smalllogger/SmallLoggerParameters.h"

#include <QString>
#include <QStringList>

// The storage and query interval items "hh:mm" of a model; item index = the block's index.
QStringList SmallLoggerIntervalItems(int stationType);
// The baud-rate items of the Quintarra (8) or the Cirrel (6), right-aligned.
QStringList SmallLoggerBaudItems(int stationType);
// The unit items of a model.
QStringList SmallLoggerUnitItems(int stationType);

// A storage index the Brontal takes: generations 1 and 2 cannot store every 5 minutes.
int AllowedBrontalStorageIndex(int generation, int index);
// The query index after either interval changed: the storage index when it is below the query
// index, or when the query interval does not divide the storage interval.
int AllowedQueryIndex(int stationType, int queryIndex, int storageIndex);
// A baud-rate index the model takes: 300 becomes 1200, the Quintarra's 38400 becomes 19200.
int AllowedBaudIndex(int stationType, int index);
// A DTR time "hh:mm"; an hour above 23 or a minute of 60 or more (unreadable parts count so)
// gives "29:59", the unset time.
QString AllowedDtrText(const QString& text);
// Minutes of the day as "hh:mm".
QString DtrText(int minutes);
// "hh:mm" as minutes ("29:59" stays the unset 1799).
int DtrMinutesOf(const QString& text);

// A value as an edit shows it, with the unit label beside it.
struct TShownValue {
    QString Text;
    QString Unit;
};
TShownValue ShownParameter(int stationType, TParameterEdit edit, TLoggerUnit unit, bool waterLevel, double value);

// A measured value that is an error code: the edit text and the seconds until a new measured
// value is available (0: no notice).
struct TShownError {
    QString Text;
    int NoticeSeconds = 0;
};
TShownError ShownErrorCode(int stationType, int errorCode);
// The notice of the new measured value: seconds + "sec.", above 60 whole minutes + "min.".
QString NewValueNotice(int seconds);
