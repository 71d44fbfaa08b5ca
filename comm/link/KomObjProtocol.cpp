// The loggers' command protocol as the connection object speaks it: command exchanges with
// retries and block acknowledgement, waking and selecting a station, stored-data reads into raw
// files, value reads and the station clock.

#include "comm/link/KomObj.h"

#include "comm/link/LinkClock.h"
#include "comm/link/LoggerItems.h"
#include "comm/link/SensorReadMode.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/TextHelpers.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/port/PexaPort.h"

#include <QTimeZone>
#include <cmath>

namespace {

constexpr int MaxAnswerBytes = 384;
constexpr int AnswerHardLimitMs = 25000;
constexpr int PollMs = 50;
// Bytes ahead of the first of these characters are dropped as line noise when an answer begins.
const QByteArray StartCharacters = "0K?*123456789ABCDEFabcdef+-";

bool IsSmallLogger(int type) { return type >= 80 && type <= 82; }
bool IsType25Or26(int type) { return type == 25 || type == 26; }
// Station types that deliver a sensor's mean values when its read mode asks for them.
bool ReadsMeanValues(int type) { return type == 22 || type == 25 || type == 26 || type == 40 || type == 85; }
// Station types whose line frame the protocol leaves alone.
bool KeepsFrame(int type) { return IsType25Or26(type) || IsSmallLogger(type); }

// Stretches the range from..to so that it includes the date. A missing date changes nothing, and
// NoReadDate in either bound means that bound is still unset, so the first real date fills both.
void WidenRange(double date, double& from, double& to)
{
    if (date == MissingValue)
        return;
    if (from == NoReadDate || date < from)
        from = date;
    if (to == NoReadDate || date > to)
        to = date;
}

// Turns a dotted date into ISO text for the progress display, or an empty string when it can't be
// parsed. The day number counts from 30 December 1899, so 45292 becomes 2024-01-01; the cast drops
// the time of day.
QString DateText(const QByteArray& dotted)
{
    const double date = ParseDotDate(QString::fromLatin1(dotted));
    return date == MissingValue ? QString() : QDate(1899, 12, 30).addDays(qint64(date)).toString(Qt::ISODate);
}

}  // namespace

// Estimates how long an answer may take: 250 characters of ten bits at the line speed, half as
// much again, plus two seconds. At 9600 baud that is 391 + 2000 = 2391 ms, at 1200 baud 3125 +
// 2000 = 5125 ms. Supplements for some station types follow, and the hard limit caps the sum.
int TKomObj::AnswerTimeout(const QByteArray& command) const
{
    const bool satellite = Params.StationLinkType == 7;
    int speed = Dialled && Params.StationSpeed >= 1200 ? Params.StationSpeed : Params.Path.BAUDRATE;
    // The satellite figure replaces whatever speed was chosen above: 5000 + 2000 = 7000 ms before
    // the adjustments below.
    if (satellite)
        speed = 750;
    // The lower bound of 1 keeps a speed of zero from dividing by zero; the huge result is then
    // cut to the hard limit.
    int timeout = int(std::nearbyint(250.0 / (qMax(speed, 1) / 10.0) * 1.5 * 1000)) + 2000;
    // The cap comes before the type supplements, so a dialled station of type 40 may still take
    // 3500 + 2000 = 5500 ms to answer a select.
    if (command.startsWith('S') && (Dialled || satellite))
        timeout = qMin(timeout, 3500);
    if (Params.StationType == 40 || Params.StationType == 26)
        timeout += 2000;
    if (Params.StationType == 85)
        timeout += 3000;
    return qMin(timeout, AnswerHardLimitMs);
}

void TKomObj::SendCommandText(const QByteArray& text)
{
    // Commands starting with F or S are preceded by a short pause, longer on slow lines.
    // Acknowledgements and repeat requests go out at once.
    if (!text.startsWith('*') && !text.startsWith('?') && (text.startsWith('F') || text.startsWith('S')))
        Pause(Params.Path.BAUDRATE <= 9600 ? 100 : 50, true);
    // Stale input is dropped before the command goes out, not after: a quick station's answer
    // may already be arriving while the command is still being sent.
    if (Params.Path.KOMTYP != pkIsdnCapi)
        ClearInput();
    const QByteArray line = text + '\r';
    // Type 400 gets its command one character at a time with 10 ms between them, the closing CR
    // included.
    if (Params.StationType == 400) {
        for (char c : line) {
            WriteRaw(QByteArray(1, c));
            Pause(10, true);
        }
    } else {
        WriteRaw(line);
    }
    if (Params.Path.KOMTYP != pkIsdnCapi)
        Drain(100);
}

