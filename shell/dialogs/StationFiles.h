#pragma once

// What the station dialog shows of and keeps in the station folder besides the tables: the
// listed files, the station picture and the five cameras' settings in CameraConfig.txt.

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

struct TStationFileEntry {
    QString Name;
    qint64 Size = 0;
    QDateTime Modified;  // local time
};

// The files of the folder the files sheet lists: with an extension, not a table (".DB", ".PX",
// ".MB", ".VAL"), not limittexts.txt or CameraConfig.txt; sorted by name.
std::vector<TStationFileEntry> ListStationFiles(const QString& stationFolder);
// Whether a listed file may be opened by double click: it exists in the folder and is not
// executable.
bool StationFileOpenable(const QString& stationFolder, const QString& name);
// "station.jpg", else "station.bmp", as a full path; empty when neither exists.
QString StationPicturePath(const QString& stationFolder);

struct TCameraEntry {
    QString Name;
    QString Phone;
    QString Address;
    QString User;
    QString Password;  // plain while the dialog holds it
    // The stored protected password when it cannot be opened here (key file lost or damaged):
    // written back as it stands while Password stays empty, so a save never erases it.
    QString UnopenedPassword;
    bool operator==(const TCameraEntry&) const = default;
};
constexpr int CameraCount = 5;
using TCameraEntries = std::array<TCameraEntry, CameraCount>;

// Reads CameraConfig.txt of the folder (sections "1" to "5"); missing file or keys read empty.
// Protected passwords are opened; a plain password of an older file is read as it stands.
TCameraEntries ReadCameraConfig(const QString& stationFolder);
// Writes all five sections with all five keys; the password only in protected form (left empty
// when it cannot be protected). False when the file cannot be written.
bool WriteCameraConfig(const QString& stationFolder, const TCameraEntries& entries);
