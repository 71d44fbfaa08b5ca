/*
 * Maps paths written as on the handheld to files below a local mount folder, then lists, copies or
 * deletes them there. The file operations all resolve their path through HandheldLocalPath, which
 * reads the mount folder setting anew on each call, so a changed setting takes effect at once. An
 * empty result from it means the path cannot be used.
 */
#include "shell/admin/HandheldFiles.h"

#include "platform/files/FileReplace.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {


QString HandheldSetting(const QString& name)
{
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (!registry.OpenKey(SettingsRootKey + QStringLiteral("\\Handheld"), false))
        return {};
    // A key that does not open and a missing value both give an empty string, so callers cannot
    // tell them apart.
    return registry.ReadString(name).value_or(QString());
}

}  // namespace

QString HandheldMountFolder()
{
    return HandheldSetting(QStringLiteral("MountFolder"));
}

bool SetHandheldMountFolder(const QString& folder)
{
    TRegistry registry(TRegRoot::CurrentUser, false);
    return registry.OpenKey(SettingsRootKey + QStringLiteral("\\Handheld"), true) &&
           registry.WriteString(QStringLiteral("MountFolder"), folder) && registry.Flush();
}

bool HandheldMounted()
{
    const QString mount = HandheldMountFolder();
    return !mount.isEmpty() && QFileInfo(mount).isDir();
}

QString HandheldLocalPath(const QString& deviceFile)
{
    const QString mount = QDir::cleanPath(HandheldMountFolder());
    if (mount.isEmpty() || mount == QLatin1String("."))
        return {};
    // Backslashes are turned first, because cleanPath does not take them as separators on every
    // platform. With the mount folder /mnt/hh, "\Vantor3\a.dat" becomes /mnt/hh/Vantor3/a.dat.
    const QString relative = QDir::cleanPath(QString(deviceFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) ||
        relative.contains(QLatin1String("/../")))
        return {};
    const QString local = QDir::cleanPath(mount + QLatin1Char('/') + relative);
    // The slash in the comparison keeps a neighbour such as /mnt/hh2 from counting as inside
    // /mnt/hh.
    return local == mount || local.startsWith(mount + QLatin1Char('/')) ? local : QString();
}

QStringList ListDeviceRawDataFiles(const QString& deviceFolder)
{
    // Without this test an empty folder would resolve to Rawdata directly below the mount folder.
    if (deviceFolder.isEmpty())
        return {};
    const QString local = HandheldLocalPath(deviceFolder + QStringLiteral("/Rawdata"));
    if (local.isEmpty())
        return {};
    return QDir(local).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
}

QString CopyFileFromDevice(const QString& deviceFile, const QString& pcFile)
{
    QFile source(HandheldLocalPath(deviceFile));
    if (source.fileName().isEmpty() || !source.open(QIODevice::ReadOnly))
        return QStringLiteral("Unable to open source file");
    // The PC's file is replaced only by a whole copy.
    const QString error = ReplaceFileFromDevice(pcFile, source);
    if (error.isEmpty())
        return {};
    // The error state of the source tells a failed read from a failed write.
    return source.error() != QFileDevice::NoError ? QStringLiteral("Error: Reading source file")
                                                  : QStringLiteral("Error: Writing dest file: ") + error;
}

bool DeleteDeviceFile(const QString& deviceFile)
{
    const QString local = HandheldLocalPath(deviceFile);
    return !local.isEmpty() && QFile::remove(local);
}

QString GetDeviceDataPath()
{
    return HandheldSetting(QStringLiteral("Path"));
}
