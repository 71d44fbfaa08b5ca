/*
 * Accepts alarm calls from stations on one line and turns them into protocol lines and alarm list
 * entries. After Init has read the configuration, CheckCall readies the link if necessary and
 * looks for a call, ExecuteCall fetches and processes the alarm records, and Finish ends the call
 * and returns the polling configurations that the alarms triggered. The trigger bits carry that
 * result from ExecuteCall to Finish. The run texts are read and written under textLock, and
 * listeners receive copies.
 */
#include "comm/alarms/AlarmRunObj.h"

#include "comm/alarms/AlarmTexts.h"
#include "comm/alarms/AlarmTriggerGroups.h"
#include "comm/link/LoggerItems.h"
#include "comm/paths/CommPaths.h"
#include "comm/protocolfiles/ProtocolFiles.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationParams.h"
#include "platform/port/PexaPort.h"

#include <QThread>

namespace {

constexpr int AlarmListStationCall = 100;

// Relies on the modem kinds being numbered without a gap from pkHayesModem to pkV23Modem; a kind
// inserted between them counts as a modem.
bool IsModemKind(int kind)
{
    return kind >= pkHayesModem && kind <= pkV23Modem;
}

// The first match wins. Outer blanks are ignored but leading zeros count, so " 0001" matches
// "0001" while "1" does not. The pointer refers into config.Entries and is valid only while that
// list stays unchanged.
const TAlmEntry* FindEntry(const TAlmObj& config, const QString& station, const QString& sensor)
{
    for (const TAlmEntry& e : config.Entries)
        if (e.StationNumber.trimmed() == station.trimmed() && e.SensorNumber.trimmed() == sensor.trimmed())
            return &e;
    return nullptr;
}

}  // namespace

TKAlmRunObj::TKAlmRunObj(int number)
    : number(number), kom(std::make_unique<TKomObj>(1, this)), pathReader(ReadCommPath)
{
}

TKAlmRunObj::~TKAlmRunObj()
{
    CloseAlarmLink(true);
}

void TKAlmRunObj::Init()
{
    ReadAlarmConfig(config, number);
}

bool TKAlmRunObj::CheckCall()
{
    // A link that is already up is used as it is. After a failed attempt the next check tries
    // again.
    if (!kom->LinkUp && (!PrepareAlarmLink() || !kom->LinkUp))
        SetRunText(&TKomRuntimeText::StatusText, LangText(5600));
    bool call = false;
    if (kom->LinkUp) {
        call = CheckIncomingCall();
        SetRunText(&TKomRuntimeText::StatusText, LangText(call ? 5601 : 5602));
    }
    ShowStatus();
    return call;
}

bool TKAlmRunObj::PrepareAlarmLink()
{
    // The path is read only when the port has to be opened. A port that Finish(false) left open
    // keeps its current parameters, including a frame changed by ExecuteCall.
    if (!kom->PortOpen) {
        kom->Params.Path = pathReader(config.Params.PathNumber);
        if (!kom->OpenPort(AlmOwnerCode(number)))
            return false;
    }
    // Frame, speed, flow control and DTR/RTS as on a direct line; a modem is readied below.
    const int kind = kom->Params.Path.KOMTYP;
    kom->Params.Path.KOMTYP = pkDirect;
    kom->Connect();
    // The real type must be back before CheckIncomingCall runs, because that method chooses the
    // sign of a call by it.
    kom->Params.Path.KOMTYP = kind;
    if (IsModemKind(kind))
        kom->LinkUp = PrepareModem();
    // Closing the port here makes the next attempt read the path and open the port afresh.
    if (!kom->LinkUp)
        kom->ClosePort();
    return kom->LinkUp;
}

// Succeeds only if the modem confirms the test, the initialisation and the accept command. With an
// empty accept command it hangs up and returns false, and PrepareAlarmLink then closes the port.
bool TKAlmRunObj::PrepareModem()
{
    const TKomPortParameter& path = kom->Params.Path;
    if (!kom->ModemCommand(path.MDMTEST, path.MDMCMDOK, 3000, 3, path.MDMCMDERROR) ||
        !kom->ModemCommand(path.MDMINIT, path.MDMCMDOK, 5000, 1, path.MDMCMDERROR))
        return false;
    if (!path.MDMACCEPT.isEmpty() && kom->ModemCommand(path.MDMACCEPT, path.MDMCMDOK, 3000, 1, path.MDMCMDERROR)) {
        // Tells CloseAlarmLink that auto-answer has to be switched off before the port is closed.
        autoAnswerOn = true;
        return true;
    }
    kom->ModemHangUp(4);
    return false;
}

