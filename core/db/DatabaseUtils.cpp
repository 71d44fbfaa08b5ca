/*
 * Converts times, tagged texts and key=value lines to and from plain text, and reads and writes
 * the text files that hold them. Reading decodes the bytes and splits them into lines; a change is
 * made on that list, which is then joined and written back as a whole file. The user presence log
 * follows this path from end to end. Little is kept between calls: the alarm colours, the two
 * texts for the presence log and the current port probe. The two directions of the scrambler share
 * one shift rule and must stay in step.
 */
#include "core/db/DatabaseUtils.h"

#include "core/base/DateHelpers.h"
#include "core/db/DatabaseSessions.h"

#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/ProcessUser.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "platform/files/FileReplace.h"
#include "platform/port/Vport.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::array<int, 7> AlarmLevelColors = DefaultAlarmLevelColors;
QString UserLogNetDir;
QString UserLogVersion;

// ---- Folders and numbers

QString GetStationDir(int workspace, const QString& station)
{
    QString folder = WorkspaceFolder(workspace);
    return WithTrailingSlash(folder) + StationFolderName(station) + '/';
}

QString NormalizeDecimalSeparator(const QString& text)
{
    return LocalizeDecimalSeparator(text);
}

QString NormalizeDecimalSeparator(const QString& text, QChar decimalSeparator)
{
    return LocalizeDecimalSeparator(text, decimalSeparator);
}

QString ReplaceAll(const QString& text, const QString& search, const QString& replacement)
{
    QString result = text;
    ReplaceAllText(result, search, replacement);
    return result;
}

// Converts between the 1-based positions of the callers and the 0-based ones of indexOf: "b" in
// "abcb" from 3 is searched from index 2, found at index 3 and returned as 4. A start below 1
// counts as 1, and an empty substring gives 0, like no match.
int PosFrom(const QString& substring, const QString& text, int start)
{
    if (substring.isEmpty())
        return 0;
    const int p = text.indexOf(substring, qMax(0, start - 1));
    return p < 0 ? 0 : p + 1;
}

QString GetSeparatedField(const QString& text, QChar separator, int n)
{
    if (n < 1)
        return {};
    // Runs of blanks collapse, other separators do not: field 2 of "a   b" at a blank is "b",
    // while field 2 of "a;;b" at ";" is empty. A leading blank still produces an empty first
    // field.
    const QStringList fields = separator == ' ' ? text.split(QRegularExpression(QStringLiteral(" +")))
                                                : text.split(separator);
    return n <= fields.size() ? fields.at(n - 1) : QString();
}

// ---- Times

QString SecondsToHms(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QChar('0'))
        .arg(minutes, 2, 10, QChar('0'))
        .arg(rest, 2, 10, QChar('0'));
}

qint64 HmsToSeconds(const QString& text)
{
    if (text.size() < 8)
        return 0;
    // Fixed offsets of the three two-digit parts; the characters between them are skipped without
    // being checked. "01:02:03" gives 1 * 3600 + 2 * 60 + 3 = 3723.
    const int starts[3] = {0, 3, 6};
    const int factors[3] = {3600, 60, 1};
    qint64 total = 0;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int part = text.mid(starts[i], 2).toInt(&ok);
        if (!ok)
            break;
        total += qint64(part) * factors[i];
    }
    return total;
}

// ---- Tagged texts

namespace {

// Positions of the value of the first element: [valueStart, valueEnd) and the element's end.
bool FindTagElement(const QString& tag, const QString& text, bool upperTag, int& elementStart, int& valueStart,
                    int& valueEnd, int& elementEnd)
{
    const QString name = upperTag ? tag.toUpper() : tag;
    const QString open = '<' + name + '>';
    const QString close = "</" + name + '>';
    elementStart = text.indexOf(open);
    if (elementStart < 0)
        return false;
    valueStart = elementStart + open.size();
    // The element ends at the first closing tag after its start, so elements of the same name must
    // not be nested. For a one-letter tag around a one-letter value the four positions are 0, 3, 4
    // and 8.
    valueEnd = text.indexOf(close, valueStart);
    if (valueEnd < 0)
        return false;
    elementEnd = valueEnd + close.size();
    return true;
}

}  // namespace

