#pragma once

// The web users: who must log in to the web server. WebUsers.txt in the program folder keeps one
// scrambled line per user (number padded to 10 digits, name, "=", a password hash); a file with
// plain passwords is converted when it is loaded.

#include <QByteArray>
#include <QList>
#include <QString>

struct TWebUser {
    int Number = 0;
    QString Name;
    QByteArray PasswordHash;
    bool HasPassword = true;  // false for a stored line without "=": kept, never listed or matched
};

// What the password column shows for every user: a hash has no length to show.
inline const QString WebPasswordMask = QStringLiteral("********");

QByteArray HashWebPassword(const QString& password);
bool VerifyWebPassword(const QByteArray& hash, const QString& password);
bool IsWebPasswordHash(const QByteArray& text);

QString WebUsersFilePath();  // in the program folder
// The users of a file (none when it is missing); lines whose first 10 characters are no number
// are skipped. Plain passwords come back hashed, with plainFound set.
QList<TWebUser> ReadWebUsersFile(const QString& path, bool& plainFound);
// Writes beside the file and renames, readable by its owner only; false with the reason.
bool WriteWebUsersFile(const QString& path, const QList<TWebUser>& users, QString& error);
// Reads the program folder's file into the program-wide list, rewriting it when it held plain
// passwords.
void LoadWebUserList();

// ---- The program-wide list that the server's logins are checked against (any thread).
void SetWebUserList(const QList<TWebUser>& users);
QList<TWebUser> WebUserList();
bool WebLoginRequired();  // the list is not empty

enum class TWebUserCheck { Accepted, UnknownName, WrongPassword };
// The first user of that name (without regard to case); number is set when accepted.
TWebUserCheck CheckWebUserPassword(const QString& name, const QString& password, int& number);

// The options window's working copy of the list.
class TWebUserEditor {
public:
    enum class TAddResult { Ignored, PasswordsDiffer, Added };

    explicit TWebUserEditor(QList<TWebUser> users = {}) : users(std::move(users)) {}
    // Ignored unless the name and both passwords are given; the name and password are trimmed.
    TAddResult Add(const QString& name, const QString& password1, const QString& password2);
    // Removes the first user of that name; false when there is none.
    bool RemoveFirstNamed(const QString& name);
    const QList<TWebUser>& Users() const { return users; }
    // The smallest positive number no user carries.
    static int NextNumber(const QList<TWebUser>& users);

private:
    QList<TWebUser> users;
};
