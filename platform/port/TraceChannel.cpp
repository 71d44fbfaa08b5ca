#include "platform/port/TraceChannel.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>

namespace {
QMutex folderMutex;
QString traceFolder;
}  // namespace

void SetPortTraceFolder(const QString& folder)
{
    QMutexLocker lock(&folderMutex);
    traceFolder = folder;
}

QString PortTraceFolder()
{
    QMutexLocker lock(&folderMutex);
    return traceFolder.isEmpty() ? QDir::tempPath() : traceFolder;
}

TTraceChannel::TTraceChannel(TPortChannel* lower, const QString& path, const QString& maskedOpenText)
    : TLayerChannel(lower), file(path)
{
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        Line(QStringLiteral("OPEN ") + maskedOpenText);
}

int TTraceChannel::Read(char* buffer, int count)
{
    const int n = lower->Read(buffer, count);
    Bytes('R', buffer, n);
    return n;
}

int TTraceChannel::Write(const char* buffer, int count)
{
    const int n = lower->Write(buffer, count);
    Bytes('W', buffer, n);
    return n;
}

int TTraceChannel::SetParameter(const QString& key, const QString& value)
{
    Line(QStringLiteral("SET %1=%2").arg(key, value));
    return lower->SetParameter(key, value);
}

void TTraceChannel::Line(const QString& text)
{
    if (!file.isOpen())
        return;
    file.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text + '\n')
                   .toUtf8());
    file.flush();
}

void TTraceChannel::Bytes(char direction, const char* buffer, int count)
{
    if (count <= 0)
        return;
    QString printable;
    for (int i = 0; i < count; ++i) {
        const uchar c = uchar(buffer[i]);
        printable += c >= 32 && c < 127 ? QChar(c) : QChar('.');
    }
    Line(QStringLiteral("%1 %2 |%3|").arg(QChar(direction), QString::fromLatin1(QByteArray(buffer, count).toHex(' ').toUpper()), printable));
}
