#include "platform/settings/ProtectedText.h"

#include "platform/settings/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString protectedPrefix = QStringLiteral("{sb1}");
const QString installationPrefix = QStringLiteral("{sb2}");
const QString userKeyName = QStringLiteral("secret.key");
const QString installationKeyName = QStringLiteral("installation.key");
QMutex keyMutex;
std::function<void(const QString&)> logSink;
bool openKeyReported = false;

void LogLine(const QString& line)
{
    if (logSink)
        logSink(line);
    else
        qWarning().noquote() << line;
}

bool ReadAll(int fd, unsigned char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

enum class TKeyRead { Read, Missing, Failed };

// Reads the key file; a key that other users may read is still used, and reported once. The file
// is opened without blocking and read only when it is a regular file, so a FIFO or device put in
// its place fails the read instead of hanging the settings load.
TKeyRead ReadKey(const QByteArray& path, unsigned char key[crypto_secretbox_KEYBYTES])
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? TKeyRead::Missing : TKeyRead::Failed;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == crypto_secretbox_KEYBYTES &&
                    ReadAll(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (ok && (info.st_mode & (S_IRWXG | S_IRWXO)) && !openKeyReported) {
        openKeyReported = true;
        LogLine(QStringLiteral(
                    "The key file of the protected settings %1 can be read by other users; it should be "
                    "readable by its owner only (chmod 600).")
                    .arg(QFile::decodeName(path)));
    }
    return ok ? TKeyRead::Read : TKeyRead::Failed;
}

// Makes a new key apart (mode 0600) and links it into place only where no key file is yet, so
// that nobody ever reads a half-written key: of two processes making the first key at once, the
// second finds the first one's key and uses it.
TKeyRead CreateKey(const QByteArray& path, unsigned char key[crypto_secretbox_KEYBYTES])
{
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return TKeyRead::Failed;
    crypto_secretbox_keygen(key);
    bool ok = WriteAll(fd, key, crypto_secretbox_KEYBYTES) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    const bool linked = ok && ::link(temp.constData(), path.constData()) == 0;
    const bool another = ok && !linked && errno == EEXIST;
    ::unlink(temp.constData());
    if (linked)
        return TKeyRead::Read;
    sodium_memzero(key, crypto_secretbox_KEYBYTES);
    return another ? ReadKey(path, key) : TKeyRead::Failed;
}

// Loads the key file of a folder; create makes it when there is none yet.
bool LoadKey(const QString& folder, const QString& name, unsigned char key[crypto_secretbox_KEYBYTES], bool create)
{
    QMutexLocker lock(&keyMutex);
    if (sodium_init() < 0 || folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    TKeyRead result = ReadKey(path, key);
    if (result == TKeyRead::Missing && create && QDir().mkpath(folder))
        result = CreateKey(path, key);
    return result == TKeyRead::Read;
}

// The older form complements typed text, which turns every printable ASCII character into one
// above 127; a stored value of printable ASCII only is a protected value whose prefix is damaged.
bool IsDamagedProtectedText(const QString& stored)
{
    for (const QChar c : stored)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

}  // namespace

void SetProtectionLogSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&keyMutex);
    logSink = std::move(sink);
}

QString ComplementText(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() <= 255)
            c = QChar(static_cast<char16_t>(255 - c.unicode()));
    return result;
}

namespace {

std::optional<QString> Seal(const QString& plain, const QString& folder, const QString& keyName, const QString& prefix)
{
    if (plain.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(folder, keyName, key, true))
        return std::nullopt;  // never fall back to the clear text
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    return prefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> Open(const QString& base64, const QString& folder, const QString& keyName)
{
    const QByteArray box = QByteArray::fromBase64(base64.toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < overhead)
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(folder, keyName, key, false))
        return std::nullopt;
    QByteArray message(box.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const int result = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce, key);
    sodium_memzero(key, sizeof key);
    if (result != 0)
        return std::nullopt;
    return QString::fromUtf8(message);
}

}  // namespace

std::optional<QString> ProtectText(const QString& plain)
{
    return Seal(plain, SettingsFolder(), userKeyName, protectedPrefix);
}

std::optional<QString> ProtectTextForInstallation(const QString& plain, const QString& keyFolder)
{
    return Seal(plain, keyFolder, installationKeyName, installationPrefix);
}

std::optional<QString> UnprotectText(const QString& stored, const QString& installationKeyFolder)
{
    if (stored.isEmpty())
        return QString();
    if (stored.startsWith(installationPrefix))
        return Open(stored.mid(installationPrefix.size()), installationKeyFolder, installationKeyName);
    if (!stored.startsWith(protectedPrefix))
        return IsDamagedProtectedText(stored) ? std::nullopt : std::optional<QString>(ComplementText(stored));
    return Open(stored.mid(protectedPrefix.size()), SettingsFolder(), userKeyName);
}
