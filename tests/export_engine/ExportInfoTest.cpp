/*
 * Checks that an export description survives its two stored forms, a parameter text of 80
 * characters and a row of an export set table. FreeTextDescription supplies the sample, and
 * ExpectSameFreeTextOptions compares it with what comes back. The parameter text does not name its
 * export type, so the receiving description needs the type before decoding. One test changes the
 * global ProgramOptions and restores them at its end.
 */
#include "core/db/DatabaseSessions.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "core/db/WorkspaceTables.h"
#include "export/engine/ExportInfo.h"
#include "platform/table/Table.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// WithValue is off because a blank in its place reads as on, so a lost flag would otherwise go
// unnoticed.
TExportInfo FreeTextDescription()
{
    TExportInfo info;
    info.StationNumber = "0000012345";
    info.SensorNumber = "0010";
    info.RegionNumber = "000000000001";
    info.ExportPath = "/data/out";
    info.FileName = "pegel.txt";
    info.ValueType = evMonthlyValues;
    info.SourceType = esSum;
    info.Overwrite = true;
    info.WithHeader = info.WithSensorNr = info.WithTime = info.WithInfo = true;
    info.WithValue = false;
    info.DayWithDate = info.DayWithSum = info.DayWithMomExtremes = info.DayWithUnit = true;
    info.Separator = "\t";
    info.Delimiter = "'";
    info.DecimalSeparatorChoice = 2;
    info.TimeFormatChoice = 3;
    info.NumbersDelimited = true;
    info.MidnightAs24 = true;
    info.ExportedUntil = EncodeDate(2005, 3, 2) + EncodeTime(13, 45, 10);
    return info;
}

// A new option has to be added to this list, or its loss goes unnoticed here. Numbers, paths and
// the value and source types are left to the caller.
void ExpectSameFreeTextOptions(const TExportInfo& a, const TExportInfo& b)
{
    for (auto field : {&TExportInfo::WithHeader, &TExportInfo::WithStationNr, &TExportInfo::WithSensorNr,
                       &TExportInfo::WithDate, &TExportInfo::WithTime, &TExportInfo::WithDays, &TExportInfo::WithValue,
                       &TExportInfo::WithInfo, &TExportInfo::WithUnit, &TExportInfo::DayWithStationNr,
                       &TExportInfo::DayWithSensorNr, &TExportInfo::DayWithDate, &TExportInfo::DayWithMean,
                       &TExportInfo::DayWithSum, &TExportInfo::DayWithExtremes, &TExportInfo::DayWithMomExtremes,
                       &TExportInfo::DayWithExtremeTimes, &TExportInfo::DayWithMomExtremeTimes,
                       &TExportInfo::DayWithUnit, &TExportInfo::DateTimeDelimited, &TExportInfo::NumbersDelimited,
                       &TExportInfo::MidnightAs24})
        EXPECT_EQ(a.*field, b.*field);
    EXPECT_EQ(a.Separator, b.Separator);
    EXPECT_EQ(a.Delimiter, b.Delimiter);
    EXPECT_EQ(a.DecimalSeparatorChoice, b.DecimalSeparatorChoice);
    EXPECT_EQ(a.TimeFormatChoice, b.TimeFormatChoice);
}

} // namespace

TEST(ExportParams, FreeTextLayoutRoundTrips)
{
    const TExportInfo info = FreeTextDescription();
    const QString params = EncodeExportParams(info);
    EXPECT_EQ(params.size(), 80);
    // Eight flags come first, then separator, delimiter and the two choices as digits, here 2 and
    // 3. More flags follow, the last one at character 30 after four blanks.
    EXPECT_EQ(params.left(30), "TFTFTFTF\t'23FTFFFTFTFTFFT    T");
    EXPECT_EQ(params.mid(30).trimmed(), "");
    TExportInfo back;
    DecodeExportParams(params, back);
    ExpectSameFreeTextOptions(info, back);
}

TEST(ExportParams, OldShortRowsReadAsBlankPadded)
{
    struct TCase {
        const char* Params;
        bool WithValue;
        const char* Delimiter;
        int DecimalChoice;
    } cases[] = {
        {"TTTTTTTT;\"", true, "\"", 0}, // written before the choices and the value flag existed
        {"FFFFFFFF; ", true, "", 0},
        {"FFFFFFFF; 1xFFF", false, "", 1},
        {"", true, "", 0},
    };
    for (const TCase& c : cases) {
        TExportInfo info;
        // No row contains a 7, so the 0 expected below shows that decoding resets the choice.
        info.TimeFormatChoice = 7;
        // Missing characters count as blanks: the delimiter becomes empty, a choice 0 and the
        // value flag true. The x in the third row is no digit and gives 0 as well.
        DecodeExportParams(c.Params, info);
        EXPECT_EQ(info.WithValue, c.WithValue) << c.Params;
        EXPECT_EQ(info.Delimiter, c.Delimiter) << c.Params;
        EXPECT_EQ(info.DecimalSeparatorChoice, c.DecimalChoice) << c.Params;
        EXPECT_EQ(info.TimeFormatChoice, 0) << c.Params;
        EXPECT_FALSE(info.MidnightAs24);
    }
}

