#include "platform/settings/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <cstring>

namespace {

QMutex folderMutex;
QString folderOverride;

// Marks a key that exists without values, since an INI file has no empty groups.
const QString keyMarker = QStringLiteral("(key)");

const QString tagString = QStringLiteral("sz:");
const QString tagExpand = QStringLiteral("expand_sz:");
const QString tagInteger = QStringLiteral("dword:");
const QString tagBinary = QStringLiteral("hex:");

QStringList PathSegments(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

struct TStoredValue {
    TRegDataType Type = TRegDataType::None;
    QString Text;
};

TStoredValue Decode(const QVariant& raw)
{
    if (!raw.isValid())
        return {};
    // A hand-edited value holding a comma may come back as a list; it is still one text.
    const QString text = raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                                 : raw.toString();
    for (const auto& [tag, type] : {std::pair{tagString, TRegDataType::String},
                                    std::pair{tagExpand, TRegDataType::ExpandString},
                                    std::pair{tagInteger, TRegDataType::Integer},
                                    std::pair{tagBinary, TRegDataType::Binary}})
        if (text.startsWith(tag))
            return {type, text.mid(tag.size())};
    // Untagged text (written by hand) counts as a string.
    return {TRegDataType::String, text};
}

// The value stored under key; of type None when key is empty (no such value).
TStoredValue StoredValue(const QSettings& settings, const QString& key)
{
    return key.isEmpty() ? TStoredValue{} : Decode(settings.value(key));
}

}  // namespace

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
    Flush();
}

void TRegistry::SetRootKey(TRegRoot value)
{
    if (settings)
        Flush();
    root = value;
    currentGroup.clear();
    settings = std::make_unique<QSettings>(SettingsFile(root), QSettings::IniFormat);
}

void TRegistry::SetReadOnly(bool value)
{
    readOnly = value;
    CloseKey();
}

QString TRegistry::ResolveGroup(const QString& path, bool forCreate) const
{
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
    CloseKey();
    if (PathSegments(path).isEmpty())
        return false;
    QString group = ResolveGroup(path, false);
    if (group.isEmpty()) {
        if (!canCreate || readOnly)
            return false;
        group = ResolveGroup(path, true);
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
    return StoredValue(*settings, FindValueKey(name)).Type;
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
    const TStoredValue value = StoredValue(*settings, FindValueKey(name));
    if (value.Type != TRegDataType::String && value.Type != TRegDataType::ExpandString)
        return std::nullopt;
    return value.Text;
}

std::optional<int> TRegistry::ReadInteger(const QString& name) const
{
    const TStoredValue value = StoredValue(*settings, FindValueKey(name));
    if (value.Type != TRegDataType::Integer)
        return std::nullopt;
    bool ok = false;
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
    const TStoredValue value = StoredValue(*settings, FindValueKey(name));
    if (value.Type != TRegDataType::Binary)
        return std::nullopt;
    return QByteArray::fromHex(value.Text.toLatin1());
}

std::optional<double> TRegistry::ReadFloat(const QString& name) const
{
    const std::optional<QByteArray> bytes = ReadBinary(name);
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
    QString key = FindValueKey(name);
    if (key.isEmpty())
        key = currentGroup + QLatin1Char('/') + name;
    settings->setValue(key, stored);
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
    dirty = true;
    return true;
}

bool TRegistry::Flush()
{
    if (!dirty)
        return true;
    dirty = false;
    const QString file = settings->fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    lastError = file;
    return false;
}
