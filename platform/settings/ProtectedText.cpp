#include "platform/settings/ProtectedText.h"

#include "platform/settings/Registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString protectedPrefix = QStringLiteral("{sb1}");
QMutex keyMutex;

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

// Loads the per-user key, creating it (mode 0600, never group or world readable) when missing.
bool LoadKey(unsigned char key[crypto_secretbox_KEYBYTES])
{
    QMutexLocker lock(&keyMutex);
    if (sodium_init() < 0)
        return false;
    const QString folder = SettingsFolder();
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/secret.key"));
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        const bool ok = ::fstat(fd, &info) == 0 && info.st_size == crypto_secretbox_KEYBYTES &&
                        ReadAll(fd, key, crypto_secretbox_KEYBYTES);
        ::close(fd);
        return ok;
    }
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    crypto_secretbox_keygen(key);
    const bool ok = ::write(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES;
    ::close(fd);
    if (!ok)
        ::unlink(path.constData());
    return ok;
}

}  // namespace

QString ComplementText(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() <= 255)
            c = QChar(static_cast<char16_t>(255 - c.unicode()));
    return result;
}

std::optional<QString> ProtectText(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key))
        return std::nullopt;  // never fall back to the clear text
    const QByteArray message = plain.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    return protectedPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> UnprotectText(const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    if (!stored.startsWith(protectedPrefix))
        return ComplementText(stored);
    const QByteArray box = QByteArray::fromBase64(stored.mid(protectedPrefix.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < overhead)
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key))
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