TEST(ExportParams, OtherTypesUseTheirOwnPositions)
{
    TExportInfo info;
    info.ExportType = etSandre;
    info.SandrePrefix = "CQ";
    EXPECT_EQ(EncodeExportParams(info).left(4), "CQ  ");
    TExportInfo back;
    back.ExportType = etSandre;
    DecodeExportParams(EncodeExportParams(info), back);
    // The prefix field is three characters wide and its trailing blank is kept.
    EXPECT_EQ(back.SandrePrefix, "CQ ");

    info.ExportType = etRawRecords;
    info.RawWithIndexFile = true;
    EXPECT_EQ(EncodeExportParams(info), "T" + QString(79, u' '));
    info.ExportType = etUvf;
    // RawWithIndexFile and SandrePrefix are still set here, yet neither shows up in the text of
    // this type.
    EXPECT_EQ(EncodeExportParams(info), QString(80, u' '));
}

TEST(ExportInfo, DefaultsComeFromTheProgramSettings)
{
    // The checks below are EXPECT, not ASSERT, so a failing one still reaches the line that
    // restores these options.
    const TProgramOptions saved = ProgramOptions;
    ProgramOptions.Separator = ",;";
    ProgramOptions.Delimiter = "";
    ProgramOptions.With_Days = true;
    ProgramOptions._00_As_24 = true;
    ProgramOptions.Dec_Separator = 2;
    ProgramOptions.With_ED_Datei = false;
    TExportInfo info;
    info.ValueType = evYearlyValues;
    info.ExportType = etZrxp;
    info.StationNumber = "0000000001";
    info.SetDefaults();
    EXPECT_EQ(info.ValueType, evSingleValues);
    EXPECT_EQ(info.ExportType, etFreeText);
    // Only the first character of the setting is taken.
    EXPECT_EQ(info.Separator, ",");
    EXPECT_EQ(info.Delimiter, "");
    EXPECT_TRUE(info.WithDays);
    EXPECT_TRUE(info.WithValue);
    EXPECT_TRUE(info.MidnightAs24);
    EXPECT_EQ(info.DecimalSeparatorChoice, 2);
    EXPECT_FALSE(info.RawWithIndexFile);
    EXPECT_EQ(info.StationNumber, "0000000001");
    ProgramOptions = saved;
}

TEST(ExportInfo, TableRowRoundTripsAndReportsAFailedWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateAutoExportSetTable(dir.path(), "007"));
    TTable table;
    table.DatabaseName = dir.path();
    table.TableName = "EXPO007";
    table.Open();
    const TExportInfo info = FreeTextDescription();
    QString error;
    // The flag decides whether ExportedUntil is stored: the first row gets it, the second does
    // not.
    ASSERT_TRUE(info.WriteToTable(table, true, error)) << error.toStdString();
    TExportInfo other = info;
    other.SensorNumber = "0011";
    ASSERT_TRUE(other.WriteToTable(table, false, error));

    table.First();
    TExportInfo back;
    ASSERT_TRUE(back.ReadFromTable(table, error));
    EXPECT_EQ(back.StationNumber, info.StationNumber);
    EXPECT_EQ(back.SensorNumber, info.SensorNumber);
    EXPECT_EQ(back.RegionNumber, info.RegionNumber);
    EXPECT_EQ(back.ExportPath, info.ExportPath);
    EXPECT_EQ(back.FileName, info.FileName);
    EXPECT_EQ(back.ValueType, evMonthlyValues);
    EXPECT_EQ(back.SourceType, esSum);
    EXPECT_TRUE(back.Overwrite);
    EXPECT_TRUE(SameTime(back.ExportedUntil, info.ExportedUntil));
    ExpectSameFreeTextOptions(info, back);
    table.Next();
    // back still holds the first row's time, so the 0 below shows that an empty field clears it.
    ASSERT_TRUE(back.ReadFromTable(table, error));
    EXPECT_EQ(back.SensorNumber, "0011");
    EXPECT_EQ(back.ExportedUntil, 0); // EXTRA left empty

    // A table deleted while open refuses the row.
    ASSERT_TRUE(QFile::remove(table.FilePath()));
    EXPECT_FALSE(info.WriteToTable(table, true, error));
    EXPECT_FALSE(error.isEmpty());
    // The refused write leaves no half-entered row pending.
    EXPECT_EQ(table.State(), TTableState::Browse);
}
