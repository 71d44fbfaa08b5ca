#include "KvrFunctions.h"

#include <cmath>

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    QString cut = nul > 0 ? text.left(nul) : text;
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return cut;
}

TDateTime StampToDateTime(const QByteArray& stamp)
{
    if (stamp.size() < KvrStampBytes)
        return 0;
    const int day = int(KvrNumber(stamp, 0, 2));
    const int minutes = quint8(stamp[2]) * 60 + quint8(stamp[3]);
    return day + minutes / 1440.0;
}

QByteArray DateTimeToStamp(TDateTime time)
{
    const double days = std::floor(time);
    const qint64 seconds = qRound64((time - days) * 86400);
    const int day = int(days);
    QByteArray stamp(KvrStampBytes, '\0');
    stamp[0] = char((day >> 8) & 0xFF);
    stamp[1] = char(day & 0xFF);
    stamp[2] = char(seconds / 3600);
    stamp[3] = char((seconds % 3600) / 60);
    return stamp;
}

quint32 KvrNumber(const QByteArray& bytes, int offset, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}