// Collects one answer and, for block reads, checks it. With a one-character terminator the raw
// text is returned as it came. With a longer one the block has to be complete, hold the terminator
// and pass CheckBlock; otherwise at most its first ten bytes come back, which Transact takes as a
// request to try again. BlockNumber carries the block's number to Transact as a second result.
QByteArray TKomObj::ReceiveAnswer(const QByteArray& command, const QByteArray& terminator, int timeoutMs)
{
    const int overall = qMin(timeoutMs > 0 ? timeoutMs : AnswerTimeout(command), AnswerHardLimitMs);
    // A timeout below one second also serves as the permitted silence between bytes. With 300 ms
    // both limits are 300; with 0 or 20000 the silence limit is 1000 ms.
    const int silence = timeoutMs >= 1 && timeoutMs <= 999 ? timeoutMs : 1000;
    // For small loggers the start filter applies to F commands only, and there the answer has to
    // begin with K.
    const bool anyStart = IsSmallLogger(Params.StationType) && !command.startsWith('F');
    const QByteArray starts = IsSmallLogger(Params.StationType) ? QByteArray("K") : StartCharacters;
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch, lastData;
    stopwatch.start();
    QByteArray data;
    bool complete = false;
    // The silence timer becomes valid with the first accepted byte, so until then only the overall
    // limit applies.
    while (port && NotCancelled() && clock.Elapsed(stopwatch) < overall &&
           !(lastData.isValid() && clock.Elapsed(lastData) >= silence)) {
        QByteArray chunk = ReadText();
        if (chunk.isEmpty()) {
            // The wait is kept short so that cancelling and both time limits are noticed between
            // chunks.
            port->Vwait(PortEventCanRead, clock.ToRealMs(PollMs));
            continue;
        }
        // Noise is stripped only while nothing has been accepted; once data has begun, every byte
        // counts. A chunk that is all noise does not start the silence timer either.
        if (data.isEmpty() && !anyStart) {
            qsizetype at = 0;
            while (at < chunk.size() && !starts.contains(chunk[at]))
                ++at;
            chunk.remove(0, at);
            if (chunk.isEmpty())
                continue;
        }
        data += chunk.left(MaxAnswerBytes - data.size());
        lastData.start();
        complete = AnswerComplete(data, command);
        if (complete || data.size() >= MaxAnswerBytes)
            break;
    }
    // Reset before the early returns, so a block that was cut off cannot carry the number of the
    // one before.
    BlockNumber = -1;
    if (terminator.size() < 2)
        return data;
    if (!complete)
        return data.left(10);  // cut off: a damaged block, asked for again
    // Binary blocks are expanded to item text first, because the terminator search and the block
    // check below work on that text.
    if (IsBinaryAnswer(data))
        data = ExpandBinaryAnswer(data, CrcBlocks, &BlockNumber);
    // The last occurrence is the one that closes the block, and the whole item has to be there,
    // not just its code.
    const qsizetype last = data.lastIndexOf(terminator);
    if (last < 0 || last + ItemLength > data.size())
        return data.left(10);
    // Everything behind the closing item is cut away and a single CR put back, so the block check
    // and Transact's search for the final block see a uniform ending.
    data.truncate(last + ItemLength);
    data += '\r';
    int number = -1;
    if (!CheckBlock(data, CrcBlocks, &number))
        return data.left(10);
    BlockNumber = number;
    return data;
}

// Changes the data bits in the path and on the line together. Seven data bits go with two stop
// bits, anything else with one; parity stays as it is.
void TKomObj::SwitchFrame(int dataBits)
{
    Params.Path.DATENBITS = dataBits;
    Params.Path.STOPBITS = dataBits == 7 ? 2 : 1;
    SetLine(QStringLiteral("FRAME=") + FrameText());
}

