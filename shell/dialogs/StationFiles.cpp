/*
 * Lists a station folder's files, finds its picture, and reads and writes the camera settings kept
 * there as a text file of numbered sections. Passwords are opened on reading and protected again
 * on writing. One that cannot be opened travels through the entry's UnopenedPassword, so entries
 * should come from ReadCameraConfig before they are changed and handed to WriteCameraConfig.
 */
#include "shell/dialogs/StationFiles.h"

#include "platform/files/FileReplace.h"
#include "platform/settings/ProtectedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString cameraFileName = QStringLiteral("CameraConfig.txt");
// Marks a protected value. ReadCameraPassword takes a value without it as plain text.
const QString protectedPrefix = QStringLiteral("{sb1}");

// Values are single lines: a line break would start a new key.
QString OneLine(const QString& value)
{
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// A protected password that cannot be opened reads as empty and is kept as it stands.
void ReadCameraPassword(const QString& value, TCameraEntry& entry)
{
    entry.Password.clear();
    entry.UnopenedPassword.clear();
    if (!value.startsWith(protectedPrefix)) {
        entry.Password = value;  // an older file in the clear
        return;
    }
    if (const std::optional<QString> plain = UnprotectText(value))
        entry.Password = *plain;
    else
        entry.UnopenedPassword = value;
}

// The PWD value to write; none when a new password cannot be protected.
std::optional<QString> StoredCameraPassword(const TCameraEntry& entry)
{
    // A newly typed password replaces an unopened one. With both empty the result is an empty
    // value, not none, so a camera without a password does not stop the save.
    if (entry.Password.isEmpty())
        return entry.UnopenedPassword;
    return ProtectText(entry.Password);
}

}  // namespace

std::vector<TStationFileEntry> ListStationFiles(const QString& stationFolder)
{
    static const QStringList hiddenExtensions = {"DB", "PX", "MB", "VAL"};
    static const QStringList hiddenNames = {"LIMITTEXTS.TXT", "CAMERACONFIG.TXT"};
    std::vector<TStationFileEntry> entries;
    // QDir takes an empty path as the current directory, whose files would otherwise be listed.
    if (stationFolder.isEmpty())
        return entries;
    const QFileInfoList files =
        QDir(stationFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString extension = file.suffix().toUpper();
        // Names are compared in upper case, so "limits.db" is hidden like "LIMITS.DB". A name
        // ending in a dot has an empty suffix and is left out.
        if (!file.fileName().contains(QLatin1Char('.')) || extension.isEmpty() ||
            hiddenExtensions.contains(extension) || hiddenNames.contains(file.fileName().toUpper()))
            continue;
        entries.push_back({file.fileName(), file.size(), file.lastModified().toLocalTime()});
    }
    return entries;
}

bool StationFileOpenable(const QString& stationFolder, const QString& name)
{
    // The name has to be an entry of the folder itself; a "/" could lead to another one.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name.isEmpty())
        return false;
    const QFileInfo file(QDir(stationFolder).filePath(name));
    return file.isFile() && !file.isExecutable();
}

QString StationPicturePath(const QString& stationFolder)
{
    for (const char* name : {"station.jpg", "station.bmp"}) {
        const QString path = QDir(stationFolder).filePath(QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

TCameraEntries ReadCameraConfig(const QString& stationFolder)
{
    TCameraEntries entries;
    QFile file(QDir(stationFolder).filePath(cameraFileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    int section = -1;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            bool ok = false;
            const int number = line.mid(1, line.size() - 2).trimmed().toInt(&ok);
            // "[3]" selects index 2. Any other header, such as "[6]", sets -1, so the keys below
            // it are ignored and do not land in the section before.
            section = ok && number >= 1 && number <= CameraCount ? number - 1 : -1;
            continue;
        }
        // The split is at the first "=", so a value may contain more of them: "USER_NAME=a=b"
        // gives "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (section < 0 || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1);
        TCameraEntry& entry = entries[size_t(section)];
        if (key == QLatin1String("CONFIG_NAME"))
            entry.Name = value;
        else if (key == QLatin1String("PHONE"))
            entry.Phone = value;
        else if (key == QLatin1String("IP_ADDRESS"))
            entry.Address = value;
        else if (key == QLatin1String("USER_NAME"))
            entry.User = value;
        else if (key == QLatin1String("PWD"))
            ReadCameraPassword(value, entry);
    }
    return entries;
}

bool WriteCameraConfig(const QString& stationFolder, const TCameraEntries& entries)
{
    // The whole text is built before the file is touched, so a password that cannot be protected
    // leaves the old file as it was.
    QByteArray text;
    for (int i = 0; i < CameraCount; ++i) {
        const TCameraEntry& entry = entries[size_t(i)];
        const std::optional<QString> password = StoredCameraPassword(entry);
        if (!password)
            return false;  // never store the password in the clear, nor drop it silently
        // The texts go in through a single arg call, which replaces all markers in one pass.
        // Chained calls would also fill a "%5" typed in a camera name.
        text += QStringLiteral("[%1]\r\nCONFIG_NAME=%2\r\nPHONE=%3\r\nIP_Address=%4\r\nUSER_NAME=%5\r\nPWD=%6\r\n\r\n")
                    .arg(i + 1)
                    .arg(OneLine(entry.Name), OneLine(entry.Phone), OneLine(entry.Address), OneLine(entry.User),
                         *password)
                    .toUtf8();
    }
    // ReplaceFileContents returns a text, and an empty one means success.
    return ReplaceFileContents(QDir(stationFolder).filePath(cameraFileName), text).isEmpty();
}
