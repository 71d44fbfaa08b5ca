// The small loggers (station types 80-82) on a link: their day records in numbered binary blocks
// or as a whole ring memory, turned into raw files, and their parameter block read and written.
// The byte-level work is comm/smalllogger's; this file only moves the bytes.

#include "comm/link/KomObj.h"

#include "comm/link/LinkClock.h"
#include "comm/link/LoggerItems.h"
#include "comm/link/SensorReadMode.h"
#include "comm/smalllogger/SmallLoggerBlocks.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "comm/smalllogger/SmallLoggerParameters.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/TextHelpers.h"
#include "platform/files/FileReplace.h"
#include "platform/port/PexaPort.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

constexpr int SilencePerByteMs = 1000;
constexpr int LongestBlockWaitMs = 29000;
constexpr int StreamBytesWorthDecoding = 8;

bool IsSmallLoggerType(int type) { return type >= SmallLoggerBrontal && type <= SmallLoggerCirrel; }

// The line speed a whole-memory command asks for: "F1001" + "1" runs at 38400, + "2" at 57600.
int MemoryCommandSpeed(const QByteArray& command)
{
    if (!command.startsWith("F1001") || command.size() < 6)
        return 0;
    return command[5] == '1' ? 38400 : command[5] == '2' ? 57600 : 0;
}

}  // namespace

bool TKomObj::SelectSmallLogger()
{
    const int kind = Params.Path.KOMTYP;
    Alive = true;
    if (Dialled || kind == pkMultiPoint || kind == pkMultiPointFixed)
        Alive = !Transact("S", "*", 1000, 10).isEmpty();
    else if (Infrared)
        Alive = WakeIrda();
    else
        Alive = SearchSpeed();
    return Alive;
}

bool TKomObj::ReadByteWithin(char& c, int timeoutMs)
{
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch;
    stopwatch.start();
    while (port && NotCancelled()) {
        if (ReadBytes(&c, 1, 1) == 1)
            return true;
        if (clock.Elapsed(stopwatch) >= timeoutMs)
            return false;
        port->Vwait(PortEventCanRead, clock.ToRealMs(20));
    }
    return false;
}

QByteArray TKomObj::ReadBytesWithin(int count, int silenceMs)
{
    QByteArray bytes;
    char c;
    while (bytes.size() < count && ReadByteWithin(c, silenceMs))
        bytes += c;
    return bytes;
}

void TKomObj::WriteWorkspaceDump(const QString& name, const QByteArray& bytes) const
{
    // A diagnostic copy only: a write that fails keeps the last one and the read goes on.
    ReplaceFileContents(Params.WorkspaceDir + name, bytes);
}

// A block that fell silent for longer than a byte may take, or that announced more than the
// buffer holds, is refused, but the rest of its data still comes: what its header announces is let
// pass until the line has been quiet as long as a next block may take, so that none of it (an EOT
// byte least of all) is taken for a start byte.
void TKomObj::PassRefusedBlock(const QByteArray& received, int quietMs)
{
    QByteArray header = received.left(3);
    if (header.size() < 3)
        header += ReadBytesWithin(3 - header.size(), quietMs);
    const int announced = AnnouncedBlockRest(header);
    const int dataReceived = int(qMax<qsizetype>(0, received.size() - 3));
    if (announced > dataReceived)
        ReadBytesWithin(announced - dataReceived, quietMs);
}

bool TKomObj::NothingFollowsEot(int quietMs)
{
    char c = 0;
    while (ReadByteWithin(c, quietMs))
        if (c != BlockEOT)
            return false;
    return true;
}

