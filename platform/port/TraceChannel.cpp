/*
 * Passes reads, writes and parameters to the channel below and logs them as dated lines in a file.
 * Data is logged after the lower channel has handled it, so the trace shows the bytes really
 * moved. Written bytes go through a mask that remembers the start of the line between calls. The
 * trace folder is shared by the whole program and guarded by a mutex.
 */
#include "platform/port/TraceChannel.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>

namespace {
QMutex folderMutex;
QString traceFolder;

// "S" + four address characters + "K": the four characters that follow are the key.
constexpr int KeyStart = 6;
constexpr int KeyEnd = 10;

// In S1234Kabcd the K has index 5 and the key 6 to 9. The range test comes first, so line is long
// enough when at() reads the K.
bool IsKeyPosition(const QByteArray& line, qsizetype position)
{
    return position >= KeyStart && position < KeyEnd && line.startsWith('S') && line.at(KeyStart - 1) == 'K';
}
}  // namespace

QByteArray TSelectKeyMask::Masked(const char* buffer, int count)
{
    QByteArray out(buffer, qMax(count, 0));
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            line.clear();
            continue;
        }
        const qsizetype position = line.size();
        // Once ten characters are held, position stays at 10, past the key, and the rest of the
        // line is left as it is.
        if (position < KeyEnd)
            line += c;
        if (IsKeyPosition(line, position))
            c = '*';
    }
    return out;
}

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
    // Traces show what went over the line: they are kept from other users, also a trace file
    // that an earlier run left readable.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The permissions given to open serve a newly created file, setPermissions one that exists.
    // After a failure the file is closed and Line drops its texts.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly) && file.setPermissions(ownerOnly))
        Line(QStringLiteral("OPEN ") + maskedOpenText);
    else
        file.close();
}

int TTraceChannel::Read(char* buffer, int count)
{
    const int n = lower->Read(buffer, count);
    if (n > 0 && hideBytes)
        Line(QStringLiteral("R (%1 bytes not traced)").arg(n));
    else if (n > 0)
        Bytes('R', QByteArray(buffer, n));
    return n;
}

// Only the n bytes taken by the lower channel are masked; counting unsent ones would shift the key
// position when the caller repeats them.
int TTraceChannel::Write(const char* buffer, int count)
{
    const int n = lower->Write(buffer, count);
    if (n > 0 && hideBytes)
        Line(QStringLiteral("W (%1 bytes not traced)").arg(n));
    else if (n > 0)
        Bytes('W', keyMask.Masked(buffer, n));
    return n;
}

int TTraceChannel::SetParameter(const QString& key, const QString& value)
{
    if (key == QLatin1String("TRACEHIDE")) {
        // Any value but ON ends the hiding. The parameter stops at this layer.
        hideBytes = value.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
        return PortOk;
    }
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

void TTraceChannel::Bytes(char direction, const QByteArray& bytes)
{
    QString printable;
    for (const char byte : bytes) {
        const uchar c = uchar(byte);
        printable += c >= 32 && c < 127 ? QChar(c) : QChar('.');
    }
    // A single arg call fills all markers at once, so "%1" among the traced bytes is not replaced.
    // Reading 41 0D gives R 41 0D |A.|.
    Line(QStringLiteral("%1 %2 |%3|").arg(QChar(direction), QString::fromLatin1(bytes.toHex(' ').toUpper()), printable));
}
