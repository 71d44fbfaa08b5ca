/*
 * Fetches the last stored and the instantaneous values of a logger over one established link and
 * lays them out as rows of sensor, instantaneous value, last stored value and unit.
 * TValueReader::Read runs the two reads through ReadInMode, the second only after a first one
 * without error, and gathers everything in a TValueRead. ApplyValueRead needs only that record and
 * no link.
 */
#include "comm/manual/ValueReading.h"

#include "comm/link/KomObj.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"

namespace {

QStringList LinesOf(const QString& text)
{
    QStringList lines;
    // CR LF becomes LF first, so both line ends split alike; "a CR LF CR LF b" gives two lines, as
    // empty ones are dropped.
    for (const QString& line : QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n'))
        if (!line.isEmpty())
            lines << line;
    return lines;
}

// One read in the given mode; an error raised by it counts as no answer.
int ReadInMode(TKomObj& kom, int mode, QStringList& lines)
{
    kom.Params.RunMode = mode;
    // Without this, a read that brings nothing could hand on the text of the mode before it.
    kom.Params.Answers.ValuesText.clear();
    try {
        kom.ReadStation();
    } catch (const std::exception&) {
        // The caller's list stays as it was, here empty.
        return keNoAnswer;
    }
    lines = LinesOf(kom.Params.Answers.ValuesText);
    return kom.ErrorCode;
}

}  // namespace

TValueReader::TValueReader(QString workspaceFolder, QString station, int workspace)
    : workspaceFolder(std::move(workspaceFolder)), station(std::move(station)), workspace(workspace)
{
}

TValueRead TValueReader::Read(TKomObj& kom)
{
    if (first) {
        selection = kom.Params.Selection;
        first = false;
    } else {
        // Whatever an earlier read left in the selection must not carry over; the same is done
        // before the instantaneous read below.
        kom.Params.Selection = selection;
    }
    TValueRead read;
    read.StoredError = ReadInMode(kom, rmLastStoredValues, read.StoredLines);
    // Codes below 0 still give usable lines here, but only exactly 0 leads on to the instantaneous
    // read.
    if (read.StoredError < 1) {
        read.LoggerStation = kom.Params.ReadStationNumber.trimmed();
        if (!station.isEmpty()) {
            const QString folder = BuildStationDir(workspaceFolder, station);
            for (const QString& line : read.StoredLines) {
                const QString sensor = line.left(4);
                TSsParameter p;
                // A sensor whose record cannot be read stays out of both maps, and ApplyValueRead
                // then shows its bare number without a unit.
                if (ReadSensorParams(nullptr, folder, sensor, workspace, p)) {
                    read.SensorNames[sensor] = p.Name.trimmed();
                    read.SensorUnits[sensor] = p.Unit.trimmed();
                }
            }
        }
    }
    if (read.StoredError == 0) {
        kom.Params.Selection = selection;
        read.InstantError = ReadInMode(kom, rmInstantaneousValues, read.InstantLines);
    }
    if (kom.Dialled) {
        CloseValueLink(kom);
        read.LinkClosed = true;
    }
    return read;
}

void CloseValueLink(TKomObj& kom)
{
    // The end command needs the port, so it goes out before hanging up and closing.
    if (kom.PortOpen) {
        kom.Alive = true;
        kom.Transact("A", "*", 0, 2);
        kom.Alive = false;
    }
    if (kom.LinkUp)
        kom.HangUp();
    if (kom.PortOpen)
        kom.ClosePort();
}

void ApplyValueRead(QList<TValueRow>& rows, const TValueRead& read)
{
    if (read.StoredError >= 1)
        return;
    // With one line or none the number of rows stays: one line on three rows fills only the first,
    // and the later count check then skips the instantaneous column.
    if (read.StoredLines.size() > 1)
        rows.resize(read.StoredLines.size());
    for (qsizetype i = 0; i < read.StoredLines.size() && i < rows.size(); ++i) {
        const QString sensor = read.StoredLines[i].left(4);
        rows[i][0] = read.SensorNames.contains(sensor) ? sensor + QStringLiteral(" / ") + read.SensorNames[sensor] : sensor;
        rows[i][2] = read.StoredLines[i].mid(4);
        rows[i][3] = read.SensorUnits.value(sensor);
    }
    if (read.InstantError == 0 && read.InstantLines.size() == rows.size())
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows[i][1] = read.InstantLines[i].mid(4);
}
