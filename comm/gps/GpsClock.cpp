/*
 * Corrects the computer's clock from a GPS receiver on a serial port. SyncClockFromGps gathers
 * text until ParseZdaSentence accepts a sentence, gives the port back, and sets the clock only if
 * GpsClockNeedsSetting finds it too far off. The clock is read and set through the two functions
 * of TSystemClock, both in UTC.
 */
#include "comm/gps/GpsClock.h"

#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/paths/CommPaths.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "platform/port/PexaPort.h"

#include <QDateTime>
#include <QThread>
#include <atomic>
#include <cmath>
#include <ctime>

namespace {

constexpr int SentenceLength = 25;  // "GPZDA,hhmmss,dd,mm,yyyy," and one more

TDateTime UtcNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

bool SetUtcClock(TDateTime utc)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(utc, y, mo, d, h, mi, s, ms);
    const QDateTime target(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    timespec ts{};
    ts.tv_sec = time_t(target.toSecsSinceEpoch());
    // The seconds since the epoch carry no fraction, so the milliseconds are added here: 250 ms
    // become 250000000 ns.
    ts.tv_nsec = long(ms) * 1000000L;
    // Needs the right to set the time (root or CAP_SYS_TIME); without it the call fails.
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

}  // namespace

bool NmeaChecksumValid(const QByteArray& sentence)
{
    const qsizetype start = sentence.indexOf('$');
    const qsizetype star = sentence.indexOf('*', start + 1);
    // Both hex digits must have arrived: a star at index 20 needs at least 23 bytes.
    if (start < 0 || star < 0 || star + 3 > sentence.size())
        return false;
    quint8 sum = 0;
    for (qsizetype i = start + 1; i < star; ++i)
        sum ^= quint8(sentence[i]);
    bool ok = false;
    const int given = sentence.mid(star + 1, 2).toInt(&ok, 16);
    return ok && given == sum;
}

bool ParseZdaSentence(const QByteArray& text, TGpsTime& time)
{
    const qsizetype p = text.indexOf("GPZDA");
    if (p < 1 || text.at(p - 1) != '$')
        return false;
    const qsizetype star = text.indexOf('*', p);
    if (star < 0 || star + 3 > text.size() || text.size() <= p + SentenceLength - 2)
        return false;
    if (!NmeaChecksumValid(text.mid(p - 1, star + 3 - (p - 1))))
        return false;
    const QString s = QString::fromLatin1(text.mid(p, SentenceLength));
    // In "GPZDA,093015,04,07,2024," the time starts at position 6 and the date at 13, giving
    // "093015" and "04,07,2024".
    const TDateTime date = ParseDotDate(s.mid(13, 10));
    QString clock = s.mid(6, 6);
    // The later blank goes in first, so position 2 is still right for the other: "093015", "0930
    // 15", "09 30 15".
    clock.insert(4, QLatin1Char(' '));
    clock.insert(2, QLatin1Char(' '));
    if (date <= 0 || !IsValidTimeText(clock))
        return false;
    time.Date = date;
    time.Seconds = TimeTextToSeconds(clock);
    return time.Seconds >= 0;
}

bool GpsClockNeedsSetting(TDateTime systemUtc, const TGpsTime& gps)
{
    // Days must match: a clock at 23:59:59 is left alone when the receiver is already one second
    // into the next day.
    if (gps.Date <= 0 || gps.Seconds < 0 || std::floor(systemUtc) != gps.Date)
        return false;
    const long seconds = std::lround((systemUtc - std::floor(systemUtc)) * 86400.0);
    // With the GPS at second 1000, a clock from 997 to 1003 stays as it is; 996 or 1004 leads to
    // setting.
    return seconds < gps.Seconds - 3 || seconds > gps.Seconds + 3;
}

TSystemClock HostSystemClock()
{
    return {UtcNow, SetUtcClock};
}

bool SyncClockFromGps(int port, const TSystemClock& clock)
{
    TKomObj kom(1, nullptr);
    kom.JobEntry = -1;
    // The delivered direct path supplies the fields that are not overwritten below.
    kom.Params.Path = DeliveredCommPaths().value(pkDirect);
    kom.Params.Path.COMNR = port;
    kom.Params.Path.BAUDRATE = 4800;
    kom.Params.Path.DATENBITS = 8;
    kom.Params.Path.PARITY = QLatin1Char('N');
    kom.Params.Path.STOPBITS = 1;
    TGpsTime gps;
    bool found = false;
    if (kom.OpenPort(ComPortGpsJob) && kom.Connect()) {
        // Sentences the receiver sent while nobody listened wait on some lines (virtual ports,
        // device servers); one of them would set the clock to a time long past.
        if (TPexaPort* port = kom.Port())
            port->ClearInput();
        QByteArray text;
        // 30 rounds with pauses of 100 ms make about 3 s, plus the time spent reading. The text
        // accumulates, so a sentence split over several reads becomes complete.
        for (int round = 0; round < 30 && !found; ++round) {
            text += kom.ReadText();
            found = ParseZdaSentence(text, gps);
            if (!found)
                QThread::msleep(100);
        }
    }
    // Also reached when opening or connecting failed, so each step is undone only if it took
    // effect, the link before the port.
    if (kom.LinkUp)
        kom.HangUp();
    if (kom.PortOpen)
        kom.ClosePort();
    if (!found)
        return false;
    const TDateTime now = clock.NowUtc();
    if (!GpsClockNeedsSetting(now, gps))
        return false;
    // A TDateTime counts days: second 43200 adds 0.5 to the date.
    if (clock.SetUtc(gps.Date + gps.Seconds / 86400.0))
        return true;
    static std::atomic<bool> reported{false};
    // The exchange lets one caller through per program run, even with several threads. The logged
    // difference is clock minus GPS, positive when the clock is ahead.
    if (!reported.exchange(true))
        LogProgramLine(QStringLiteral("GPS time: the clock is %1 s off but may not be set by this program")
                           .arg(std::lround((now - gps.Date) * 86400.0) - gps.Seconds));
    return false;
}
