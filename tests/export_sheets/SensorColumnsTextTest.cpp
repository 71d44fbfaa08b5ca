/*
 * Exports small sensor series to text files and compares the bytes written with golden files,
 * searched fragments or lines built in the test. The fixture holds two stores, their parameters, a
 * temporary folder and a copy of the global ProgramOptions, which SetUp changes and TearDown puts
 * back. Most tests go through Export, which opens fresh cursors, writes one layout and returns the
 * file's contents. The gap and failure tests call ExportSensorsToText directly, as they need other
 * sensors or the error text itself.
 */
#include "core/base/ProgramOptions.h"
#include "core/stations/StationRecords.h"
#include "export/sheets/SensorColumnsText.h"
#include "tests/export_sheets/GappedSensors.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// Two sensors A (one decimal, 30 has quality code 48) and B (a sonde parameter, two decimals,
// shorter series), written in each layout with day-month-year dates and ":" times.
class SensorColumnsText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ProgramOptions is global to the process, so without this copy the settings below would
        // carry over into later tests.
        saved = ProgramOptions;
        ProgramOptions.DateOrder = 2;
        ProgramOptions.YearDigits = 4;
        ProgramOptions.DateSeparator = 3;
        ProgramOptions.TimeSeparator = 2;
        ProgramOptions.MonitoringInterval = 5;
        ProgramOptions.Radix = 1;
        a.Write({{At(2005, 3, 1, 1), 1.25, 0}, {At(2005, 3, 1, 2), 22.5, 0x30}, {At(2005, 3, 1, 3), -3, 0}}, 0);
        b.Write({{At(2005, 3, 1, 1), 7, 0}, {At(2005, 3, 1, 2), 8.125, 0}}, 0);
        pa.Name = "Level [cm]";
        pa.Unit = " cm ";
        pa.Decimals = 1;
        pb.Name = "Temperature";
        pb.Unit = "C";
        pb.Decimals = 2;
    }
    void TearDown() override { ProgramOptions = saved; }

    // An end of 0 means up to the last stored time. A failure comes back as text in angle
    // brackets, so a failed comparison prints the export's own error message.
    std::string Export(int layout, double end, double start = At(2005, 3, 1))
    {
        auto da = a.Open(), db = b.Open();
        const QString path = out.filePath("columns.txt");
        const QString error =
            ExportSensorsToText({{da.get(), &pa}, {db.get(), &pb}}, {QString(), "Temp[sonde]"}, start, end,
                                layout, path);
        if (!error.isEmpty())
            return "<error: " + error.toStdString() + ">";
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    TProgramOptions saved;
    TTestStore a, b;
    TSsParameter pa, pb;
    QTemporaryDir out;
};

// Layout 1 to the last stored time (end 0), the others to 02:00.
TEST_F(SensorColumnsText, LayoutsMatchTheirGoldenFiles)
{
    for (int layout = 1; layout <= 4; ++layout) {
        QFile golden(TestDataPath(QStringLiteral("export_sheets/layout%1.txt").arg(layout)));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        // Layout 1 thus also covers 03:00, where only A has a value; the other layouts stop while
        // both sensors still have one.
        EXPECT_EQ(Export(layout, layout == 1 ? 0 : At(2005, 3, 1, 2)), golden.readAll().toStdString())
            << "layout " << layout;
    }
}

TEST_F(SensorColumnsText, OnlyThePrintableLayoutFollowsTheRadixSetting)
{
    ProgramOptions.Radix = 2;
    // A's 1.25 with one decimal is rounded to 1.3. Layout 1 prints it with the comma that Radix 2
    // selects, while layout 3 keeps the point.
    EXPECT_NE(Export(1, 0).find("010000       1,3   7,00 \r\n"), std::string::npos);
    EXPECT_NE(Export(3, 0).find(";1.3 ;7.00 \r\n"), std::string::npos);
}

TEST_F(SensorColumnsText, ARangeWithoutValuesStartsTheHeaderAtItsStart)
{
    // The stored values are all from 1 March, so no value can supply the header's date and time;
    // they have to come from the requested start, 2 March 06:00.
    const std::string text = Export(1, At(2005, 3, 3), At(2005, 3, 2, 6));
    EXPECT_NE(text.find("Starting Date (DD.MM.YYYY) : 02.03.2005\r\nStarting Time (HH:MM:SS) : 06:00:00"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nDate (DD.MM.YYYY) : 02.03.2005\r\n"), std::string::npos) << text;
    // In a day count that starts at the end of 1899, a time left at 0 would print that year.
    EXPECT_EQ(text.find("1899"), std::string::npos) << text;
}

// After a gap in one sensor every line still shows each sensor's value of that line's time, up to
// the last time of any sensor.
TEST_F(SensorColumnsText, SensorsWithDifferentGapsAndIntervalsAreMatchedByTime)
{
    TGappedSensors gapped;
    auto b = gapped.Stores[0].Open(), a = gapped.Stores[1].Open();
    const QString path = out.filePath("gapped.txt");
    ASSERT_EQ(ExportSensorsToText({{b.get(), &gapped.Parameters[0]}, {a.get(), &gapped.Parameters[1]}}, {},
                                  TGappedSensors::Day(), 0, 3, path),
              "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first two non-empty lines are headings and are dropped; only value lines are compared.
    QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts).mid(2);
    QStringList expected;
    for (int minute : gapped.Minutes()) {
        QString line = TGappedSensors::TimeOf(minute).toString("dd.MM.yyyy;HH:mm:ss");
        for (int i = 0; i < 2; ++i) {
            const auto value = gapped.Values[i].find(minute);
            const int decimals = gapped.Parameters[i].Decimals;
            // A missing value still keeps its separator and trailing blank. At 00:30 only B has a
            // value, which gives "01.03.2005;00:30:00;101.5 ; ".
            line += ";" + (value == gapped.Values[i].end() ? QString() : QString::number(value->second, 'f', decimals)) +
                    " ";
        }
        expected << line;
    }
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(SensorColumnsText, AFailedExportKeepsTheOlderFile)
{
    const QString path = out.filePath("columns.txt");
    {
        // The inner block closes the file, so its text is on disk before the export runs.
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    auto da = a.Open();
    std::vector<TSheetSensor> tooMany(52, TSheetSensor{da.get(), &pa});
    EXPECT_FALSE(ExportSensorsToText(tooMany, {}, 0, 0, 1, path).isEmpty());
    // The older file stands where the target's folder would have to be.
    EXPECT_FALSE(ExportSensorsToText({{da.get(), &pa}}, {}, 0, 0, 1, path + "/inner.txt").isEmpty());
    QFile older(path);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");
}

} // namespace
