#pragma once

// Stand-in for the registry: keys are backslash-separated paths compared without regard to case,
// each root (current user, local machine) is one INI file in the settings folder. Values keep
// the registry's types (string, expandable string, 32-bit integer, binary), so a value stored
// with another type than its reader expects can be told apart from a missing one.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

enum class TRegRoot { CurrentUser, LocalMachine };
enum class TRegDataType { None, String, ExpandString, Integer, Binary };
struct TStoredValue;

// Folder of the settings files and the key of protected values: $VANTOR_SETTINGS_DIR when set,
// else the user's config folder + "/Vantor3". SetSettingsFolder overrides both (tests).
QString SettingsFolder();
void SetSettingsFolder(const QString& folder);
QString SettingsFile(TRegRoot root);

class TRegistry {
public:
    explicit TRegistry(TRegRoot root = TRegRoot::CurrentUser, bool readOnly = false);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Switching the root or the access closes the open key.
    void SetRootKey(TRegRoot root);
    TRegRoot RootKey() const { return root; }
    void SetReadOnly(bool value);
    bool ReadOnly() const { return readOnly; }

    // Opens a key by its full path (a leading "\" is optional). canCreate creates a missing key
    // (refused while read-only); false when the key does not exist and is not created.
    bool OpenKey(const QString& path, bool canCreate);
    bool KeyExists(const QString& path) const;
    void CloseKey();
    bool HasCurrentKey() const { return !currentGroup.isEmpty(); }

    bool ValueExists(const QString& name) const;
    TRegDataType GetDataType(const QString& name) const;
    QStringList GetValueNames() const;

    // Typed reads: empty when the value is missing or stored with another type.
    std::optional<QString> ReadString(const QString& name) const;  // string or expandable string
    std::optional<int> ReadInteger(const QString& name) const;
    std::optional<bool> ReadBool(const QString& name) const;  // an integer, true when not 0
    std::optional<QByteArray> ReadBinary(const QString& name) const;
    std::optional<double> ReadFloat(const QString& name) const;  // binary of 8 bytes

    // Writes into the open key; false when no key is open or the registry is read-only.
    bool WriteString(const QString& name, const QString& value);
    bool WriteExpandString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int value);
    bool WriteBool(const QString& name, bool value);
    bool WriteBinary(const QString& name, const QByteArray& value);
    bool WriteFloat(const QString& name, double value);
    bool DeleteValue(const QString& name);

    // Writes pending changes to the file; false (with LastError) when the file cannot be written.
    bool Flush();
    QString LastError() const { return lastError; }

private:
    QString ResolveGroup(const QString& path, bool forCreate) const;
    QString FindValueKey(const QString& name) const;
    bool Write(const QString& name, const QString& stored);
    // The value under a full key; of type None when key is empty (no such value).
    TStoredValue StoredValue(const QString& key) const;
    struct TSemicolonTail {
        QString Head; // the text QSettings read
        QString Tail; // from the semicolon on
    };
    QHash<QString, TSemicolonTail> SemicolonTails() const;
    QHash<QString, TSemicolonTail>& LoadedSemicolonTails() const;
    QString WithSemicolonTail(const QString& key, const QString& text) const;
    void KeepSemicolonTails();

    TRegRoot root;
    bool readOnly;
    std::unique_ptr<class QSettings> settings;
    mutable std::optional<QHash<QString, TSemicolonTail>> semicolonTails; // read once, see SemicolonTails
    QString currentGroup;  // the open key's group in the file, empty when none
    bool dirty = false;
    QString lastError;
};
