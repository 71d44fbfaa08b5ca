/*
 * Maps registry-style keys and typed values onto one INI file per root through QSettings. OpenKey
 * resolves a path to a group kept in currentGroup, and the value methods then look names up in
 * that group alone, so a key must be open before values are read or written. A value is stored as
 * text with a tag in front that names its type, and Decode takes the two apart again. Changes set
 * dirty, which makes the next Flush sync the file; the destructor and SetRootKey flush too. Text
 * that QSettings cuts off at an unquoted semicolon is read from the file separately and joined on
 * again.
 */
#include "platform/settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <cstring>

// A stored value with its type tag taken off. Type None means that nothing is stored, whereas type
// String with an empty Text is an existing, empty string.
struct TStoredValue {
    TRegDataType Type = TRegDataType::None;
    QString Text;
};

namespace {

// Guards folderOverride, which one thread may replace while another builds a file name from it.
QMutex folderMutex;
QString folderOverride;

// Marks a key that exists without values, since an INI file has no empty groups.
const QString keyMarker = QStringLiteral("(key)");

// The type is part of the stored text: the integer 5 is kept as "dword:5", in decimal, and the
// bytes 01 ff as "hex:01ff". With a changed tag, values already in the files would no longer match
// and would read as plain strings, old tag included.
const QString tagString = QStringLiteral("sz:");
const QString tagExpand = QStringLiteral("expand_sz:");
const QString tagInteger = QStringLiteral("dword:");
const QString tagBinary = QStringLiteral("hex:");

// Leading, trailing and doubled backslashes have no effect: "\A\\B\" gives A and B. A path of
// backslashes alone gives an empty list, which OpenKey and KeyExists refuse.
QStringList PathSegments(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// A hand-edited value holding a comma may come back as a list; it is still one text.
QString StoredText(const QVariant& raw)
{
    return raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                  : raw.toString();
}

TStoredValue Decode(const QVariant& raw)
{
    if (!raw.isValid())
        return {};
    const QString text = StoredText(raw);
    // No tag begins with another one, so the order of these tests does not matter.
    for (const auto& [tag, type] : {std::pair{tagString, TRegDataType::String},
                                    std::pair{tagExpand, TRegDataType::ExpandString},
                                    std::pair{tagInteger, TRegDataType::Integer},
                                    std::pair{tagBinary, TRegDataType::Binary}})
        if (text.startsWith(tag))
            return {type, text.mid(tag.size())};
    // Untagged text (written by hand) counts as a string.
    return {TRegDataType::String, text};
}

// A key of the file as QSettings names it: "\\" separates groups, "%XX" and "%UXXXX" are
// escaped characters, and the section "General" is the top level.
QString UnescapedIniKey(const QString& text)
{
    // For example "a%20b\c" becomes "a b/c", the form in which settings->value expects the key.
    QString key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            key += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            // Four hex digits follow "%U" and two follow a plain "%". When they do not form a
            // number, the percent sign is kept as an ordinary character.
            const bool wide = text.mid(i + 1, 1) == QLatin1String("U");
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const uint code = text.mid(i + 1 + (wide ? 1 : 0), digits).toUInt(&ok, 16);
            if (ok) {
                key += QChar(char16_t(code));
                // The loop's own ++i steps over the percent sign, so only the digits and the U are
                // added here.
                i += digits + (wide ? 1 : 0);
                continue;
            }
        }
        key += c;
    }
    return key;
}

bool IsText(TRegDataType type)
{
    return type == TRegDataType::String || type == TRegDataType::ExpandString;
}

// Where a semicolon outside quotes starts in a value's text; -1 when there is none.
qsizetype UnquotedSemicolon(const QString& text)
{
    // For the text "a;b";c with its quotes the result is 5: the semicolon at 2 lies inside the
    // quotes.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after a backslash is skipped, so that an escaped quote neither opens nor
        // closes a quoted part.
        if (text[i] == QLatin1Char('\\'))
            ++i;
        else if (text[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (text[i] == QLatin1Char(';') && !quoted)
            return i;
    }
    return -1;
}

}  // namespace