QString TKomObj::ReadLoggerBlocks(const QString& station, const QString& sensor, int timeoutMs, double& to,
                                  double& from)
{
    const int type = Params.StationType;
    const bool satellite = Dialled && Params.StationLinkType == 7;
    const int nextBlockWait = satellite ? 5000 : 3000;
    int wait = timeoutMs > 0 ? timeoutMs : 25000;
    const int allowedErrors = AllowedBlockErrors(wait);
    const QByteArray command = BlockReadCommand(sensor, from, to);
    from = to = NoReadDate;
    SetStatus(sensor, 1);
    WriteRaw(QByteArray(1, BlockCAN));
    Pause(100, true);

    const TLinkClock& clock = LinkClock();
    QElapsedTimer overall;
    overall.start();
    const qint64 deadline = qint64(CurrentProgramOptions().Kom_GlobalTimeOut) * 1000;
    const auto pacedWrite = [&](const QByteArray& bytes) {
        if (type == SmallLoggerCirrel)
            Pause(20, true);
        WriteRaw(bytes);
    };
    TBlockStream stream;
    QByteArray pending = command;
    bool lastWasAck = false, done = false, falseEnd = false;
    bool refusedSinceTaken = false; // a block was refused after the last one taken
    int errors = 0;
    while (!done && !falseEnd && errors < allowedErrors && NotCancelled() && clock.Elapsed(overall) < deadline) {
        if (!lastWasAck) {
            if (type == SmallLoggerCirrel)
                Pause(20, true);
            ClearInput();
            WriteRaw(pending);
        }
        int startWait = wait;
        if (Dialled)
            startWait = qMin(satellite ? wait + 3500 : wait, LongestBlockWaitMs);
        // Bytes that start nothing are skipped, within the one wait: endless noise is a time-out.
        char start = 0;
        bool started = false;
        QElapsedTimer waiting;
        waiting.start();
        for (qint64 left = startWait; !started && left > 0 && ReadByteWithin(start, int(left));
             left = startWait - clock.Elapsed(waiting))
            started = start == BlockSOH || start == BlockSTX || start == BlockEOT || start == '?';
        if (started && (start == BlockSOH || start == BlockSTX)) {
            QByteArray block = ReadBytesWithin(3, SilencePerByteMs);
            const int rest = BlockRestLength(block);
            if (rest >= 0)
                block += ReadBytesWithin(rest, SilencePerByteMs);
            if (rest < 0 || block.size() < 3 + rest)
                PassRefusedBlock(block, nextBlockWait);
            wait = nextBlockWait;
            if (block.size() >= 3)
                SetStatus(QString::number(std::uint8_t(block[2])), 2);
            refusedSinceTaken = !stream.Accept(start, block);
            if (!refusedSinceTaken) {
                pacedWrite(QByteArray(1, BlockACK));
                lastWasAck = true;
                errors = 0;
            } else {
                pending = QByteArray(1, BlockNAK);
                lastWasAck = false;
                ++errors;
            }
        } else if (started && start == BlockEOT) {
            pacedWrite(QByteArray(1, BlockACK));
            // A logger that ended sends nothing more, while after a noise byte its blocks go on.
            // After its last block, shorter than the ones before, the end is plain; otherwise the
            // line must stay quiet for as long as a next block may take to begin. A false end is
            // a failed read: the days after it were never sent, and a read taken for whole would
            // move the job's read mark past them.
            const bool plainEnd = stream.EndsWithRemainder() && !refusedSinceTaken;
            done = NothingFollowsEot(plainEnd ? 0 : startWait);
            falseEnd = !done;
        } else {
            ++errors;
            if (started) {
                Pause(100);
            } else {
                Pause(500);
                SetStatus(QStringLiteral("???"), 2);
            }
            if (lastWasAck)
                WriteRaw(QByteArray(1, BlockACK));
        }
    }
    if (!done) {
        for (int i = 0; i < 3; ++i)
            WriteRaw(QByteArray(1, BlockCAN));
        Drain(100);
        Alive = false;
        return {};
    }
    WriteWorkspaceDump(QStringLiteral("KOP2SDbg.LOG"), stream.Data());
    if (stream.Data().size() <= StreamBytesWorthDecoding)
        return {};
    TSmallLoggerSource source;
    source.StationType = type;
    source.FirmwareVersion = Params.FirmwareVersion;
    source.Station = station;
    source.Sensor = sensor;
    source.AperiodicSensor = LoadSensorAperiodic(Params.WorkspaceDir, station, sensor, Workspace);
    const TDecodedMemory decoded = DecodeBlockStream(stream.Data(), source);
    if (decoded.Items.isEmpty()) {
        Alive = false;
        return {};
    }
    if (decoded.HoldsDays) {
        from = decoded.DateFrom;
        to = decoded.DateTo;
    }
    Params.ReadStationNumber = station;
    Params.ReadSensorNumber = sensor;
    Params.ReadFrom = from;
    Params.ReadTo = to;
    const QByteArray content = Params.Answers.IdentBlock.toLatin1() + decoded.Items.toLatin1();
    // A read without values succeeded but has nothing to convert.
    if (decoded.HoldsDays && !StoreReadFile(station, sensor, from, to, content))
        return {};
    return QString::fromLatin1(content);
}