// Runs one complete exchange. A one-character terminator means a single answer; a longer one means
// a block read, where each good block is appended and acknowledged with "*" and a bad one is asked
// for again with "?". Failure returns an empty answer and clears Alive. Later calls then return at
// once without sending, so a caller that wants to go on has to set Alive again first.
QByteArray TKomObj::Transact(const QByteArray& command, const QByteArray& terminator, int timeoutMs, int tries,
                             const QString& progress)
{
    if (!Alive)
        return {};
    if (!progress.isEmpty())
        SetStatus(progress, 1);
    const int type = Params.StationType;
    // Only a negative count selects the default: ten tries for types 400 and 1, five for the
    // others.
    if (tries < 0)
        tries = type == 400 || type == 1 ? 10 : 5;
    // On a dialled line the frame has to match the station before it is selected. Types that keep
    // their frame are addressed with 8N1, the others with the data and stop bits stored for the
    // station.
    if (command.startsWith('S') && Dialled) {
        const int wanted = KeepsFrame(type) ? 8 : Params.StationDataBits;
        if ((wanted == 7 || wanted == 8) && wanted != Params.Path.DATENBITS) {
            Params.Path.DATENBITS = wanted;
            Params.Path.STOPBITS = KeepsFrame(type) ? 1 : Params.StationStopBits;
            if (KeepsFrame(type))
                Params.Path.PARITY = QLatin1Char('N');
            SetLine(QStringLiteral("FRAME=") + FrameText());
        }
    }
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch;
    stopwatch.start();
    // This limit covers the whole exchange with all its blocks and retries, not a single answer.
    const qint64 deadline = qint64(CurrentProgramOptions().Kom_GlobalTimeOut) * 1000;
    const int kind = Params.Path.KOMTYP;
    const bool single = terminator.size() < 2;
    QByteArray answer, next = command;
    // Starting at 9 lets the first block carry number 1, by the same rule that lets 1 follow 9
    // when the numbering wraps.
    int blockCount = 0, lastAccepted = 9, left = tries;
    bool done = false, toggled = false;
    while (left > 0 && !done) {
        if (clock.Elapsed(stopwatch) >= deadline || !NotCancelled())
            break;
        if (Infrared && type == 26)
            Pause(2, true);
        SendCommandText(next);
        // The original command is passed even when "*" or "?" was sent, so time limit and start
        // filter stay those of the command being answered.
        QByteArray got = ReceiveAnswer(command, terminator, timeoutMs);
        --left;
        const QByteArray sent = next;
        if (single) {
            const QByteArray head = got.left(ItemLength);
            // The terminator normally has to be followed directly by CR or by "00" and CR. For
            // F0007 its mere presence in the head is enough.
            if (head.contains(terminator + '\r') || head.contains(terminator + "00\r") ||
                (command.startsWith("F0007") && head.contains(terminator))) {
                answer = got;
                done = true;
            } else {
                SetStatus(QString::fromLatin1(sent + ": " + got).simplified(), 2);
            }
        } else {
            const int number = BlockNumber;
            // With checked blocks, one out of sequence is shortened so that it fails the size test
            // below and is not appended. After block 3 only 4 is taken; after 9 a 1 is taken as
            // well.
            if (CrcBlocks && number != lastAccepted + 1 && !(number == 1 && lastAccepted == 9))
                got = got.left(ItemLength);
            const QByteArray head = got.left(ItemLength);
            if (got.size() > ItemLength && !head.contains('?')) {
                answer += got;
                // A "1" directly before a CR marks the final block; without it more blocks follow.
                if (got.contains("1\r")) {
                    done = true;
                } else {
                    // The acknowledgement is also the request for the next block.
                    next = "*";
                    ++blockCount;
                    lastAccepted = number;
                    // The date of the block's first K30 item is shown beside the block count as
                    // progress.
                    const QByteArray k30 = FindItem(got, "K30");
                    const QString day = k30.isEmpty() ? QString() : DateText(k30.mid(4, 8));
                    SetStatus(QString::number(blockCount) + (day.isEmpty() ? QString() : " (" + day + ")"), 2);
                    // The retries start afresh after each good block, so a long read is not ended
                    // by scattered errors.
                    left = tries;
                }
            } else {
                // A bad block switches from "*" to "?" to have it repeated. While no block has
                // been accepted yet, next is still the command itself and is simply sent again. An
                // answer that contains "?" leaves the next message as it is.
                if (!IsType25Or26(type)) {
                    if (!head.contains('?') && next == "*")
                        next = "?";
                } else if (CrcBlocks) {
                    // The block number survived the shortening above, so a repeat can be told from
                    // a damaged block. If 3 was accepted and 3 arrives again, it is acknowledged
                    // once more without being appended twice.
                    if (!head.contains('?') && number >= 0 && number == lastAccepted)
                        next = "*";  // our acknowledgement was lost: the block came again
                    else if (next == "*")
                        next = "?";
                } else if (!got.isEmpty() && !head.contains('?') && next == "*") {
                    next = "?";
                }
                SetStatus(QString::fromLatin1(sent + ": " + got).simplified(), 2);
                if (type == 400 || head.contains("?22"))
                    Pause(2000);
            }
        }
        // Last resort for a select on dialled and multipoint lines: the data bits are flipped once
        // between 7 and 8 and two more tries allowed. The toggled flag keeps this from repeating.
        if (!done && left == 0 && !toggled && command.startsWith('S') &&
            (Dialled || kind == pkMultiPoint || kind == pkMultiPointFixed) && !KeepsFrame(type)) {
            toggled = true;
            SwitchFrame(Params.Path.DATENBITS == 7 ? 8 : 7);
            left = 2;
        }
    }
    // Blocks collected before a failure are discarded, so callers get either the whole answer or
    // nothing.
    if (!done)
        answer.clear();
    if (answer.isEmpty())
        Alive = false;
    // The identification answer is kept for later steps and corrects the station type and
    // firmware. The type is the three digits after K80, so "K80026" gives 26; later timeouts,
    // frames and speed choices follow the corrected type.
    if (command == "F0000" && !answer.isEmpty()) {
        Params.Answers.IdentBlock = QString::fromLatin1(answer);
        const QByteArray k80 = FindItem(answer, "K80");
        bool ok = false;
        const int code = k80.mid(3, 3).toInt(&ok);
        if (!k80.isEmpty() && ok && code >= 0) {
            Params.StationType = code;
            Params.FirmwareVersion = QString::fromLatin1(k80.mid(8, 4));
        }
    }
    return answer;
}