// QSettings takes a semicolon outside quotes for the start of a comment, so a value written by
// hand as "a;b" would read as "a". The text from such a semicolon to the line's end is kept per
// key and put back behind what QSettings read, as long as that has not changed meanwhile (another
// registry of the same file may have written the whole value).
QHash<QString, TRegistry::TSemicolonTail> TRegistry::SemicolonTails() const
{
    QHash<QString, TSemicolonTail> tails;
    QFile file(settings->fileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tails;
    QString section;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = UnescapedIniKey(line.mid(1, line.size() - 2));
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        const QString value = line.mid(equals + 1);
        const qsizetype semicolon = UnquotedSemicolon(value);
        if (semicolon < 0)
            continue;
        QString key = UnescapedIniKey(line.left(equals).trimmed());
        if (!section.isEmpty())
            key = section + QLatin1Char('/') + key;
        // For the line Name=a;b the head is "a" and the tail ";b". The head is what QSettings
        // holds at this moment; a different text found later shows that the tail no longer belongs
        // to the value.
        tails.insert(key, {StoredText(settings->value(key)), value.mid(semicolon).trimmed()});
    }
    return tails;
}

TStoredValue TRegistry::StoredValue(const QString& key) const
{
    if (key.isEmpty())
        return {};
    const QVariant raw = settings->value(key);
    // The tail is joined on before decoding. A missing value is passed on as it is, because turned
    // into text it would decode as an empty string instead of None.
    return Decode(raw.isValid() ? QVariant(WithSemicolonTail(key, StoredText(raw))) : raw);
}

QString TRegistry::WithSemicolonTail(const QString& key, const QString& text) const
{
    // This call must come first: it fills semicolonTails, which the next line dereferences.
    const auto found = LoadedSemicolonTails().constFind(key);
    // Only strings get their tail back. From a line Port=dword:5;note the text stays "dword:5", so
    // that the number can still be read.
    if (found == semicolonTails->cend() || found->Head != text || !IsText(Decode(text).Type))
        return text;
    return text + found->Tail;
}

QHash<QString, TRegistry::TSemicolonTail>& TRegistry::LoadedSemicolonTails() const
{
    // Scanned at the first use and then kept until SetRootKey resets it for another file.
    if (!semicolonTails)
        semicolonTails = SemicolonTails();
    return *semicolonTails;
}

void TRegistry::KeepSemicolonTails()
{
    // QSettings writes the whole file from what it read: the tails go back into the values, quoted.
    const QStringList keys = LoadedSemicolonTails().keys();
    for (const QString& key : keys) {
        const QVariant raw = settings->value(key);
        if (raw.isValid())
            settings->setValue(key, WithSemicolonTail(key, StoredText(raw)));
    }
    // Emptied, not reset: the optional stays filled, so the file is not scanned again now that the
    // values hold their tails themselves.
    semicolonTails->clear();
}

QString SettingsFolder()
{
    QMutexLocker lock(&folderMutex);
    if (!folderOverride.isEmpty())
        return folderOverride;
    const QString fromEnvironment = qEnvironmentVariable("VANTOR_SETTINGS_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Vantor3"));
}