QString EscapeTagText(const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': escaped += QStringLiteral("&amp;"); break;
        case '<': escaped += QStringLiteral("&lt;"); break;
        case '>': escaped += QStringLiteral("&gt;"); break;
        case '\r': escaped += QStringLiteral("&#13;"); break;
        case '\n': escaped += QStringLiteral("&#10;"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

QString UnescapeTagText(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString plain = text;
    // The ampersand entity must be decoded last. A literal "&lt;" is stored as "&amp;lt;";
    // decoding the ampersand first would make "&lt;" of it, and a later step would wrongly turn
    // that into a bracket.
    plain.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&#13;"), QStringLiteral("\r"))
        .replace(QStringLiteral("&#10;"), QStringLiteral("\n"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return plain;
}

QString GetTagValue(const QString& tag, const QString& text, bool upperTag)
{
    int elementStart, valueStart, valueEnd, elementEnd;
    if (!FindTagElement(tag, text, upperTag, elementStart, valueStart, valueEnd, elementEnd))
        return {};
    return text.mid(valueStart, valueEnd - valueStart);
}

QString ExtractTagValue(const QString& tag, QString& text, bool upperTag)
{
    int elementStart, valueStart, valueEnd, elementEnd;
    if (!FindTagElement(tag, text, upperTag, elementStart, valueStart, valueEnd, elementEnd))
        return {};
    const QString value = text.mid(valueStart, valueEnd - valueStart);
    text.remove(elementStart, elementEnd - elementStart);
    return value;
}

QString GetTagBlockLines(const QStringList& lines, const QString& tag, const QString& name)
{
    const QString open = '<' + tag.toUpper() + '>';
    const QString close = "</" + tag.toUpper() + '>';
    const QString nameLine = "<NAME>" + name.toUpper() + "</NAME>";
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) != open || lines.at(i + 1).trimmed().toUpper() != nameLine)
            continue;
        for (int j = i + 2; j < lines.size(); ++j) {
            if (lines.at(j) != close)
                continue;
            QString block;
            for (int k = i; k <= j; ++k)
                block += lines.at(k) + "\r\n";
            return block;
        }
        // A matching block without its closing line ends the search with an empty result; later
        // blocks of that name are not tried.
        return {};
    }
    return {};
}

// ---- Files

QString StoredFilePath(const QString& folder, const QString& fileName)
{
    const QString found = FindFileCaseInsensitive(folder, fileName);
    return found.isEmpty() ? WithTrailingSlash(folder) + fileName : found;
}

bool StoredFileExists(const QString& folder, const QString& fileName)
{
    return !FindFileCaseInsensitive(folder, fileName).isEmpty();
}

QString ExistingPathIgnoringCase(const QString& path)
{
    if (QFileInfo::exists(path) || !QDir::isAbsolutePath(path))
        return path;
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString found = QStringLiteral("/");
    for (const QString& part : parts) {
        const QString exact = QDir(found).filePath(part);
        if (QFileInfo::exists(exact)) {
            found = exact;
            continue;
        }
        // Hidden and system entries can match too. Sorting by name settles which entry is taken
        // when several differ only in case.
        const QStringList entries =
            QDir(found).entryList({}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& entry) {
            return entry.compare(part, Qt::CaseInsensitive) == 0;
        });
        // One part without a match gives back the original path, not a half-corrected one.
        if (match == entries.end())
            return path;
        found = QDir(found).filePath(*match);
    }
    return found;
}

namespace {

QString WriteErrorText(int error)
{
    return error == ENOSPC ? QStringLiteral("Not enough drive space!") : QString::fromLocal8Bit(strerror(error));
}

}  // namespace