// Listens for a sign of life after a CR was sent. Either "*" or "?" together with a CR counts,
// since both show that the characters arrived readable at the current line settings.
bool TKomObj::LineAnswered(int timeoutMs, int stepMs)
{
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch;
    stopwatch.start();
    qint64 limit = timeoutMs;
    QByteArray text;
    while (clock.Elapsed(stopwatch) < limit && NotCancelled()) {
        char c;
        if (ReadBytes(&c, 1, 1) == 1) {
            // The first byte shortens the wait to at most 100 ms more: with a limit of 500 and a
            // first byte after 120 ms, listening ends at 220 ms. Garbage from a wrong speed
            // therefore costs little time.
            if (text.isEmpty())
                limit = qMin(limit, clock.Elapsed(stopwatch) + 100);
            text += c;
            if (c == '\r')
                break;
        } else if (port) {
            port->Vwait(PortEventCanRead, clock.ToRealMs(stepMs));
        }
    }
    // A line still without its CR gets one more short chance to deliver the rest.
    if (!text.endsWith('\r')) {
        Pause(40, true);
        text += ReadText();
    }
    return (text.contains('*') || text.contains('?')) && text.contains('\r');
}

// Tries line settings until the logger answers. With keepSpeed only the frame varies; otherwise a
// list of speeds is gone through as well. On success the path keeps the settings that worked, on
// failure speed, data bits and stop bits return to what they were. Types that keep their frame are
// tried with theirs unchanged.
bool TKomObj::WakeLogger(int timeoutMs, bool keepSpeed)
{
    TKomPortParameter& path = Params.Path;
    const TKomPortParameter saved = path;
    const int type = Params.StationType;
    QList<int> speeds;
    if (!keepSpeed) {
        const int p = path.BAUDRATE;
        const int second = type == 26 ? 57600 : p;
        const int station = ParseStationSerial(Params.StationSerial).Speed;
        // Speeds stand in pairs so that each can be tried with both frames. The path's own speed
        // comes first, then the one from the station's serial, then the remaining ones.
        speeds = {p, p, second, second, station, station, 4800, 4800, 4800, 19200, 19200,
                  2400, 2400, 57600, 57600, 9600, 9600, 115200, 115200, 1200, 1200};
    } else {
        speeds = QList<int>(type == 400 ? 11 : 6, path.BAUDRATE);
    }
    // One CR goes out at the unchanged settings before the search begins.
    WriteRaw("\r");
    Pause(150, true);
    int previous = 0;  // the path speed counts as unset before the first try
    for (int i = 0; i < speeds.size() && NotCancelled(); ++i) {
        const int speed = speeds[i];
        if (!KeepsFrame(type)) {
            // A repeated speed gets the other frame; a new one starts with 7 bits below 9600 and 8
            // from there on. 4800, 4800 is thus tried as 7 then 8 bits, and 9600, 9600 as 8 then
            // 7.
            int bits;
            if (keepSpeed)
                bits = i % 2 == 0 ? 8 : 7;
            else
                bits = speed == previous ? (path.DATENBITS == 8 ? 7 : 8) : (speed < 9600 ? 7 : 8);
            path.DATENBITS = bits;
            path.STOPBITS = bits == 8 ? 1 : 2;
        }
        path.BAUDRATE = speed;
        SetLine(keepSpeed ? QStringLiteral("FRAME=") + FrameText()
                          : QStringLiteral("FRAME=%1,SPEED=%2").arg(FrameText()).arg(speed));
        // Leftovers from the previous attempt must not be taken for an answer at this speed.
        ClearInput();
        WriteRaw("A");
        Pause(10, true);
        WriteRaw("\r");
        SetStatus(FrameText() + ' ' + QString::number(speed), 1);
        if (LineAnswered(timeoutMs > 0 ? timeoutMs : 500, 50))
            return true;
        previous = speed;
    }
    path.BAUDRATE = saved.BAUDRATE;
    path.DATENBITS = saved.DATENBITS;
    path.STOPBITS = saved.STOPBITS;
    SetLine(QStringLiteral("FRAME=%1,SPEED=%2").arg(FrameText()).arg(path.BAUDRATE));
    return false;
}

// Looks for the speed only and leaves the frame alone. The first speed that gets an answer ends
// the search, and the select sent there decides the result. The path's former speed is restored
// only when no speed was answered.
bool TKomObj::SearchSpeed()
{
    TKomPortParameter& path = Params.Path;
    const int pathSpeed = path.BAUDRATE;
    const int station = ParseStationSerial(Params.StationSerial).Speed;
    for (int speed : {pathSpeed, pathSpeed, station, 19200, 4800, 2400, 19200, 9600, 57600, 1200}) {
        if (!NotCancelled())
            break;
        path.BAUDRATE = speed;
        SetLine(QStringLiteral("SPEED=%1").arg(speed));
        ClearInput();
        WriteRaw("A");
        Pause(10, true);
        WriteRaw("\r");
        SetStatus(QString::number(speed), 1);
        if (LineAnswered(500, 20)) {
            // Transact sends nothing while Alive is false, so it has to be set before the select.
            Alive = true;
            const bool selected = !Transact("S", "*", 300, 5).isEmpty();
            if (selected)
                SetStatus(QString(20, '!'), 1);
            return selected;
        }
    }
    path.BAUDRATE = pathSpeed;
    SetLine(QStringLiteral("SPEED=%1").arg(pathSpeed));
    return false;
}

