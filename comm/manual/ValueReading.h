#pragma once

// The reads of the instantaneous values window: the last stored values and then the
// instantaneous values of the chosen sensors over an established link, the sensors' names and
// units, and how a read fills the window's rows. Reading runs in the run's thread; the rows
// belong to the window.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>

class TKomObj;

struct TValueRead {
    int StoredError = 0;        // of the last-stored-value read; 9999 when it raised
    QStringList StoredLines;    // sensor number in characters 1-4, then value and time
    int InstantError = -1;      // -1: not read (the first read failed)
    QStringList InstantLines;
    QString LoggerStation;      // the station number the logger reported
    QMap<QString, QString> SensorNames;  // sensor number -> name
    QMap<QString, QString> SensorUnits;
    bool LinkClosed = false;    // a dialled link is read once and closed at once
};

// Keeps the sensor selection of the first read for the later ones.
class TValueReader {
public:
    TValueReader(QString workspaceFolder, QString station, int workspace);
    TValueRead Read(TKomObj& kom);

private:
    QString workspaceFolder;
    QString station;
    int workspace;
    bool first = true;
    QString selection;
};

// Sends the end command, hangs up and closes the port.
void CloseValueLink(TKomObj& kom);

using TValueRow = std::array<QString, 4>;  // sensor, instantaneous, last stored, unit

// Fills the rows from a read: more than one line gives one row per line; the instantaneous
// column only when its read has as many lines as there are rows.
void ApplyValueRead(QList<TValueRow>& rows, const TValueRead& read);