QString WriteTextFile(const QByteArray& text, const QString& fileName, bool append)
{
    int error = 0;
    if (!append) {
        ReplaceFileContents(fileName, text, &error);
        return error == 0 ? QString() : WriteErrorText(error);
    }
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0666);
    if (fd < 0)
        return WriteErrorText(errno);
    qsizetype written = 0;
    // write may accept just part of the bytes, so the loop goes on from there. A call interrupted
    // by a signal (EINTR) is repeated; another error ends the loop.
    while (error == 0 && written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n >= 0)
            written += n;
        else if (errno != EINTR)
            error = errno;
    }
    // Some file systems report a failed write at close, so its result counts too. An earlier error
    // is kept, as it came first.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? QString() : WriteErrorText(error);
}

QString WriteTextFile(const QString& text, const QString& fileName, bool append)
{
    return WriteTextFile(text.toUtf8(), fileName, append);
}

QByteArray LoadFileToString(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()).toStdString());
    return file.readAll();
}

QStringList ReadSystemTextLines(const QByteArray& bytes)
{
    // Stateless makes a multi-byte sequence cut off at the end count as an error, so such bytes go
    // to the Windows-1252 branch like other invalid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder ansi("windows-1252");
        text = ansi.decode(bytes);
    }
    // Lines end in CR LF, LF or CR alone; one pass over the text (imports read millions of lines).
    const QChar* chars = text.constData();
    const qsizetype length = text.size();
    QStringList lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    for (qsizetype i = start; i < length; ++i) {
        const char16_t c = chars[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(QString(chars + start, i - start));
        if (c == u'\r' && i + 1 < length && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Adds a last line that has no line end. A text that does end with one gets no empty line
    // after it, so "a", LF, "b" gives two lines with or without a final LF.
    if (start < length)
        lines.append(QString(chars + start, length - start));
    return lines;
}

QStringList ReadSystemTextFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadSystemTextLines(file.readAll());
}

QString ReadSystemTextFileToChange(const QString& fileName, QStringList& lines)
{
    lines.clear();
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    lines = ReadSystemTextLines(file.readAll());
    return {};
}

QHash<QString, QString> ReadKeyValueFile(const QString& fileName)
{
    QHash<QString, QString> values;
    for (const QString& line : ReadSystemTextFile(fileName)) {
        const int eq = line.indexOf('=');
        // Lines without "=" or with nothing before it are passed over. The split is at the first
        // "=", so "a=b=c" stores "b=c" under "A"; blanks around either part are kept.
        if (eq > 0 && !values.contains(line.left(eq).toUpper()))
            values.insert(line.left(eq).toUpper(), line.mid(eq + 1));
    }
    return values;
}

void SetKeyValueLine(QStringList& lines, const QString& key, const QString& value)
{
    const QString line = key + '=' + value;
    for (QString& existing : lines) {
        const int eq = existing.indexOf('=');
        // The first line of the key is replaced whole, with the key as the caller spells it. The
        // key must hold no "=" itself: the comparison stops at the first one, so it would not
        // match and each call would append another line.
        if (eq >= 0 && existing.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    }
    lines << line;
}

QString WriteTextLines(const QStringList& lines, const QString& fileName)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return WriteTextFile(text, fileName, false);
}

// ---- Colours

void LoadLimitColors()
{
    // Starting from the defaults keeps colours of an earlier load from staying on for levels the
    // file no longer gives.
    AlarmLevelColors = DefaultAlarmLevelColors;
    const QHash<QString, QString> values =
        ReadKeyValueFile(StoredFilePath(ProgramDir(), QStringLiteral("limitcolors.txt")));
    // The levels are read in order up to the first that is missing or no number.
    for (int level = 1; level <= 6; ++level) {
        bool ok = false;
        const int value = values.value(QStringLiteral("COLOR%1").arg(level)).trimmed().toInt(&ok);
        if (!ok)
            return;
        AlarmLevelColors[level] = value;
    }
}

bool IsDarkColor(int colour)
{
    const int red = colour & 0xFF;
    const int green = (colour >> 8) & 0xFF;
    const int blue = (colour >> 16) & 0xFF;
    // The second test catches strong blues that the sum alone would call light: red 90, green 90,
    // blue 255 adds up to 435 but counts as dark. Of the default colours, 255 (sum 255) is dark
    // and 65535 (sum 510) is light.
    return red + green + blue < 360 || (blue > 200 && red < 100 && green < 100);
}

// ---- Network and presence

QString GetLocalIpAddress()
{
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty()) {
        char name[256] = {};
        if (gethostname(name, sizeof(name) - 1) == 0)
            host = QString::fromLocal8Bit(name);
    }
    if (host.isEmpty())
        return {};
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &result) != 0 || !result)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr;
    freeaddrinfo(result);
    return ok ? QString::fromLatin1(text) : QString();
}

