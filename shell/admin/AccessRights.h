#pragma once

// Access rights of a workspace: the rights file V3_ACL.ACL in the workspace folder holds one
// scrambled line per Windows user or per installation with five rights. Without the file
// everybody holds every right. The file guards against mistakes, not against a user who can
// write the workspace folder: the scrambling has no key and anyone may delete the file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Bits of a rights value.
enum TAccessRightBit : int {
    RightEditBit = 1,
    RightImportBit = 2,
    RightRawDataBit = 4,
    RightConfigurationBit = 8,
    RightRightsBit = 16,
};
constexpr int AllRights = 31;
// Marks a Windows user entry (as opposed to an installation).
constexpr int UserEntryBit = 0x10000;

inline const QString AclFileName = QStringLiteral("V3_ACL.ACL");

// The line scrambling of the rights file: the character at 1-based position i is shifted by i
// when i is odd and by i div 2 when i is even, modulo 256.
QByteArray ScrambleAclLine(const QByteArray& plain);
QByteArray UnscrambleAclLine(const QByteArray& stored);

// Splits a plain line: returns its rights value (with UserEntryBit for any kind other than "I")
// and replaces line by the id.
int ParseAclLine(QString& line);
// The plain line of an entry: "U" or "I", the id, a blank and the five rights letters or blanks.
QString FormatAclLine(const QString& id, int rights);

// The plain lines of folder's rights file; none when there is no file. Raises
// std::runtime_error when the file exists but cannot be read.
QStringList ReadAclFile(const QString& folder);
// Replaces the rights file by the lines (scrambled, CR LF); with no lines the file is deleted.
// An existing file keeps its permissions. Returns "" or the error text.
QString WriteAclFile(const QString& folder, const QStringList& plainLines);

// The rights of a user on an installation: 31 without a folder or rights file; else the last
// user line naming the user (UserEntryBit included), else the last installation line naming
// the installation, else 0. Ids are compared exactly. Raises std::runtime_error when the file
// cannot be read.
int GetAccessRights(const QString& workspaceFolder, const QString& installationId, const QString& userName);

// Upper case of the letters a-z only (user names in the rights file).
QString UpperAscii(const QString& text);

// The five flags of a rights value.
struct TAccessRights {
    bool Edit = true;
    bool Import = true;
    bool RawData = true;
    bool Configuration = true;
    bool Rights = true;

    static TAccessRights FromValue(int value);
};

// ---- The privilege manager's list: entries sorted by id, edited in memory until saved.

struct TAclEntry {
    QString Id;
    int Rights = 0;  // with UserEntryBit for a user
};

class TAclEditor {
public:
    // Loads the entries of a plain-line list (the rights file's lines).
    void Load(const QStringList& plainLines);
    const QList<TAclEntry>& Entries() const { return entries; }
    bool Modified() const { return modified; }

    // Trimmed (a user name also upper-cased) and added with every right unless an entry of
    // that id exists. The index of the new entry, or -1 when nothing was added.
    int AddUser(const QString& text);
    int AddInstallation(const QString& text);
    void Remove(int index);
    // Sets or clears one right of an entry; nothing for an index out of range.
    void SetRight(int index, int bit, bool on);
    bool HasRightsHolder() const;

    enum class TSaveCheck { Unchanged, Store, NobodyPrivileged };
    // What OK does with the list: nothing changed, store it (an empty list deletes the file), or
    // refuse because nobody would hold the rights right.
    TSaveCheck CheckSave() const;
    QStringList PlainLines() const;

private:
    int add(const QString& line);
    QList<TAclEntry> entries;
    bool modified = false;
};
