#pragma once

// The workspace's "EXPO.INI": up to ten replicating-export configurations, sections "1" to "10",
// each with its display name, folder and file-name templates, format and two switches.

#include <QList>
#include <QString>

constexpr int ExpoIniSections = 10;

struct TExpoIniSection {
    int Number = 0;  // 1..10
    QString ConfigName;
    QString FilePath;
    QString FileName;
    QString ExportFormat;
    bool ClearPaths = false;
    bool CompleteStartDay = false;
};

// The sections 1..10 the file has, in section order; none when the file is missing.
QList<TExpoIniSection> ReadExpoIni(const QString& workspaceFolder);
// False when the file or the section is missing.
bool ReadExpoIniSection(const QString& workspaceFolder, int number, TExpoIniSection& section);
// "ZRXP" type 9, "DBASEIII" type 14, anything else the free text (0); any case.
int ExpoIniExportType(const QString& format);