// Modem, ISDN and TAPI lines announce a call with CONNECT, other lines with a carriage return. The
// text may arrive in pieces: "CON" in the first round and "NECT" 100 ms later match in the second.
// Without any text it returns at once, so an idle line costs no waiting.
bool TKAlmRunObj::CheckIncomingCall()
{
    const int kind = kom->Params.Path.KOMTYP;
    const bool connectMessage = IsModemKind(kind) || kind == pkIsdnCapi || kind == pkTapi;
    QByteArray text = kom->ReadText();
    for (int round = 0; round < 3 && !text.isEmpty(); ++round) {
        if (connectMessage ? text.toUpper().contains("CONNECT") : text.contains('\r')) {
            kom->Dialled = true;  // so that the hang-up ends the call
            return true;
        }
        QThread::msleep(100);
        text += kom->ReadText();
    }
    return false;
}

// With closePort false only the call ends; the port stays open and the modem keeps answering.
void TKAlmRunObj::CloseAlarmLink(bool closePort)
{
    if (kom->LinkUp)
        kom->HangUp();
    if (!closePort || !kom->PortOpen)
        return;
    if (autoAnswerOn && kom->Port()) {
        // The modem answers calls only while the alarm acceptance has its line.
        const TKomPortParameter& path = kom->Params.Path;
        kom->Port()->Vsetpar(QStringLiteral("DTR=ON,RTS=ON"));
        kom->ModemCommand(ModemAutoAnswerOff, path.MDMCMDOK, 3000, 1, path.MDMCMDERROR);
    }
    autoAnswerOn = false;
    kom->ClosePort();
}

void TKAlmRunObj::ExecuteCall()
{
    try {
        // Cleared for each call so that Finish reports only the groups triggered by this one.
        config.TriggerBits = 0;
        kom->JobEntry = -1;
        kom->Params.StationSpeed = 1200;
        stopRequest = false;
        kom->Alive = true;
        QByteArray answer = kom->Transact("F0047", "K23", 0, 3);
        if (answer.isEmpty() && kom->Port()) {
            // No answer may mean that the station uses the other frame, so the request is repeated
            // once with it: 7 data bits become 8N1, anything else becomes 7N2. Path is changed
            // along with the port so that both agree.
            const bool sevenBits = kom->Params.Path.DATENBITS == 7;
            kom->Params.Path.DATENBITS = sevenBits ? 8 : 7;
            kom->Params.Path.STOPBITS = sevenBits ? 1 : 2;
            kom->Port()->Vsetpar(QStringLiteral("FRAME=") + (sevenBits ? "8N1" : "7N2"));
            kom->Alive = true;
            answer = kom->Transact("F0047", "K23", 0, 3);
        }
        if (answer.contains("K06"))
            ProcessAlarmRecords(answer);
    } catch (const std::exception& e) {
        // An exception ends only this call. Records handled before it keep their protocol lines,
        // list entries and trigger bits.
        LogProgramLine(QStringLiteral("Alarm processing %1: the call ended: %2").arg(number).arg(e.what()));
        SetRunText(&TKomRuntimeText::StatusText, QString::fromLocal8Bit(e.what()));
    }
    ShowStatus();
}

