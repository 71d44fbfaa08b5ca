#pragma once

// The files of a handheld computer, reached through the folder where the user mounted it. Device
// paths are written as on the handheld ("\Vantor3\Rawdata\..."); they are resolved inside the
// mount folder only, so no device path reaches outside it.
//
// Settings (current user, key Software\Zuv-Caldrix\Vantor3\Handheld): MountFolder, the mounted
// handheld's folder on this computer; Path, the program's data folder on the handheld.

#include <QString>
#include <QStringList>

QString HandheldMountFolder();
// Stores the mount folder the user chose; false when the setting cannot be written.
bool SetHandheldMountFolder(const QString& folder);
// Whether the mount folder is set and there (the handheld is mounted).
bool HandheldMounted();
// The local path of a device path; empty without a mount folder or for a path that steps out
// of it.
QString HandheldLocalPath(const QString& deviceFile);

// Names of the files in the device folder's "Rawdata" sub-folder.
QStringList ListDeviceRawDataFiles(const QString& deviceFolder);
// Copies a device file to this computer in blocks of 4096 bytes. Returns "" or the error text.
QString CopyFileFromDevice(const QString& deviceFile, const QString& pcFile);
bool DeleteDeviceFile(const QString& deviceFile);
// The program's data folder on the handheld; empty when not set.
QString GetDeviceDataPath();