void TKomObj::ChangeLineSpeed(int speed)
{
    Params.Path.BAUDRATE = speed;
    if (Params.Path.KOMTYP == pkIrdaBivex)
        WakeBivex(false);
    else if (Params.Path.KOMTYP == pkIrdaBrisko)
        WakeBrisko();
    else
        SetLine(QStringLiteral("SPEED=%1").arg(speed));
}

QByteArray TKomObj::ReceiveMemoryAnswer(int length, int sumStart, int firstByteMs, int overallMs)
{
    const TLinkClock& clock = LinkClock();
    const int silenceMs = Dialled ? 2000 : 250;
    QElapsedTimer stopwatch, lastData;
    stopwatch.start();
    QByteArray answer;
    while (port && NotCancelled() && answer.size() <= length + 20) {
        const QByteArray chunk = ReadText();
        if (!chunk.isEmpty()) {
            answer += chunk;
            lastData.start();
            SetStatus(QString::number(answer.size()), 1);
            // An answer that ends in its CR with a sum that checks is complete: waiting for the
            // line to fall silent after it would only add the silence time to every read.
            if (chunk.endsWith('\r') && answer.size() >= length &&
                !CheckedMemoryAnswer(answer, length, sumStart).isEmpty())
                break;
            continue;
        }
        if (clock.Elapsed(stopwatch) >= overallMs)
            break;
        if (answer.size() > 3 ? clock.Elapsed(lastData) >= silenceMs : clock.Elapsed(stopwatch) >= firstByteMs)
            break;
        port->Vwait(PortEventCanRead, clock.ToRealMs(20));
    }
    return answer;
}

QByteArray TKomObj::ReadMemoryCommand(const QByteArray& command, bool noStartByte, int sumStart, int tries,
                                      int length, QByteArray* received)
{
    const bool satellite = Dialled && Params.StationLinkType == 7;
    const int firstByteMs = satellite ? 6000 : 3000;
    const int lineSpeed = Dialled && Params.StationSpeed >= 1200 ? Params.StationSpeed : Params.Path.BAUDRATE;
    const int fastSpeed = MemoryCommandSpeed(command);
    const int overallMs = MemoryReadTimeout(length, qMax(fastSpeed ? fastSpeed : lineSpeed, 1), firstByteMs);
    const bool capi = Params.Path.KOMTYP == pkIsdnCapi;
    for (int attempt = 0; attempt < tries && NotCancelled(); ++attempt) {
        if (Params.StationType == SmallLoggerCirrel)
            Pause(20, true);
        if (!capi)
            ClearInput();
        WriteRaw(command + '\r');
        if (!capi)
            Drain(100);
        const int pathSpeed = Params.Path.BAUDRATE;
        if (fastSpeed)
            ChangeLineSpeed(fastSpeed);
        if (!noStartByte) {
            // The logger answers "S" at once: what came before it goes, nothing after it.
            Pause(20, true);
            ClearInput();
            WriteRaw("S");
            Drain(10);
        }
        const QByteArray answer = ReceiveMemoryAnswer(length, sumStart, firstByteMs, overallMs);
        if (received)
            *received = answer;
        if (fastSpeed)
            ChangeLineSpeed(pathSpeed);
        const QByteArray data = CheckedMemoryAnswer(answer, length, sumStart);
        if (!data.isEmpty())
            return data;
    }
    Alive = false;
    return {};
}

void TKomObj::ReadLoggerMemory()
{
    const int type = Params.StationType;
    const TMemoryRead read = MemoryReadOf(type, Params.FirmwareVersion, Infrared);
    QByteArray received;
    const QByteArray image =
        ReadMemoryCommand(read.Command, read.NoStartByte, read.SumStart, 1, read.Length, &received);
    // A failed read leaves what came, for finding out why.
    WriteWorkspaceDump(QStringLiteral("KOP2DDbg.LOG"), image.isEmpty() ? received : image);
    if (image.isEmpty())
        return;
    TMemoryAddresses addresses;
    if (!ReadMemoryAddresses(image, type, addresses)) {
        Alive = false;
        return;
    }
    TSmallLoggerSource source = MemorySource(image, type, Params.FirmwareVersion);
    source.AperiodicSensor =
        LoadSensorAperiodic(Params.WorkspaceDir, source.Station, source.Sensor, Workspace);
    const TDecodedMemory decoded = DecodeMemoryImage(image, source);
    if (decoded.Items.isEmpty()) {
        Alive = false;
        return;
    }
    Params.ReadStationNumber = source.Station;
    Params.ReadSensorNumber = source.Sensor;
    if (!decoded.HoldsDays)
        return; // a read without values: nothing to convert
    Params.ReadFrom = decoded.DateFrom;
    Params.ReadTo = decoded.DateTo;
    StoreReadFile(source.Station, source.Sensor, decoded.DateFrom, decoded.DateTo,
                  Params.Answers.IdentBlock.toLatin1() + decoded.Items.toLatin1());
}

