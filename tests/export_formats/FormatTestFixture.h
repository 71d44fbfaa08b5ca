#pragma once

// A stored series, a target folder and the program-wide settings the format writers read, with
// German formats so nothing depends on the machine's locale.

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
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