// Sends up to twenty selects with a single 300 ms try each. Alive is set in every round because a
// failed exchange clears it.
bool TKomObj::WakeIrda()
{
    for (int i = 1; i <= 20 && NotCancelled(); ++i) {
        SetStatus(QString(i, '.'), 1);
        Alive = true;
        if (!Transact("S", "*", 300, 1).isEmpty()) {
            SetStatus(QString(20, '!'), 1);
            return true;
        }
    }
    return false;
}

// Selects by address when the station has a four-character one and is not type 1, otherwise with
// S0001. Address 0012 with key 1234 gives "S0012K1234". The zero timeout leaves the waiting time
// to AnswerTimeout.
bool TKomObj::SelectStation(int tries)
{
    QByteArray command = "S0001";
    if (Params.StationType != 1 && Params.StationAddress.size() == 4) {
        command = "S" + Params.StationAddress.toLatin1();
        if (Params.StationKey.size() == 4 && Params.StationKey != QLatin1String("0000"))
            command += "K" + Params.StationKey.toLatin1();
    }
    return !Transact(command, "*", 0, tries).isEmpty();
}

// Reads one sensor or the event log and stores it as a raw file. For a job the text is returned so
// the caller can log it; a manual read gets an empty string, as does a read that could not be
// stored. The number, sensor and period found are left in Params.
QString TKomObj::ReadSensorData(const QString& sensor, int tries)
{
    const bool eventLog = sensor == EventLogSensor;
    // Sensor 0003 is asked for with "F0001G0003", or "F0001G0003M1" when mean values are wanted.
    const QByteArray command = eventLog ? QByteArray("F0012")
                                        : "F0001G" + sensor.toLatin1() + (ReadMeans ? QByteArray("M1") : QByteArray());
    const QByteArray answer = Transact(command, "K23", 0, tries, sensor);
    const QByteArray ident = Params.Answers.IdentBlock.toLatin1();
    Params.ReadStationNumber = StationNumberFromIdent(ident);
    // A ten-character number from the identification replaces the configured one for good, so this
    // file and the following reads go by the station that really answered.
    const QString station =
        Params.ReadStationNumber.size() == 10 ? (Params.StationNumber = Params.ReadStationNumber) : Params.StationNumber;
    const QByteArray k06 = FindItem(answer, "K06");
    // The sensor named in the answer has priority over the one asked for; the request's name is
    // used only when the K06 item is missing.
    const QString readSensor = eventLog ? EventLogSensor : k06.isEmpty() ? sensor : QString::fromLatin1(k06.mid(8, 4)).toUpper();
    Params.ReadSensorNumber = readSensor;
    double from = NoReadDate, to = NoReadDate;
    // The period spans the K30 dates of the answer, for the event log the K32 dates too.
    for (const char* code : {"K30", "K32"}) {
        if (!eventLog && QByteArray(code) == "K32")
            continue;
        for (qsizetype at = answer.indexOf(code); at >= 0; at = answer.indexOf(code, at + 3))
            WidenRange(ParseDotDate(QString::fromLatin1(answer.mid(at + 4, 8))), from, to);
    }
    Params.ReadFrom = from;
    Params.ReadTo = to;
    const bool jobRead = JobEntry >= 0;
    // The identification is put in front of the data, so the file itself tells which station it
    // came from. An empty answer is not stored.
    if (!answer.isEmpty() && Alive && !StoreReadFile(station, readSensor, from, to, ident + answer))
        return {};
    return jobRead ? QString::fromLatin1(ident + answer) : QString();
}

bool TKomObj::StoreReadFile(const QString& station, const QString& sensor, double from, double to,
                            const QByteArray& content)
{
    TRawFileToStore file;
    file.Station = station;
    file.Sensor = sensor;
    file.From = from;
    file.To = to;
    file.Content = content;
    return StoreRawFile(file);
}

bool TKomObj::StoreRawFile(TRawFileToStore file)
{
    // A job takes precedence over an immediate transfer when both apply.
    file.Mark = JobEntry >= 0 ? TRawFileMark::Job : ImmediateTransfer ? TRawFileMark::Manual : TRawFileMark::None;
    try {
        StoreRawDataFile(DefaultRawFolder(Params.WorkspaceDir), file);
        RawFileWritten = true;
        return true;
    } catch (const std::runtime_error& e) {
        // The values are still only in this read: the peer must not count them as delivered.
        Fail(keRawFile, QString::fromUtf8(e.what()));
        SetStatus(ErrorText, 2);
        return false;
    }
}