namespace {

void LogUserStatus(int workspace, const QString& status)
{
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty())
        throw std::runtime_error("Workspace " + std::to_string(workspace) + " has no folder");
    const QString path = StoredFilePath(folder, QStringLiteral("Userlist.Log"));
    QStringList lines = ReadSystemTextLines(LoadFileToString(path));
    SetKeyValueLine(lines, GetUserKey(), UserLogValue(status, NowDateTime()));
    const QString error = WriteTextLines(lines, path);
    if (!error.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
}

}  // namespace

QString GetUserKey()
{
    QString id = InstallationId;
    id.chop(4);
    // The three texts go in through one arg call, so a percent sign followed by a digit in a name
    // is not taken for a placeholder.
    return QStringLiteral("<USER>%1</USER><PC>%2</PC><KEY>%3</KEY>")
        .arg(ProcessUserName(), QSysInfo::machineHostName().toUpper(), id);
}

QString UserLogValue(const QString& status, double now)
{
    return QStringLiteral("<TIME>%1</TIME><NETDIR>%2</NETDIR><STATUS>%3</STATUS><IP>%4</IP><VERSION>%5</VERSION>")
        .arg(FormatYYYYMMDDHHNNSS(now), UserLogNetDir, status,
             CurrentProgramOptions().Log_IP_Address ? GetLocalIpAddress() : QString(), UserLogVersion);
}

void LogUserActive(int workspace)
{
    LogUserStatus(workspace, QStringLiteral("Active"));
}

void LogUserInactive(int workspace)
{
    LogUserStatus(workspace, QStringLiteral("Inactive"));
}

// ---- Serial ports

