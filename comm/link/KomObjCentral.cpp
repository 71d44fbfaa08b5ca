// One past day of a remote station fetched through a central station on a serial line (protocol
// family 4): the day is asked for, the central station calls the remote station, and its packed
// answer becomes one raw file per sensor group. The central station's texts are its own.

#include "comm/link/KomObj.h"

#include "comm/link/LinkClock.h"
#include "comm/smalllogger/CentralDay.h"
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "platform/port/PexaPort.h"

#include <QElapsedTimer>
#include <cmath>

namespace {

constexpr int LongestDaysBack = 30;
constexpr int CallWaitMs = 600000;
constexpr int CallPollMs = 500;
constexpr int AnswerPollMs = 200;
constexpr int AnswerSilenceMs = 10000;
// A day of one station is far smaller; a peer that never ends its answer is cut off here.
constexpr qsizetype LongestAnswer = 4 * 1024 * 1024;
constexpr char STX = 0x02;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;

}  // namespace

// The status byte after STX; -1 when none came before the time-out or a cancel.
int TKomObj::WaitForCentralCall()
{
    const TLinkClock& clock = LinkClock();
    QElapsedTimer stopwatch;
    stopwatch.start();
    QByteArray got;
    while (NotCancelled()) {
        got += ReadText();
        const qsizetype at = got.indexOf(STX);
        if (at >= 0 && got.size() > at + 1)
            return std::uint8_t(got[at + 1]);
        if (at < 0)
            got.clear();
        const qint64 elapsed = clock.Elapsed(stopwatch);
        if (elapsed >= CallWaitMs)
            break;
        SetStatus(QString::number((CallWaitMs - elapsed) / 1000), 2);
        Pause(CallPollMs);
    }
    return -1;
}

// The answer up to its CR (without it); empty when no CR came.
QByteArray TKomObj::ReceiveCentralAnswer()
{
    const TLinkClock& clock = LinkClock();
    QElapsedTimer silence;
    silence.start();
    QByteArray text;
    while (NotCancelled() && clock.Elapsed(silence) < AnswerSilenceMs && text.size() < LongestAnswer) {
        const QByteArray chunk = ReadText();
        if (!chunk.isEmpty()) {
            text += chunk;
            silence.start();
            const qsizetype cr = text.indexOf('\r');
            if (cr >= 0)
                return text.left(cr);
            SetStatus(QStringLiteral("Empfange Daten für SPW TAG (%1)").arg(text.size()), 1);
            continue;
        }
        Pause(AnswerPollMs);
    }
    return {};
}

void TKomObj::ReadCentralDay()
{
    const int portNumber = Params.Path.COMNR;
    const bool manual = JobEntry < 0;
    const double today = std::floor(NowDateTime());
    const int daysBack = int(std::lround(today - Params.DateTo));
    const QString days = QStringLiteral("%1").arg(daysBack, 2, 10, QLatin1Char('0'));
    const auto fail = [&](int code, const QString& text) {
        Fail(code, text);
        Alive = false;
    };
    if (daysBack < 0 || daysBack > LongestDaysBack) {
        fail(keDial + portNumber, QStringLiteral("Das Abrufdatum ist <0 oder >30 Tage (SPW TAG %1)!").arg(days));
        return;
    }
    SetStatus(QStringLiteral("SPW TAG ") + days, 1);
    const QByteArray command = "8" + days.toLatin1();
    if (!CentralCommand(command + '\r', QByteArray(1, ACK), 5000, 3)) {
        fail(keDial + portNumber,
             QStringLiteral("Die Zentrale nimmt das Rücksignal %1 nicht an !").arg(QString::fromLatin1(command)));
        return;
    }
    SetStatus(QStringLiteral("Warte auf Daten für SPW TAG von Aussenstation..."), 1);
    ClearInput();
    const int status = WaitForCentralCall();
    if (status != 0) {
        WriteModemStringSlow(QString(QChar(NAK)));
        fail(keNoAnswer, status < 0 ? QStringLiteral("Übertragung abgebrochen! (Timeout oder Abbruch durch Benutzer)")
                                    : QStringLiteral("Übertragung war fehlerhaft! Fehlerstatus der Zentrale: %1")
                                          .arg(status));
        return;
    }
    ClearInput();
    WriteRaw(QByteArray(1, ACK));
    const QByteArray answer = ReceiveCentralAnswer();
    if (answer.isEmpty()) {
        fail(keNoAnswer, QStringLiteral("Unvollständige Übertragung aus der Kostrel Zentrale!"));
        return;
    }
    const TCentralDay day = ConvertCentralDay(QString::fromLatin1(answer), today);
    for (const TCentralGroup& group : day.Groups) {
        Params.ReadStationNumber = day.Station;
        Params.ReadSensorNumber = group.Sensor;
        Params.ReadFrom = Params.ReadTo = group.Day;
        if (!StoreReadFile(day.Station, group.Sensor, group.Day, group.Day, group.Items.toLatin1())) {
            Alive = false;
            return;
        }
    }
    const QString success = QStringLiteral("Die Dateneinlesung war erfolgreich!");
    SetStatus(success, 1);
    if (manual)
        ShowMessage(success);
    Alive = false;
}