// A manual read builds a text with one line per sensor. A job reads just the first sensor of the
// selection and hands its value to the owner.
void TKomObj::ReadValues(const QByteArray& command)
{
    const bool instantaneous = command == "F0017G";
    const bool manual = JobEntry < 0;
    if (manual) {
        QString lines;
        const auto addLine = [&](QByteArray& answer, const char* gap) {
            const double now = NowDateTime();
            const TValueAnswer value = ParseValueAnswer(answer, instantaneous, now);
            lines += value.Sensor + value.ValueText.rightJustified(12) + gap +
                     ValueTimeText(value.Time, now) + "\r\n";
            // The item pair is renamed so the next search finds the next sensor's value.
            answer.replace(answer.indexOf("K06"), 3, "Kxx");
            const qsizetype k20 = answer.indexOf("K20");
            if (k20 >= 0)
                answer.replace(k20, 3, "Kxx");
        };
        if (Params.AllSensors) {
            // With all sensors chosen, one request brings every value, hence the longer wait of 20
            // seconds.
            QByteArray answer = Transact(command + "0000", "K23", 20000, 1);
            Params.ReadStationNumber = StationNumberFromIdent(answer);
            // The loop ends because addLine renames one K06 and one K20 on each pass.
            while (answer.contains("K06") && answer.contains("K20"))
                addLine(answer, "  ");
        } else {
            // The selection is a run of four-character sensor names without separators: "00010002"
            // gives 0001 and 0002. An incomplete rest is ignored.
            for (qsizetype i = 0; i + 4 <= Params.Selection.size(); i += 4) {
                QByteArray answer = Transact(command + Params.Selection.mid(i, 4).toLatin1(), "K23", 10000, 1);
                if (answer.contains("K06"))
                    addLine(answer, "   ");
            }
        }
        Params.Answers.ValuesText = lines;
        return;
    }
    const QByteArray answer = Transact(command + Params.Selection.left(4).toLatin1(), "K23", 0, 1);
    if (!answer.isEmpty() && owner) {
        const TValueAnswer value = ParseValueAnswer(answer, instantaneous, NowDateTime());
        owner->LogCurrentValue(JobEntry, value.ValueText, value.Value, value.Time, instantaneous);
    }
}