namespace {

// The port's own device, so a port set to a USB adapter is found there. A serial device server
// counts as present: reaching it here would hold up the start on the network.
bool OpenComPortExclusively(int number)
{
    const QString configured = ComPortDevice(number);
    if (configured.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        return true;
    const QByteArray device = QFile::encodeName(configured);
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the program's controlling terminal.
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock is advisory: it shows a port as taken when the other program holds it with flock as
    // well. Closing the descriptor releases the lock again, so probing does not keep the port
    // occupied.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TComPortProbe& ComPortProbe()
{
    static TComPortProbe probe = OpenComPortExclusively;
    return probe;
}

}  // namespace

TComPortProbe SetComPortProbe(TComPortProbe probe)
{
    // The old probe is copied before it is overwritten, so a caller can put it back later. An
    // empty probe restores the real device test, which keeps ComPortProbe callable.
    TComPortProbe previous = ComPortProbe();
    ComPortProbe() = probe ? std::move(probe) : TComPortProbe(OpenComPortExclusively);
    return previous;
}

void ListComPorts(QStringList& list)
{
    for (int n = 1; n <= 16; ++n) {
        if (ComPortProbe()(n))
            list << QStringLiteral("COM%1").arg(n);
    }
}

void ParseComPortList(const QString& text, QStringList& list)
{
    list.clear();
    if (text.trimmed().isEmpty())
        return;
    QStringList parts = text.split(';');
    if (!parts.isEmpty() && parts.last().trimmed().isEmpty())
        parts.removeLast();
    for (const QString& part : parts) {
        const int dash = part.indexOf('-');
        bool ok = false;
        if (dash < 0) {
            const int n = part.toInt(&ok);
            if (ok && n >= 1 && n <= 256)
                list << QStringLiteral("COM%1").arg(n);
            continue;
        }
        bool okB = false;
        const int a = part.left(dash).toInt(&ok);
        const int b = part.mid(dash + 1, 5).toInt(&okB);
        // Drops a range with a missing bound, one from 0 and a reversed one: "-3", "0-4" and "5-2"
        // add nothing, while "4-4" gives COM4.
        if (!ok || !okB || a == 0 || b < a)
            continue;
        for (int n = a; n <= b; ++n)
            list << QStringLiteral("COM%1").arg(n);
    }
}

// ---- Text scrambler

namespace {

// The shift of a character at 1-based position i: one rule per residue of i modulo 9, each
// combining the two key digits differently. Values 0..27.
int ScrambleShift(int i, int a, int b)
{
    // Both directions must call this with the same position and digits. At position 1 with digits
    // 2 and 3 the shift is 2 * 2 + 3 = 7, so "A" (65) becomes "H" (72). Changing a rule garbles
    // texts scrambled before the change.
    switch (i % 9) {
    case 0: return (a + b) % 28;
    case 1: return (2 * a + 3) % 28;
    case 2: return (3 * b + 1) % 28;
    case 3: return (a * b + 5) % 28;
    // With two single digits the sum is at most 18, so the difference is at least 9 and the
    // remainder cannot be negative.
    case 4: return (27 - a - b) % 28;
    case 5: return (a + 2 * b + 7) % 28;
    case 6: return (4 * a + b + 2) % 28;
    case 7: return (b * 3 + a * 2 + 11) % 28;
    default: return (a * 5 + b + 13) % 28;
    }
}

}  // namespace

QString ScrambleText(const QString& text)
{
    const int a = int(QRandomGenerator::global()->bounded(9));
    const int b = int(QRandomGenerator::global()->bounded(9));
    return ScrambleText(text, a, b);
}

QString ScrambleText(const QString& text, int a, int b)
{
    // The digits go in front so that UnscrambleText can read them back. Both must be 0 to 9, as it
    // takes exactly one character for each.
    QString result = QString::number(a) + QString::number(b);
    result.reserve(text.size() + 2);
    for (int i = 1; i <= text.size(); ++i) {
        const ushort c = text.at(i - 1).unicode();
        // CR and LF get codes of their own. Shifted characters reach at most 126 + 27 = 153, so
        // 158 and 159 cannot be mistaken for them.
        if (c == 13)
            result += QChar(158);
        else if (c == 10)
            result += QChar(159);
        else if (c < 32 || c > 126)
            result += QChar(c);
        else
            result += QChar(ushort(c + ScrambleShift(i, a, b)));
    }
    return result;
}

QString UnscrambleText(const QString& text)
{
    if (text.size() < 2)
        return {};
    const int a = text.at(0).digitValue();
    const int b = text.at(1).digitValue();
    if (a < 0 || b < 0)
        return {};
    QString result;
    result.reserve(text.size() - 2);
    // i counts the plain characters from 1, as in ScrambleText; the two key digits put character i
    // at index i + 1. With "23H" the single step reads "H" at index 2 and takes 7 away, giving
    // "A".
    for (int i = 1; i + 1 < text.size(); ++i) {
        const ushort c = text.at(i + 1).unicode();
        if (c == 158)
            result += QChar(13);
        else if (c == 159)
            result += QChar(10);
        else if (c < 32 || c > 156)
            result += QChar(c);
        else
            result += QChar(ushort(c - ScrambleShift(i, a, b)));
    }
    return result;
}

// ---- Tables

void ReplaceTableContent(TTable& table, const std::function<void(TTable&)>& fill)
{
    table.StartTransaction();
    try {
        table.EmptyTable();
        fill(table);
        table.Commit();
    } catch (...) {
        // Runs for exceptions of every type, also one raised by Commit; the caller still receives
        // the original exception.
        table.Rollback();
        throw;
    }
}