void TKAlmRunObj::ProcessAlarmRecords(const QByteArray& answer)
{
    // The station is taken once from the whole answer and applies to every record in it.
    const QString station = StationNumberFromIdent(answer);
    lastAlarm = NowDateTime();
    {
        std::lock_guard lock(textLock);
        config.RunTexts.NextCallTime = lastAlarm;
    }
    for (const TAlarmRecord& record : SplitAlarmRecords(answer)) {
        TMsParameter ms;
        TSsParameter ss;
        // The defaults stay in use when the alarm is not configured or the parameter files cannot
        // be read.
        InitStationParams(station, ms);
        InitSensorParams(record.SensorNumber, ss);
        const TAlmEntry* entry = FindEntry(config, station, record.SensorNumber);
        int workspace = 0, address = 0, printer = 0;
        if (entry) {
            bool ok = false;
            // Text that is not a number, or a number below 1, selects workspace 1. Workspace 0
            // therefore remains only for alarms without an entry.
            workspace = entry->Workspace.trimmed().toInt(&ok);
            if (!ok || workspace < 1)
                workspace = 1;
            const QString folder = WithTrailingSlash(WorkspaceFolder(workspace));
            if (ReadStationParams(nullptr, folder, station, workspace, ms))
                ReadSensorParams(nullptr, BuildStationDir(folder, station), record.SensorNumber, workspace, ss);
            address = entry->MessageAddress >= 1 ? entry->MessageAddress : 0;
            // Groups add up over the records of a call: bits 1 and 4 give 5.
            config.TriggerBits |= entry->TriggerGroups;
            printer = entry->ProtocolPrinter ? entry->PrinterNumber : 0;
        } else {
            LogProgramLine(QStringLiteral("Alarm processing %1: alarm of station %2 sensor %3, which is not configured")
                               .arg(number)
                               .arg(station, record.SensorNumber));
        }
        SetRunText(&TKomRuntimeText::StationText, station + QStringLiteral(" / ") + ms.Name);
        SetRunText(&TKomRuntimeText::SensorText, record.SensorNumber + QStringLiteral(" / ") + ss.Name);

        TAlarmSubject subject{station, ms.Name, record.SensorNumber, ss.Name, ss.Unit.trimmed(), {}, -1};
        FindAlarmValue(record.Items, subject.Value);
        subject.AlarmTime = AlarmTimeFromItems(record.Items);
        const TDateTime now = NowDateTime();
        QString alarmText;
        // Limit alarms write one protocol line per K52 item. Bit alarms collect the lines of all
        // items and append them together. In both cases the last item supplies the text for the
        // status and the alarm list.
        if (record.AlarmCode != QLatin1String(AlarmBitCode)) {
            for (const QByteArray& k52 : AlarmItems(record.Items, "K52")) {
                alarmText = LimitAlarmText(k52, subject);
                AppendProtocolFile(config.Params.ProtocolFile, printer, LimitAlarmLine(subject, alarmText, now));
            }
        } else {
            QString lines;
            for (const QByteArray& k52 : AlarmItems(record.Items, "K52")) {
                const TBitAlarm bits = BitAlarmText(k52, subject, ss, now);
                lines += bits.Lines;
                alarmText = bits.Text;
            }
            if (!lines.isEmpty())
                AppendProtocolFile(config.Params.ProtocolFile, printer, lines);
        }
        SetRunText(&TKomRuntimeText::ValueKindText, alarmText);
        ShowStatus();
        // An alarm without an entry is still listed, marked by a note in brackets.
        const QString listed = entry ? alarmText : alarmText + QStringLiteral(" (") + LangText(8750) + QLatin1Char(')');
        if (IAlarmListService* list = TService<IAlarmListService>::Get()) {
            // AlarmListLock guards the shared list; textLock is not held at this point.
            std::lock_guard lock(AlarmListLock);
            list->AddAlarmListEntry(AlarmListStationCall, 0, now, workspace, station, record.SensorNumber, listed,
                                    printer, address, 1);
        }
    }
}

QStringList TKAlmRunObj::Finish(bool stopRequested)
{
    // The port is closed only on a stop request; otherwise it stays open for the next call.
    CloseAlarmLink(stopRequested);
    SetRunText(&TKomRuntimeText::StatusText, LangText(5603));
    ShowStatus();
    return TriggeredPollingConfigs(config.TriggerBits);
}

TKomRuntimeText TKAlmRunObj::RunTexts() const
{
    std::lock_guard lock(textLock);
    return config.RunTexts;
}

void TKAlmRunObj::ShowStatus()
{
    // RunTexts releases textLock before the listener runs, so the listener can query this object
    // again.
    if (statusListener)
        statusListener(RunTexts());
}

QString TKAlmRunObj::StatusText() const
{
    std::lock_guard lock(textLock);
    return config.RunTexts.StatusBarText;
}

void TKAlmRunObj::SetStatusText(const QString& text)
{
    SetRunText(&TKomRuntimeText::StatusBarText, text);
    ShowStatus();
}

void TKAlmRunObj::PortMessage(const QString& text)
{
    // Only stores the text; listeners see it at the next ShowStatus.
    SetRunText(&TKomRuntimeText::StatusText, text);
}

// The member pointer selects the text to change, which keeps the locking for these writes in one
// place.
void TKAlmRunObj::SetRunText(QString TKomRuntimeText::*field, const QString& text)
{
    std::lock_guard lock(textLock);
    config.RunTexts.*field = text;
}
