#pragma once

// The workspace's HZB configuration table HZBMSGBC (a dBase table kept by an outside
// configuration program): where a sensor's HZB data-exchange file goes and the texts of its
// header records.

#include <QString>

struct THzbConfig {
    QString Folder;    // HZB_PFAD
    QString Extension; // HZB_FILEXT
    QString GbCode;    // HZB_GBCODE
    QString EntArt;    // HZB_ENTART
    QString MesMet;    // HZB_MESMET
    QString Dimension; // HZB_DIMENS
    QString MsNr2;     // HZB_MSNR2
    QString DStell;    // HZB_DSTELL
    QString ArbGeb;    // HZB_ARBGEB
    QString Comment;   // HZB_COMMEN
};

// key: station number followed by sensor number (14 characters). False, with the message in
// errorText, when the table is missing or cannot be read and when it has no row for the sensor.
bool ReadHzbConfig(const QString& workspacePath, const QString& key, THzbConfig& config, QString& errorText);

// The same, the message shown.
bool GetHzbTarget(const QString& workspacePath, const QString& key, QString& folder, QString& extension);
