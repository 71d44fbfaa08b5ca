/*
 * Reads and writes the sonde's settings by group and item for the window's pages, and keeps the
 * sonde clock up to date. Plain reads use the records in memory, while writes and clock reads are
 * queued on the session as a step and an answer. FindSetting counts from 1 and gives 0 for none,
 * hence the n - 1 at each record access.
 */
#include "sonde/window/SondeWindowState.h"

#include "sonde/protocol/SondeEncodings.h"

QByteArray TSondeWindowState::Setting(const QString& group, const QString& item)
{
    // Sonde() dereferences Session, so the getters need an open session.
    const int n = Sonde().FindSetting(group, item);
    return n > 0 ? SettingValue(Sonde().Settings[n - 1]) : QByteArray();
}

QString TSondeWindowState::SettingText(const QString& group, const QString& item)
{
    const int n = Sonde().FindSetting(group, item);
    return n > 0 ? FormatSondeValue(SettingFormat(Sonde().Settings[n - 1]), SettingValue(Sonde().Settings[n - 1])).trimmed() : QString();
}

QByteArray TSondeWindowState::SettingNumber(const QString& group, const QString& item, int number)
{
    const int n = Sonde().FindSetting(group, item);
    return n > 0 ? EncodeSondeValue(QString::number(number), SettingFormat(Sonde().Settings[n - 1])) : QByteArray();
}

bool TSondeWindowState::WriteSetting(const QString& group, const QString& item, const QByteArray& value,
                                     std::function<void(bool)> done, std::function<void(TQuorvaneSonde&)> whenWritten)
{
    // Session is tested first because Sonde() would dereference a null pointer.
    if (!Session || Sonde().FindSetting(group, item) == 0)
        return false;
    // Both callbacks outlive this call, so they share the result on the heap rather than through a
    // local variable.
    auto written = std::make_shared<bool>(false);
    Session->Run(
        [group, item, value, written, whenWritten](TQuorvaneSonde& sonde) {
            // The number is looked up again when the step runs, so it fits the records of that
            // moment.
            const int n = sonde.FindSetting(group, item);
            SetSettingValue(sonde.Settings[n - 1], value);
            *written = sonde.WriteSetting(n);
            if (*written && whenWritten)
                whenWritten(sonde);
        },
        [done, written] {
            if (done)
                done(*written);
        });
    return true;
}

TDateTime TSondeWindowState::SondeTime(bool downloadRunning)
{
    const TDateTime now = NowDateTime();
    if (!Clock.Fresh(now) && !downloadRunning && Idle())
        ReadSondeClock();
    // The read above only queues a step, so this normally still uses the offset from before it.
    return Clock.SondeTime(now);
}

void TSondeWindowState::ReadSondeClock(std::function<void()> done)
{
    // Without a session no step is queued and done is not called.
    if (!Session)
        return;
    auto value = std::make_shared<QByteArray>();
    Session->Run(
        [value](TQuorvaneSonde& sonde) {
            const int n = sonde.FindSetting(QStringLiteral("Date-Time"));
            if (n > 0 && sonde.ReadSetting(n))
                *value = SettingValue(sonde.Settings[n - 1]);
        },
        [this, value, done] {
            // An empty value means the setting is missing or could not be read. The clock then
            // keeps its old offset, but done still runs.
            if (!value->isEmpty())
                Clock.Take(SondeClockTime(*value), NowDateTime());
            if (done)
                done();
        });
}
