/*
 * Puts a writer test between a stored series and a file on disk: values go into store, the writer
 * gets info and p, and Written() is then compared with Golden(). The global ProgramOptions and the
 * language offset are saved before a test and put back after it, so a test may change both. A
 * subclass with its own SetUp has to call this one too. WriteHzbTable stands apart and builds a
 * one-row dBASE table in the folder it is given.
 */
#pragma once

// A stored series, a target folder and the program-wide settings the format writers read, with
// German formats so nothing depends on the machine's locale.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "platform/dbase/DbfFile.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedOptions = ProgramOptions;
        savedLanguage = LanguageOffset();
        // Set only after the old offset is saved; the other way round TearDown would restore 0.
        SetLanguageOffset(0);
        info.StationNumber = "0000001234";
        info.SensorNumber = "0012";
        info.StationName = "Pegel Nord";
        info.WorkspacePath = out.path();
        info.ExportPath = out.path() + "/export";
        info.FileName = "out.txt";
        info.Overwrite = true;
        p.Nr = "0012";
        p.Name = "Wasserstand";
        p.Unit = "cm";
        p.Decimals = 2;
        // In tenths of a second: 9000 is fifteen minutes.
        p.Interval = 9000;
    }
    void TearDown() override
    {
        ProgramOptions = savedOptions;
        SetLanguageOffset(savedLanguage);
    }

    QString Target() const { return info.ExportPath + "/" + info.FileName; }
    QByteArray Written() const
    {
        QFile file(Target());
        // The marker tells a file that cannot be opened from an empty one. Golden uses a different
        // marker, so two missing files never compare equal.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QByteArray Golden(const QString& name)
    {
        QFile file(TestDataPath("export/" + name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing golden file>");
    }

    seriestest::TTestStore store;
    QTemporaryDir out;
    TExportInfo info;
    TSsParameter p;
    TProgramOptions savedOptions;
    int savedLanguage = 0;
    TGermanFormats formats;
};

// The workspace's HZB configuration with a row for sensor 0000001234/0012.
inline void WriteHzbTable(const QString& folder)
{
    const QString path = folder + "/HZBMSGBC.DBF";
    TDbfFile::Create(path, {{"HZB_MSGBNR", TDbfFieldType::Character, 14, 0},
                            {"HZB_GBCODE", TDbfFieldType::Character, 4, 0},
                            {"HZB_ENTART", TDbfFieldType::Character, 1, 0},
                            {"HZB_MESMET", TDbfFieldType::Character, 1, 0},
                            {"HZB_DIMENS", TDbfFieldType::Character, 8, 0},
                            {"HZB_MSNR2", TDbfFieldType::Character, 5, 0},
                            {"HZB_DSTELL", TDbfFieldType::Character, 1, 0},
                            {"HZB_ARBGEB", TDbfFieldType::Character, 2, 0},
                            {"HZB_COMMEN", TDbfFieldType::Character, 60, 0}});
    // Values follow the column order above. The first joins station and sensor number, 0000001234
    // and 0012, and fills its 14 characters exactly.
    TDbfFile(path).Append({QString("00000012340012"), QString("GB01"), QString("W"), QString("P"),
                           QString("cm"), QString("12345"), QString("1"), QString("AG"),
                           QString("Testpegel")});
}