// Stored-data reads of the other protocol families go to their own methods. Everything else runs
// the common sequence: wake, select, identify, optional faster line, read, undo the line changes,
// EndRead. A step that fails clears Alive, which makes the exchanges after it end at once.
void TKomObj::ReadStation()
{
    const int family = Params.Protocol;
    const bool manual = JobEntry < 0;
    ErrorCode = 0;
    ErrorText.clear();
    if ((family == 1 || family == 2) && Params.RunMode == rmStoredData) {
        ReadSmallLoggerStation();
        return;
    }
    if (family == 4 && Params.RunMode == rmStoredData) {
        ReadCentralDay();
        return;
    }
    if (family == 3 && Params.RunMode == rmStoredData) {
        ReadRemoteFileStation();
        return;
    }
    if (family == 5 && Params.RunMode == rmStoredData) {
        ReadKvr7000Station();
        return;
    }
    // Families without a method of their own are refused here instead of being sent commands they
    // may not know.
    if (family != 0 && Params.RunMode == rmStoredData) {
        Fail(keNoAnswer, LangText1(7900, QString::number(family)));
        return;
    }
    Alive = true;
    CrcBlocks = false;
    int type = Params.StationType;
    const int kind = Params.Path.KOMTYP;
    // Only a directly connected logger is searched for; dialled, infrared and multipoint links go
    // straight to the select.
    if (!Dialled && !Infrared && kind != pkMultiPoint && kind != pkMultiPointFixed)
        Alive = WakeLogger(-1, false);
    if (!IsSmallLogger(type) && !(IsType25Or26(type) && Infrared)) {
        SelectStation(-1);
    } else if (type == 26 && Infrared) {
        // If there is no answer at the path's speed, the infrared head is set up again at 57600
        // and the select repeated. Alive has to be set first, as the failed select cleared it.
        if (Transact("S", "*", 800, 6).isEmpty() && Params.Path.BAUDRATE != 57600) {
            Alive = true;
            Params.Path.BAUDRATE = 57600;
            if (kind == pkIrdaBivex)
                WakeBivex(false);
            else if (kind == pkIrdaBrisko)
                WakeBrisko();
            else
                SetLine(QStringLiteral("SPEED=57600"));
            Transact("S", "*", 800, 6);
        }
    } else {
        Transact("S", "*", 1000, 10);
    }
    // A job reuses an identification it already has; a manual read always asks again.
    if (manual || Params.Answers.IdentBlock.isEmpty())
        Transact("F0000", "K23", 0, -1);
    type = Params.StationType;  // as the station reported it

    if (Params.RunMode == rmStoredData) {
        if (Params.AllSensors)
            Params.Selection = SensorsFromIdent(Params.Answers.IdentBlock.toLatin1());
        Transact("F0014", "*", 0, -1);
        // The period has to be set before the data is requested. When all data is wanted, neither
        // limit is sent.
        if (!Params.AllData) {
            Transact("F0010D" + DateToDDMMYY(Params.DateFrom).toLatin1(), "*", 0, -1);
            Transact("F0011D" + DateToDDMMYY(Params.DateTo).toLatin1(), "*", 0, -1);
        }
        // Taken before the first switch, because the steps after the read restore speed and frame
        // from this copy.
        const TKomPortParameter before = Params.Path;
        const auto toFastFrame = [&] {
            if (Params.Path.DATENBITS == 7) {
                Params.Path.DATENBITS = 8;
                Params.Path.PARITY = QLatin1Char('N');
                Params.Path.STOPBITS = 1;
                SetLine(QStringLiteral("FRAME=8N1"));
            }
        };
        // Each optional switch leaves the station alive when it is not answered.
        const auto optional = [&](const QByteArray& command) {
            const bool answered = !Transact(command, "*", 0, 2).isEmpty();
            Alive = true;
            return answered;
        };
        int switchedSpeed = 0;
        // The new speed is requested at the old one, and this side follows only after the station
        // agreed. Type 22 at 9600 goes to 19200 and type 26 at 19200 to 57600, while type 40
        // already at 19200 stays.
        if (!Dialled && kind != pkMultiPointFixed && Alive) {
            const int pathSpeed = Params.Path.BAUDRATE;
            int wanted = 0;
            if ((type == 0 || type == 20 || type == 21 || type == 22 || type == 40) && pathSpeed <= 9600)
                wanted = 19200;
            else if ((type == 25 || type == 26 || type == 85) && !Infrared && pathSpeed <= 19200)
                wanted = 57600;
            if (wanted && optional("F00070 " + QByteArray::number(wanted))) {
                switchedSpeed = wanted;
                Params.Path.BAUDRATE = wanted;
                SetLine(QStringLiteral("SPEED=%1").arg(wanted));
                Pause(100, true);
                toFastFrame();
            }
        }
        bool fast = false;
        const QList<int> fastTypes = {0, 20, 21, 22, 25, 26, 40, 85};
        // Dialled stations of the listed types are offered this mode; types 25, 26 and 85 are
        // offered it on direct lines too.
        if (Alive && fastTypes.contains(type) && (Dialled || type == 25 || type == 26 || type == 85) &&
            optional("F0035")) {
            fast = true;
            toFastFrame();
        }
        // Block checks are offered to type 26 always and to type 25 only above firmware 104:
        // "V105" qualifies, "V104" does not. They stay off if the station does not agree.
        if (Alive && (type == 26 || (type == 25 && Params.FirmwareVersion.startsWith('V') &&
                                     Params.FirmwareVersion.mid(1, 3).toInt() > 104)))
            CrcBlocks = optional("F0037");
        if (manual) {
            // The event log is read last, after the chosen sensors, and not at all when no sensor
            // is chosen.
            QString groups = Params.Selection;
            if (!groups.isEmpty())
                groups += EventLogSensor;
            // A station that stopped answering is not asked again for each further sensor: its
            // exchanges end at once while it is not alive.
            for (qsizetype i = 0; i + 4 <= groups.size() && NotCancelled(); i += 4) {
                const QString sensor = groups.mid(i, 4);
                // Looked up for each sensor anew, since the setting is kept per sensor and
                // ReadSensorData builds its command from this flag.
                ReadMeans = sensor != EventLogSensor && ReadsMeanValues(type) &&
                            LoadSensorReadMode(Params.WorkspaceDir, Params.StationNumber, sensor, Workspace) > 0;
                ReadSensorData(sensor, -1);
            }
        } else if (Params.Selection.size() >= 4) {
            const QString sensor = Params.Selection.left(4);
            const QString result = ReadSensorData(sensor, -1);
            // Data that could not be kept is no period read: the job's protocol gives the failure.
            if (owner && ErrorCode != keRawFile)
                owner->LogStoredData(JobEntry, sensor == EventLogSensor ? 1 : 0,
                                     sensor == EventLogSensor ? QString() : result, Params.DateTo, Params.DateFrom,
                                     Params.ReadTo, Params.ReadFrom);
        }
        // The line has to be put back even after a failed read, so Alive is forced on for the
        // closing commands and gets the read's own result back at the end.
        const bool aliveBefore = Alive;
        Alive = true;
        CrcBlocks = false;
        // Sent while the raised speed is still in use, so it has to come before the speed is
        // lowered.
        if (fast)
            Transact("F0036", "*", 0, 2);
        if (switchedSpeed) {
            // The speed is padded to five digits, 9600 becoming "09600". This side returns to its
            // old speed whether or not the station confirmed.
            Transact("F00070 " + QByteArray::number(before.BAUDRATE).rightJustified(5, '0'), "*", 0, 2);
            Params.Path.BAUDRATE = before.BAUDRATE;
            SetLine(QStringLiteral("SPEED=%1").arg(before.BAUDRATE));
        }
        if (Params.Path.DATENBITS != before.DATENBITS) {
            Params.Path.DATENBITS = before.DATENBITS;
            Params.Path.PARITY = before.PARITY;
            Params.Path.STOPBITS = before.STOPBITS;
            SetLine(QStringLiteral("FRAME=") + FrameText());
        }
        if (manual)
            Transact("A", "*", 0, 2);
        Alive = aliveBefore;
    } else if (Params.RunMode == rmLastStoredValues || Params.RunMode == rmInstantaneousValues) {
        ReadValues(Params.RunMode == rmLastStoredValues ? "F0029G" : "F0017G");
    }
    EndRead(manual);
}