void SetSettingsFolder(const QString& folder)
{
    QMutexLocker lock(&folderMutex);
    // An empty folder removes the override, and the environment variable and the config folder
    // count again. Registries that already exist keep the file they were constructed with.
    folderOverride = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString SettingsFile(TRegRoot root)
{
    return SettingsFolder() +
           (root == TRegRoot::CurrentUser ? QStringLiteral("/CurrentUser.ini") : QStringLiteral("/LocalMachine.ini"));
}

TRegistry::TRegistry(TRegRoot root, bool readOnly) : root(root), readOnly(readOnly)
{
    SetRootKey(root);
}

TRegistry::~TRegistry()
{
    // The result cannot be returned from here; a caller that must know whether the file was
    // written calls Flush itself beforehand.
    Flush();
}

void TRegistry::SetRootKey(TRegRoot value)
{
    // Pending changes and tails belong to the old file, so they are written before settings and
    // semicolonTails are replaced. In the constructor there are no settings yet and nothing to
    // write.
    if (settings)
        Flush();
    root = value;
    currentGroup.clear();
    semicolonTails.reset();
    settings = std::make_unique<QSettings>(SettingsFile(root), QSettings::IniFormat);
}

void TRegistry::SetReadOnly(bool value)
{
    // Changes made before the switch stay pending: Flush does not look at readOnly.
    readOnly = value;
    CloseKey();
}

QString TRegistry::ResolveGroup(const QString& path, bool forCreate) const
{
    // Walks down one segment at a time and takes over the spelling found in the file. With an
    // existing group Software/App, the path "SOFTWARE\app\New" gives "Software/App/New" when
    // forCreate is set and an empty text otherwise.
    QString group;
    for (const QString& segment : PathSegments(path)) {
        settings->beginGroup(group);
        const QStringList children = settings->childGroups();
        settings->endGroup();
        QString match;
        for (const QString& child : children)
            if (child.compare(segment, Qt::CaseInsensitive) == 0) {
                match = child;
                break;
            }
        if (match.isEmpty()) {
            if (!forCreate)
                return {};
            // A missing segment keeps the caller's spelling. Only the name is formed here; OpenKey
            // does the creating.
            match = segment;
        }
        group += (group.isEmpty() ? QString() : QStringLiteral("/")) + match;
    }
    return group;
}

bool TRegistry::KeyExists(const QString& path) const
{
    return !PathSegments(path).isEmpty() && !ResolveGroup(path, false).isEmpty();
}

bool TRegistry::OpenKey(const QString& path, bool canCreate)
{
    // Closing first means that a failed open leaves no key open, and later reads do not fall back
    // on the previous one.
    CloseKey();
    if (PathSegments(path).isEmpty())
        return false;
    QString group = ResolveGroup(path, false);
    if (group.isEmpty()) {
        if (!canCreate || readOnly)
            return false;
        group = ResolveGroup(path, true);
        // Without this entry the new group would be empty, and ResolveGroup would not find it
        // again until a value was written.
        settings->setValue(group + QLatin1Char('/') + keyMarker, QString());
        dirty = true;
    }
    currentGroup = group;
    return true;
}

void TRegistry::CloseKey()
{
    currentGroup.clear();
}

// Gives the full key in its stored spelling, whatever the case of name, or an empty text. The
// marker is passed over, so it is never taken for a value.
QString TRegistry::FindValueKey(const QString& name) const
{
    if (currentGroup.isEmpty())
        return {};
    settings->beginGroup(currentGroup);
    const QStringList keys = settings->childKeys();
    settings->endGroup();
    for (const QString& key : keys)
        if (key != keyMarker && key.compare(name, Qt::CaseInsensitive) == 0)
            return currentGroup + QLatin1Char('/') + key;
    return {};
}

bool TRegistry::ValueExists(const QString& name) const
{
    return !FindValueKey(name).isEmpty();
}

TRegDataType TRegistry::GetDataType(const QString& name) const
{
    return StoredValue(FindValueKey(name)).Type;
}

QStringList TRegistry::GetValueNames() const
{
    if (currentGroup.isEmpty())
        return {};
    settings->beginGroup(currentGroup);
    QStringList keys = settings->childKeys();
    settings->endGroup();
    keys.removeAll(keyMarker);
    return keys;
}

std::optional<QString> TRegistry::ReadString(const QString& name) const
{
    const TStoredValue value = StoredValue(FindValueKey(name));
    if (value.Type != TRegDataType::String && value.Type != TRegDataType::ExpandString)
        return std::nullopt;
    return value.Text;
}

std::optional<int> TRegistry::ReadInteger(const QString& name) const
{
    const TStoredValue value = StoredValue(FindValueKey(name));
    if (value.Type != TRegDataType::Integer)
        return std::nullopt;
    bool ok = false;
    // The text is an unsigned decimal number: 4294967295 is accepted and becomes -1 in the cast
    // below. A minus sign, other characters or a number beyond 32 bits give no value.
    const quint32 number = value.Text.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<qint32>(number);
}

std::optional<bool> TRegistry::ReadBool(const QString& name) const
{
    const std::optional<int> number = ReadInteger(name);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<QByteArray> TRegistry::ReadBinary(const QString& name) const
{
    const TStoredValue value = StoredValue(FindValueKey(name));
    if (value.Type != TRegDataType::Binary)
        return std::nullopt;
    // fromHex skips characters that are not hex digits, so bytes typed by hand as "01,ff" read the
    // same as "01ff".
    return QByteArray::fromHex(value.Text.toLatin1());
}

std::optional<double> TRegistry::ReadFloat(const QString& name) const
{
    const std::optional<QByteArray> bytes = ReadBinary(name);
    // The length is checked before the copy, which would read past the end of a shorter array.
    if (!bytes || bytes->size() != static_cast<qsizetype>(sizeof(double)))
        return std::nullopt;
    double number = 0;
    std::memcpy(&number, bytes->constData(), sizeof number);  // little-endian IEEE, as stored
    return number;
}

bool TRegistry::Write(const QString& name, const QString& stored)
{
    if (readOnly || currentGroup.isEmpty() || name.isEmpty())
        return false;
    // An existing value keeps its spelling, so writing "PORT" over "Port" replaces it and does not
    // add a second key that differs only in case.
    QString key = FindValueKey(name);
    if (key.isEmpty())
        key = currentGroup + QLatin1Char('/') + name;
    settings->setValue(key, stored);
    // The new text is complete, so the old tail must go. Otherwise, with head "sz:a" and tail
    // ";b", writing "a" would match the head again and read back as "a;b".
    LoadedSemicolonTails().remove(key);
    dirty = true;
    return true;
}

bool TRegistry::WriteString(const QString& name, const QString& value)
{
    return Write(name, tagString + value);
}

bool TRegistry::WriteExpandString(const QString& name, const QString& value)
{
    return Write(name, tagExpand + value);
}

bool TRegistry::WriteInteger(const QString& name, int value)
{
    // Negative numbers are stored as their unsigned 32-bit form, -1 as "dword:4294967295", which
    // ReadInteger turns back.
    return Write(name, tagInteger + QString::number(static_cast<quint32>(value)));
}

bool TRegistry::WriteBool(const QString& name, bool value)
{
    return WriteInteger(name, value ? 1 : 0);
}

bool TRegistry::WriteBinary(const QString& name, const QByteArray& value)
{
    return Write(name, tagBinary + QString::fromLatin1(value.toHex()));
}

bool TRegistry::WriteFloat(const QString& name, double value)
{
    // The bytes go in memory order: on a little-endian machine 1.0 is stored as
    // "hex:000000000000f03f".
    QByteArray bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return WriteBinary(name, bytes);
}

bool TRegistry::DeleteValue(const QString& name)
{
    if (readOnly)
        return false;
    const QString key = FindValueKey(name);
    if (key.isEmpty())
        return false;
    settings->remove(key);
    LoadedSemicolonTails().remove(key);
    dirty = true;
    return true;
}

bool TRegistry::Flush()
{
    if (!dirty)
        return true;
    dirty = false;
    // Must come before sync, which rewrites the file and would drop the text behind the
    // semicolons.
    KeepSemicolonTails();
    const QString file = settings->fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    // LastError gives the path of the file, not a reason.
    lastError = file;
    return false;
}