void TKomObj::ReadSmallLoggerStation()
{
    const bool manual = JobEntry < 0;
    SelectSmallLogger();
    if (manual || Params.Answers.IdentBlock.isEmpty())
        Transact("F0000", "K23", 0, 3);
    const QByteArray ident = Params.Answers.IdentBlock.toLatin1();
    const int type = Params.StationType;  // as the logger reported it
    if (Params.AllSensors)
        Params.Selection = SensorsFromIdent(ident);
    if (Alive && IsSmallLoggerType(type)) {
        if (manual && (Params.Protocol == 2 || type == SmallLoggerBrontal)) {
            ReadLoggerMemory();
        } else {
            const double identDate = ParseDotDate(QString::fromLatin1(FindItem(ident, "K25").mid(4, 8)));
            const double firstDay = Params.AllData ? NoReadDate : Params.DateFrom;
            const int timeout = BlockTimeout(type, identDate, firstDay);
            const QString station = StationNumberFromIdent(ident);
            const auto readSensor = [&](const QString& sensor) {
                double from = firstDay, to = Params.AllData ? NoReadDate : Params.DateTo;
                return ReadLoggerBlocks(station, sensor, timeout, to, from);
            };
            if (manual) {
                for (qsizetype i = 0; i + 4 <= Params.Selection.size() && Alive && NotCancelled(); i += 4)
                    readSensor(Params.Selection.mid(i, 4));
            } else if (Params.Selection.size() >= 4) {
                const QString result = readSensor(Params.Selection.left(4));
                // Data that could not be kept is no period read: the job's protocol gives the failure.
                if (owner && ErrorCode != keRawFile)
                    owner->LogStoredData(JobEntry, 0, result, Params.DateTo, Params.DateFrom, Params.ReadTo,
                                         Params.ReadFrom);
            }
        }
    } else {
        Alive = false;
    }
    if (manual) {
        const bool aliveBefore = Alive;
        Alive = true;
        Transact("A", "*", 0, 1);
        Alive = aliveBefore;
    }
    EndRead(manual);
}

QByteArray TKomObj::ReadParameterBlock()
{
    SelectSmallLogger();
    Transact("F0000", "K23", 0, 3);
    QByteArray block;
    if (Alive && IsSmallLoggerType(Params.StationType)) {
        const TParameterRead read = ParameterReadOf(Params.StationType, Params.FirmwareVersion);
        block = ReadMemoryCommand("F1000", true, read.SumStart, 3, read.Length);
    } else {
        Alive = false;
    }
    if (Alive)
        Transact("A", "*", 0, 2);
    if (NotCancelled() && !Alive)
        ShowSelfClosingMessage({}, LangText(5346), 5);
    return block;
}

bool TKomObj::WriteParameterBlock(const QByteArray& telegram)
{
    const bool satellite = Params.StationLinkType == 7;
    const int answerMs = !Dialled ? 1000 : satellite ? 6000 : 4000;
    const TLinkClock& clock = LinkClock();
    bool written = false;
    if (SelectSmallLogger()) {
        for (int attempt = 0; attempt < 3 && !written && NotCancelled(); ++attempt) {
            // Stale input goes before the telegram, so a quick answer is never discarded.
            ClearInput();
            WriteRaw(telegram);
            Drain(500);
            QByteArray answer;
            QElapsedTimer stopwatch;
            stopwatch.start();
            while (!written && clock.Elapsed(stopwatch) < answerMs && NotCancelled()) {
                answer += ReadText();
                written = answer.contains("*\r");
                if (!written && port)
                    port->Vwait(PortEventCanRead, clock.ToRealMs(20));
            }
        }
        Alive = written;
    }
    if (Alive)
        Transact("A", "*", 0, 2);
    if (NotCancelled() && !Alive)
        ShowSelfClosingMessage({}, LangText(5347), 5);
    return written;
}