// Compares the date and time in the station's value answer with the computer's and sets the clock
// when they differ by more than 30 seconds. If the answer lacks a usable date or time, the clock
// is left alone. Applies to protocol family 0 only.
void TKomObj::SetStationClock(const QString& sensor, bool standardTime)
{
    if (Params.Protocol != 0)
        return;
    Alive = true;
    SelectStation(-1);
    const auto nowForStation = [standardTime] {
        // Times are fractions of a day, so 1/86400 puts the clock one second ahead. With
        // standardTime the daylight saving offset is taken off, 3600/86400 for one hour.
        double now = NowDateTime() + 1.0 / 86400;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime current = QDateTime::currentDateTime();
        if (standardTime && zone.isDaylightTime(current))
            now -= zone.daylightTimeOffset(current) / 86400.0;
        return now;
    };
    double reference = nowForStation();
    const QByteArray answer = Transact("F0029G" + sensor.toLatin1(), "K23");
    const double day = ParseDotDate(QString::fromLatin1(FindItem(answer, "K28").mid(4, 8)));
    const QString time = QString::fromLatin1(FindItem(answer, "K24").mid(4, 8));
    if (!answer.isEmpty() && day != MissingValue && IsValidTimeText(time)) {
        const double stationTime = day + TimeTextToSeconds(time) / 86400.0;
        if (std::abs(stationTime - reference) * 86400 > 30) {
            // Every attempt takes the time anew, so a retry does not set a time made stale by the
            // wait before it.
            for (int attempt = 0; attempt < 3; ++attempt) {
                reference = nowForStation();
                int year, month, dayOfMonth, hour, minute, second, msec;
                DecodeDateTime(reference, year, month, dayOfMonth, hour, minute, second, msec);
                // Qt counts weekdays from Monday as 1 to Sunday as 7. Tuesday at 14:07:09 ends the
                // command with "W2U140709".
                const int weekday = QDate(year, month, dayOfMonth).dayOfWeek();
                const QString command = QStringLiteral("F0023D%1W%2U%3%4%5")
                                            .arg(DateToDDMMYY(reference))
                                            .arg(weekday)
                                            .arg(hour, 2, 10, QLatin1Char('0'))
                                            .arg(minute, 2, 10, QLatin1Char('0'))
                                            .arg(second, 2, 10, QLatin1Char('0'));
                Alive = true;
                if (!Transact(command.toLatin1(), "*", 0, 1).isEmpty()) {
                    SetStatus(LangText(5356), 1);
                    break;
                }
            }
        }
    }
    // Outside a job nothing follows on this link, so it is closed with "A" and marked as no longer
    // alive.
    if (JobEntry < 0) {
        Alive = true;
        Transact("A", "*", 0, 2);
        Alive = false;
    }
}

// Wakes the logger, then sends C up to five times and returns the text once it contains the DC1
// character, 0x11. Each attempt starts with empty text, so an incomplete answer is not mixed with
// the next. An empty result means the logger did not wake or no DC1 came.
QByteArray TKomObj::ReadDC1Answer()
{
    const bool satellite = Params.StationLinkType == 7;
    const int kind = Params.Path.KOMTYP;
    if (Dialled || kind == pkMultiPoint || kind == pkMultiPointFixed)
        Alive = WakeLogger(satellite ? 3500 : -1, true);
    else
        Alive = WakeLogger(-1, false);
    if (!Alive)
        return {};
    const int window = satellite ? 3500 : 1500;
    const TLinkClock& clock = LinkClock();
    for (int attempt = 0; attempt < 5 && NotCancelled(); ++attempt) {
        SendText("C\r", true);
        QByteArray text;
        QElapsedTimer stopwatch;
        stopwatch.start();
        // Satellite links get 3500 ms per attempt, others 1500. A Pause that returns false ends
        // the window early.
        while (clock.Elapsed(stopwatch) < window && Pause(100)) {
            text += ReadText();
            if (text.contains('\x11'))
                return text;
        }
    }
    return {};
}
