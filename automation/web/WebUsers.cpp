/*
 * Keeps the accounts that may log in to the web server, as a scrambled text file and as one list
 * in memory shared by all threads. Loading unscrambles the file line by line, hashes passwords
 * found in plain form, writes the file back if there were any, and then replaces the shared list.
 * Login checks work on a copy of that list, so the slow password hashing runs outside the lock.
 * The editor changes only its own copy, which takes effect once a caller passes it to the write
 * and set functions.
 */
#include "automation/web/WebUsers.h"

#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"

#include <QFile>
#include <mutex>
#include <sodium.h>

namespace {

constexpr int NumberWidth = 10;
constexpr int MaxEntryLength = 1000;

std::mutex UserListLock;
QList<TWebUser> UserList;

bool InitSodium()
{
    // Runs once even when several threads arrive together, and the result is kept. sodium_init
    // gives 1 when the library was already initialised, so only a negative value is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Sets plainFound but does not clear it, so one flag can collect the result over a whole file; the
// caller clears it first.
TWebUser ParseEntry(int number, const QString& entry, bool& plainFound)
{
    TWebUser user;
    user.Number = number;
    // A name may hold "=" itself (the window does not refuse one): a stored hash is found by its
    // own opening, so such a user reads back as written. Plain entries split at the first "=".
    const int hashed = entry.indexOf(QLatin1String("=$argon2"));
    const bool hashFollows = hashed >= 0 && IsWebPasswordHash(entry.mid(hashed + 1).toLatin1());
    // "a=b=$argon2..." with a valid hash gives the name "a=b", while the plain entry "a=b=c" gives
    // the name "a" and the password "b=c".
    const int separator = hashFollows ? hashed : entry.indexOf(QLatin1Char('='));
    if (separator < 0) {
        user.Name = entry;
        user.HasPassword = false;
        return user;
    }
    user.Name = entry.left(separator);
    const QString password = entry.mid(separator + 1);
    if (IsWebPasswordHash(password.toLatin1())) {
        user.PasswordHash = password.toLatin1();
    } else {
        user.PasswordHash = HashWebPassword(password);
        plainFound = true;
    }
    return user;
}

}  // namespace

// The result holds its own random salt and cost settings, so hashing the same password twice gives
// different texts. Compare through VerifyWebPassword, not by equality. Throws std::runtime_error
// on failure.
QByteArray HashWebPassword(const QString& password)
{
    if (!InitSodium())
        throw std::runtime_error("libsodium cannot be initialised");
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a web password");
    return QByteArray(hash);
}

bool VerifyWebPassword(const QByteArray& hash, const QString& password)
{
    if (!InitSodium() || hash.isEmpty())
        return false;
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

bool IsWebPasswordHash(const QByteArray& text)
{
    // The rehash check serves as a format test here: -1 means the text is no valid hash, while 0
    // and 1 both pass, so hashes made with other cost settings still count. The size limit leaves
    // room for the closing zero.
    return InitSodium() && text.startsWith("$argon2") && text.size() < crypto_pwhash_STRBYTES &&
           crypto_pwhash_str_needs_rehash(text.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

QString WebUsersFilePath()
{
    return ProgramDir() + QStringLiteral("/WebUsers.txt");
}

QList<TWebUser> ReadWebUsersFile(const QString& path, bool& plainFound)
{
    plainFound = false;
    QList<TWebUser> users;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return users;
    // The scrambler works on byte values, so the file is read byte for byte.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.isEmpty())
            continue;
        // Latin-1 maps each byte to the character of the same value, so no byte is lost or merged
        // before unscrambling.
        const QString plain = UnscrambleText(QString::fromLatin1(line));
        bool isNumber = false;
        const int number = plain.left(NumberWidth).toInt(&isNumber);
        // The length is tested as well because a short line such as "12" would convert to a number
        // without having the full 10-digit field.
        if (plain.size() < NumberWidth || !isNumber)
            continue;
        users << ParseEntry(number, plain.mid(NumberWidth, MaxEntryLength), plainFound);
    }
    return users;
}

bool WriteWebUsersFile(const QString& path, const QList<TWebUser>& users, QString& error)
{
    QByteArray content;
    for (const TWebUser& user : users) {
        QString entry = user.Name;
        // An entry without a password is written without "=", which is what makes it read back
        // with HasPassword false.
        if (user.HasPassword)
            entry += QLatin1Char('=') + QString::fromLatin1(user.PasswordHash);
        content += ScrambleText(QString::number(user.Number).rightJustified(NumberWidth, QLatin1Char('0')) + entry)
                       .toLatin1() +
                   "\r\n";
    }
    // A list left empty would let the server serve its pages without a login: a write that fails
    // keeps the old list whole.
    int errorNumber = 0;
    ReplaceFileContents(path, content, &errorNumber, TFileAccess::OwnerOnly);
    if (errorNumber != 0)
        error = WriteFailureReason(errorNumber);
    return errorNumber == 0;
}

void LoadWebUserList()
{
    bool plainFound = false;
    const QList<TWebUser> users = ReadWebUsersFile(WebUsersFilePath(), plainFound);
    QString error;
    if (plainFound && !WriteWebUsersFile(WebUsersFilePath(), users, error))
        LogProgramLine(QStringLiteral("WebUsers.txt could not be rewritten with hashed passwords: %1").arg(error));
    // The list is set even when the rewrite failed: logins work with the hashes in memory, and the
    // plain entries still in the file are converted again at the next load.
    SetWebUserList(users);
}

void SetWebUserList(const QList<TWebUser>& users)
{
    std::lock_guard guard(UserListLock);
    UserList = users;
}

QList<TWebUser> WebUserList()
{
    std::lock_guard guard(UserListLock);
    return UserList;
}

bool WebLoginRequired()
{
    std::lock_guard guard(UserListLock);
    return !UserList.isEmpty();
}

TWebUserCheck CheckWebUserPassword(const QString& name, const QString& password, int& number)
{
    // The first entry with this name and a password decides. A wrong password ends the search
    // there, so a later entry with the same name is not tried. number stays untouched unless the
    // login is accepted.
    for (const TWebUser& user : WebUserList())
        if (user.HasPassword && user.Name.compare(name, Qt::CaseInsensitive) == 0) {
            if (!VerifyWebPassword(user.PasswordHash, password))
                return TWebUserCheck::WrongPassword;
            number = user.Number;
            return TWebUserCheck::Accepted;
        }
    return TWebUserCheck::UnknownName;
}

TWebUserEditor::TAddResult TWebUserEditor::Add(const QString& name, const QString& password1,
                                               const QString& password2)
{
    if (name.isEmpty() || password1.isEmpty() || password2.isEmpty())
        return TAddResult::Ignored;
    // Compared before trimming, so "abc" and "abc " count as different.
    if (password1 != password2)
        return TAddResult::PasswordsDiffer;
    TWebUser user;
    user.Number = NextNumber(users);
    user.Name = name.trimmed();
    user.PasswordHash = HashWebPassword(password1.trimmed());
    users << user;
    return TAddResult::Added;
}

bool TWebUserEditor::RemoveFirstNamed(const QString& name)
{
    // Case matters here, unlike at login: "Bob" does not remove "bob".
    for (qsizetype i = 0; i < users.size(); ++i)
        if (users[i].Name == name) {
            users.removeAt(i);
            return true;
        }
    return false;
}

// Counts up from 1 until a number is free, so gaps left by removed users are filled: 1, 2, 4 gives
// 3, and an empty list gives 1.
int TWebUserEditor::NextNumber(const QList<TWebUser>& users)
{
    int number = 1;
    while (std::any_of(users.begin(), users.end(), [number](const TWebUser& user) { return user.Number == number; }))
        ++number;
    return number;
}
