// What the writers produce reads back through the system's own readers: a UVF file through the
// UVF import, a raw K-record file through the raw-data transfer and the raw pool.

#include "core/base/DateHelpers.h"
#include "core/base/DateTexts.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "export/engine/ExportInfo.h"
#include "export/formats/DbaseExport.h"
#include "export/formats/DvwkExport.h"
#include "export/formats/RawKRecordExport.h"
#include "export/formats/UvfExport.h"
#include "export/text/FreeTextExport.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "platform/dbase/DbfFile.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

const QString Station = QStringLiteral("0000000012");

struct TReadValue {
    double Time;
    double Value;
    int Flags;
    bool operator==(const TReadValue&) const = default;
};

void PrintTo(const TReadValue& v, std::ostream* out)
{
    *out << std::fixed << v.Time << ' ' << v.Value << ' ' << v.Flags;
}

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ws.AddStation(Station, "Rund");
        for (const char* sensor : {"0001", "0002"}) {
            TSsParameter s;
            InitSensorParams(sensor, s);
            s.Name = sensor;
            s.Interval = 9000;
            s.Decimals = 2;
            s.PlausiMin = -1000;
            s.PlausiMax = 1000;
            ws.AddSensor(Station, s);
            ASSERT_TRUE(
                CreateSensorDataStore(ws.StationFolder(Station), sensor, TWorkspaceFixture::Workspace));
        }
        InitSensorParams("0001", p);
        p.Interval = 9000;
        p.Decimals = 2;
        info.StationNumber = Station;
        info.SensorNumber = "0001";
        info.WorkspacePath = ws.WorkspaceFolder();
        info.ExportPath = ws.ProgramFolder() + "/export";
        info.FileName = "out.txt";
        info.Overwrite = true;
    }

    // Reads the file with the import engine into sensor.
    TImportResult ImportInto(const QString& sensor, int type, const QString& fileName,
                             TImportInfo* definition = nullptr) const
    {
        TImportRequest request;
        request.WorkspacePath = ws.WorkspaceFolder();
        request.ImportType = type;
        request.FileName = fileName;
        request.StationSensor = Station + "/" + sensor;
        request.Definition = definition;
        request.NoOriginals = true;
        return ImportFile(request);
    }
    std::unique_ptr<TBinSensorData> Open(const QString& sensor) const
    {
        return std::make_unique<TBinSensorData>(ws.StationFolder(Station), sensor, TDisplayChainParams{});
    }
    // Values to the sensor's decimals, with the invalid mark as the readers keep it.
    std::vector<TReadValue> Values(const QString& sensor, std::uint16_t invalidMask) const
    {
        std::vector<TReadValue> values;
        auto data = Open(sensor);
        for (data->First(); !data->AtEnd; data->MoveBy(1)) {
            const bool invalid = data->CurFlags & invalidMask;
            values.push_back({RoundToMilliseconds(data->CurTime),
                              invalid ? 0 : std::round(data->CurValue * 100) / 100, invalid ? 1 : 0});
        }
        return values;
    }

    // Exports sensor 0001 as DVWK 123 and reads the file into the aperiodic sensor 0003. The
    // export's text goes to message when one is given, and is a failure otherwise.
    bool ExportAndReadBackDvwk(double start, double end, QString* message = nullptr)
    {
        TSsParameter events; // the events of the file need an aperiodic sensor
        InitSensorParams("0003", events);
        events.Aperiodic = 1;
        events.Interval = 0;
        events.Decimals = 2;
        events.PlausiMin = -1000;
        events.PlausiMax = 1000;
        ws.AddSensor(Station, events);
        if (!CreateSensorDataStore(ws.StationFolder(Station), "0003", TWorkspaceFixture::Workspace))
            return false;
        auto data = Open("0001");
        const TDvwkResult written = WriteDvwk123(*data, info, p, start, end);
        if (!written.Error.isEmpty())
            return false;
        if (message)
            *message = written.Note;
        else if (!written.Note.isEmpty())
            return false;
        TImportRequest request;
        request.WorkspacePath = ws.WorkspaceFolder();
        request.ImportType = 7;
        request.FileName = info.ExportPath + "/" + info.FileName;
        request.StationSensor = Station + "/0003";
        request.NoOriginals = true;
        const TImportResult result = ImportFile(request);
        EXPECT_TRUE(result.Ok()) << result.Text.toStdString();
        return result.Ok();
    }

    // Exports the day of 0001 as text on a machine set to the locale (its formats and the
    // program's text options) and reads the file into a new sensor with the text import.
    void ExportTextAndReadBack(const QLocale& locale, const QString& sensor)
    {
        TSsParameter target;
        InitSensorParams(sensor, target);
        target.Interval = 9000;
        ws.AddSensor(Station, target);
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(Station), sensor, TWorkspaceFixture::Workspace));
        const TFormatScope formats(FormatSettingsOf(locale));
        const TProgramOptions savedOptions = ProgramOptions;
        ProgramOptions = TProgramOptions();
        ProgramOptions.Date_String = locale.dateFormat(QLocale::ShortFormat);
        ProgramOptions.Time_String = LongTimeFormatWithoutZone(locale);
        TExportInfo text;
        text.SetDefaults();
        text.ExportPath = info.ExportPath;
        text.FileName = "text.txt";
        text.Overwrite = true;
        auto data = Open("0001");
        double end = At(2005, 3, 2);
        EXPECT_EQ(ExportFreeAscii(*data, At(2005, 3, 1), end, p, text), "");

        TImportInfo definition;
        definition.LoadFromOptions();
        const TImportResult result =
            ImportInto(sensor, 0, text.ExportPath + "/" + text.FileName, &definition);
        EXPECT_TRUE(result.Ok()) << result.Text.toStdString();
        EXPECT_TRUE(result.Problems.IsEmpty()) << result.Problems.First().join(' ').toStdString();
        EXPECT_EQ(Values(sensor, 0x1000), Values("0001", 0x1000));
        ProgramOptions = savedOptions;
    }

    // Totals of the hydrological days (07:30 to 07:30) from 1 March 2005 on, and the times marked
    // missing.
    // Stores one-minute values on the given days of March 2005: at 10:01 the amount, alone between
    // two values flagged 0x2000 at 10:00 and 10:02.
    std::vector<TValueRow> AmountsBetweenGaps(std::initializer_list<std::pair<int, double>> days)
    {
        std::vector<TValueRow> rows;
        for (const auto& [day, amount] : days)
            for (int minute = 0; minute < 3; ++minute)
                rows.push_back({RoundToMilliseconds(At(2005, 3, day, 10, minute)), minute == 1 ? amount : 0,
                                minute == 1 ? 0 : 0x2000});
        WriteStoreRows(ws.StationFolder(Station), "0001", rows, 600);
        return rows;
    }

    std::vector<double> DayTotals(const QString& sensor, int days, std::vector<double>& gaps) const
    {
        std::vector<double> sums(size_t(days), 0);
        auto series = Open(sensor);
        for (series->First(); !series->AtEnd; series->MoveBy(1)) {
            int day = -1;
            for (int d = 0; d < days; ++d)
                if (TimeAfter(series->CurTime, At(2005, 3, 1 + d, 7, 30)) &&
                    TimeNotAfter(series->CurTime, At(2005, 3, 2 + d, 7, 30)))
                    day = d;
            if ((series->CurFlags & 0x3000) == 0x3000)
                gaps.push_back(RoundToMilliseconds(series->CurTime));
            else if ((series->CurFlags & 0x2000) == 0 && day >= 0)
                sums[size_t(day)] += series->CurValue;
        }
        for (double& sum : sums)
            sum = std::round(sum * 100) / 100;
        return sums;
    }

    TWorkspaceFixture ws;
    TSsParameter p;
    TExportInfo info;
};

} // namespace

TEST_F(RoundTrip, UvfReadBackByTheUvfImport)
{
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 200; ++i) // two days and more of 15-minute values
        rows.push_back(
            {RoundToMilliseconds(At(2005, 3, 1) + i / 96.0), std::sin(i) * 50, i % 17 == 0 ? 0x1000 : 0});
    rows[40].Flags = 0x2000;
    WriteStoreRows(ws.StationFolder(Station), "0001", rows, 9000);
    auto data = Open("0001");
    ASSERT_EQ(ExportUvf(*data, info, p, At(2005, 3, 1), At(2005, 3, 4)), "");

    const TImportResult result = ImportInto("0002", 1, info.ExportPath + "/" + info.FileName);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    EXPECT_EQ(Values("0002", 0x1000), Values("0001", 0x3000));
}

TEST_F(RoundTrip, UvfSeriesWithGapsReadsBackDayByDay)
{
    // 15-minute values of 1 to 7 March 2005 without 2 March 10:00-14:00 and without 3 to 5 March:
    // the writer marks the gap of three days one minute inside its borders, off the 15-minute grid.
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 7 * 96; ++i) {
        const double t = RoundToMilliseconds(At(2005, 3, 1) + i / 96.0);
        const bool inDayGap = t > At(2005, 3, 2) + 10 / 24.0 && t < At(2005, 3, 2) + 14 / 24.0;
        const bool inLongGap = t > At(2005, 3, 3) && t <= At(2005, 3, 6);
        if (!inDayGap && !inLongGap)
            rows.push_back({t, std::cos(i) * 40, 0});
    }
    WriteStoreRows(ws.StationFolder(Station), "0001", rows, 9000);
    auto data = Open("0001");
    ASSERT_EQ(ExportUvf(*data, info, p, At(2005, 3, 1), At(2005, 3, 9)), "");
    QFile file(info.ExportPath + "/" + info.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.readAll().contains("0503030001      -777\r\n0503060014      -777\r\n"));

    const TImportResult result = ImportInto("0002", 1, info.ExportPath + "/" + info.FileName);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    EXPECT_EQ(Values("0002", 0x1000), Values("0001", 0x1000));
}

namespace {

// A day of 15-minute values in sensor 0001: morning, noon, afternoon and midnight on a 12-hour
// clock too.
void WriteTextDay(const QString& stationFolder)
{
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 96; ++i)
        rows.push_back({RoundToMilliseconds(At(2005, 3, 1) + i / 96.0), std::sin(i) * 50, 0});
    WriteStoreRows(stationFolder, "0001", rows, 9000);
}

} // namespace

TEST_F(RoundTrip, TextFileReadBackByTheTextImportInEachLanguage)
{
    WriteTextDay(ws.StationFolder(Station));
    const QLocale languages[] = {
        QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Spanish, QLocale::Spain)};
    int sensorNumber = 10;
    for (const QLocale& language : languages) {
        SCOPED_TRACE(language.name().toStdString());
        ExportTextAndReadBack(language, QStringLiteral("00%1").arg(++sensorNumber));
    }
}

// The default of many servers and containers: the short date format "d MMM yyyy" writes
// "1 Mar 2005", which the import reads back.
TEST_F(RoundTrip, TextFileWrittenUnderTheCLocaleReadsBackWhole)
{
    WriteTextDay(ws.StationFolder(Station));
    ExportTextAndReadBack(QLocale::c(), QStringLiteral("0021"));
}

TEST_F(RoundTrip, RawKRecordsReadBackByTheRawTransfer)
{
    const double day = At(2005, 3, 1);
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 96; ++i)
        rows.push_back({RoundToMilliseconds(day + i / 96.0), std::cos(i) * 20, i % 13 == 0 ? 0x1000 : 0});
    WriteStoreRows(ws.StationFolder(Station), "0001", rows, 9000);
    std::vector<TValueRow> second;
    for (int i = 1; i <= 96; ++i)
        second.push_back({RoundToMilliseconds(day + 1 + i / 96.0), i * 0.25, 0});
    WriteStoreRows(ws.StationFolder(Station), "0001", second, 9000);
    auto data = Open("0001");
    ASSERT_EQ(ExportRawKRecords(*data, info, p, day, day + 2), "");
    QFile file(info.ExportPath + "/" + info.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    TRawTransferRequest request;
    request.Workspace = TWorkspaceFixture::Workspace;
    request.RawFolder = info.ExportPath + "/";
    request.FileName = info.FileName;
    request.Text = file.readAll();
    request.TargetStation = Station;
    request.TargetSensor = "0002";
    request.Quiet = true;
    const TRawTransferResult result = TransferRawFile(request);
    EXPECT_EQ(result.Code, "");
    EXPECT_EQ(result.DaysStored, 2);
    EXPECT_EQ(Values("0002", 0x1000), Values("0001", 0x1000));
    auto a = Open("0001");
    auto b = Open("0002");
    a->Locate(day + 0.5);
    b->Locate(day + 0.5);
    EXPECT_EQ(a->BlockFlags & bfMomentaryInvalid, b->BlockFlags & bfMomentaryInvalid);
    EXPECT_NEAR(a->BlockMax, b->BlockMax, 0.005); // to the decimals
    EXPECT_NEAR(a->BlockMin, b->BlockMin, 0.005);
}

TEST_F(RoundTrip, RawKRecordsRegisteredInThePool)
{
    WriteStoreRows(ws.StationFolder(Station), "0001", {{At(2005, 3, 1, 12), 1.5, 0}}, 9000);
    auto data = Open("0001");
    ASSERT_EQ(ExportRawKRecords(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    QFile plain(info.ExportPath + "/" + info.FileName);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray expected = plain.readAll();

    info.RawWithIndexFile = true;
    info.ExportPath = ws.ProgramFolder() + "/pool";
    ASSERT_EQ(ExportRawKRecords(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    ASSERT_EQ(ExportRawKRecords(*data, info, p, At(2005, 3, 1), At(2005, 3, 2)), "");
    const QStringList files = QDir(info.ExportPath).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, QStringList({"ED000", "ED001", RawIndexFileName})) << files.join(",").toStdString();
    for (const char* name : {"ED000", "ED001"}) {
        QFile raw(info.ExportPath + "/" + name);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.readAll(), expected);
    }
    const TDbfFile index(info.ExportPath + "/" + RawIndexFileName);
    ASSERT_EQ(index.RecordCount(), 2);
    EXPECT_EQ(index.Text(0, "ED_MSNR"), Station);
    EXPECT_EQ(index.Text(0, "ED_GBNR"), "0001");
}

TEST_F(RoundTrip, DvwkReadBackByTheDvwkImportKeepsDayTotalsAndGaps)
{
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 3 * 288; ++i) // three days of 5-minute precipitation, runs of equal sums
        rows.push_back({RoundToMilliseconds(At(2005, 3, 1) + i / 288.0), (i / 7) % 4 * 0.1,
                        i >= 300 && i < 320 ? 0x2000 : 0});
    WriteStoreRows(ws.StationFolder(Station), "0001", rows, 3000);
    ASSERT_TRUE(ExportAndReadBackDvwk(At(2005, 3, 1), At(2005, 3, 3)));

    std::vector<double> gapsRead, gapsWritten;
    EXPECT_EQ(DayTotals("0003", 2, gapsRead), DayTotals("0001", 2, gapsWritten));
    EXPECT_EQ(gapsRead, std::vector<double>({RoundToMilliseconds(rows[299].Time), RoundToMilliseconds(rows[318].Time)}));
}

// One-minute values where 88.88 and 99.99 stand alone between two gaps: no free minute and no
// other amount to trade with. They read back as amounts one hundredth smaller, never as gaps,
// and the export names the days.
TEST_F(RoundTrip, DvwkAmountsOfTheGapCodesFiguresBetweenGapsReadBackAndTheDaysAreNamed)
{
    const std::vector<TValueRow> rows = AmountsBetweenGaps({{2, 88.88}, {3, 99.99}});
    QString message;
    ASSERT_TRUE(ExportAndReadBackDvwk(At(2005, 3, 1), At(2005, 3, 4), &message));
    EXPECT_EQ(message,
              LangText1(7761, DisplayDateText(At(2005, 3, 2)) + ", " + DisplayDateText(At(2005, 3, 3))));

    std::vector<double> gapsRead;
    EXPECT_EQ(DayTotals("0003", 3, gapsRead), (std::vector<double>{0, 88.87, 99.98}));
    for (const TValueRow& row : rows)
        EXPECT_FALSE(row.Flags == 0 && std::count(gapsRead.begin(), gapsRead.end(), row.Time) > 0)
            << "a gap read at the amount of " << row.Value;
}

// Amounts above 99.99 alone between two gaps have no free minute to give parts to and are
// written "****": the export names those days whatever the amount, beside the days of a lowered
// 88.88.
TEST_F(RoundTrip, DvwkAmountsAboveFourDigitsWithoutAFreeMinuteAreNamed)
{
    AmountsBetweenGaps({{2, 88.88}, {3, 177.76}, {4, 120.00}, {5, 199.98}});
    QString message;
    ASSERT_TRUE(ExportAndReadBackDvwk(At(2005, 3, 1), At(2005, 3, 6), &message));
    EXPECT_EQ(message,
              LangText1(7761, DisplayDateText(At(2005, 3, 2))) + "\n" +
                  LangText1(9301, DisplayDateText(At(2005, 3, 3)) + ", " + DisplayDateText(At(2005, 3, 4)) +
                                      ", " + DisplayDateText(At(2005, 3, 5))));
}

// Amounts with the figures of the gap codes, alone or as a run's sum, and more than four digits
// read back as amounts: each day's total is the same and no gap is read.
TEST_F(RoundTrip, DvwkAmountsOfTheGapCodesFiguresReadBackAsAmounts)
{
    std::vector<TValueRow> rows = {
        {At(2005, 3, 2, 7, 30), 88.88, 0}, // a day's sum at the day's end
        {At(2005, 3, 2, 10, 0), 22.22, 0}, // a run of four summing to 88.88
        {At(2005, 3, 2, 10, 5), 22.22, 0},
        {At(2005, 3, 2, 10, 10), 22.22, 0},
        {At(2005, 3, 2, 10, 15), 22.22, 0},
        {At(2005, 3, 2, 10, 20), 1, 0},
        {At(2005, 3, 3, 12, 0), 1, 0},
        {At(2005, 3, 3, 12, 5), 99.99, 0},
        {At(2005, 3, 3, 12, 10), 2, 0},
        {At(2005, 3, 4, 7, 30), 123.45, 0},
    };
    for (TValueRow& row : rows)
        row.Time = RoundToMilliseconds(row.Time);
    WriteStoreRows(ws.StationFolder(Station), "0001", rows, 3000);
    ASSERT_TRUE(ExportAndReadBackDvwk(At(2005, 3, 1), At(2005, 3, 4)));
    QFile file(info.ExportPath + "/" + info.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // 0.01 at 07:29 and 88.87 at 07:30; 99.98 at 07:29 and 23.47 at 07:30.
    EXPECT_TRUE(text.contains("3129   131308887") && text.contains("3129999831302347")) << text.toStdString();

    std::vector<double> gapsRead, gapsWritten;
    const std::vector<double> written = DayTotals("0001", 3, gapsWritten);
    EXPECT_EQ(written, (std::vector<double>{88.88, 89.88, 226.44}));
    EXPECT_EQ(DayTotals("0003", 3, gapsRead), written);
    EXPECT_TRUE(gapsRead.empty());
}

// 88.88 and 99.99 in a minute whose neighbouring minutes all hold pairs of their own (values
// alternating every minute), once beside a neighbour of 88.87 and once right after a real gap:
// every day's total reads back and the gap still reads as a gap.
TEST_F(RoundTrip, DvwkGapCodeFiguresWithoutAFreeMinuteReadBackAsAmounts)
{
    const struct {
        int Day;
        double Amount;
        double Before; // the amount of the minute before, where not alternating
        bool GapBefore;
    } days[] = {
        {1, 88.88, 0.2, false}, {2, 99.99, 0.2, false}, {3, 88.88, 88.87, false}, {4, 99.99, 0, true}};
    std::vector<TValueRow> rows;
    for (const auto& d : days)
        for (int minute = 0; minute <= 10; ++minute) {
            const double t = RoundToMilliseconds(At(2005, 3, d.Day, 10, minute));
            const bool gap = d.GapBefore && (minute == 3 || minute == 4);
            const double amount = minute == 5 ? d.Amount : minute == 4 ? d.Before : minute % 2 ? 0.1 : 0.2;
            rows.push_back({t, gap ? 0.0 : amount, gap ? 0x2000 : 0});
        }
    WriteStoreRows(ws.StationFolder(Station), "0001", rows, 600);
    ASSERT_TRUE(ExportAndReadBackDvwk(At(2005, 3, 1), At(2005, 3, 5)));

    std::vector<double> gapsRead, gapsWritten;
    const std::vector<double> written = DayTotals("0001", 4, gapsWritten);
    EXPECT_EQ(written, (std::vector<double>{90.48, 101.59, 179.15, 101.29}));
    EXPECT_EQ(DayTotals("0003", 4, gapsRead), written);
    EXPECT_EQ(gapsRead, (std::vector<double>{RoundToMilliseconds(At(2005, 3, 4, 10, 3)),
                                             RoundToMilliseconds(At(2005, 3, 4, 10, 4))}));
}

TEST_F(RoundTrip, DbaseRowsReadBackWithMidnightAs2400AndContinueFromTheLoweredEnd)
{
    WriteStoreRows(ws.StationFolder(Station), "0001",
                   {{At(2005, 3, 1, 12), 1.5, 0}, {At(2005, 3, 2), 2.25, 0x2000}, {At(2005, 3, 2, 6), -3, 0}}, 9000);
    info.FileName = "odexport";
    auto data = Open("0001");
    double end = At(2005, 3, 5);
    ASSERT_EQ(ExportDbase3(*data, info, p, At(2005, 3, 1), end), "");
    EXPECT_EQ(end, data->LastValidTime);
    WriteStoreRows(ws.StationFolder(Station), "0001", {{At(2005, 3, 2, 12), 4, 0}}, 9000);
    data = Open("0001");
    double next = At(2005, 3, 5);
    ASSERT_EQ(ExportDbase3(*data, info, p, end, next), "");

    const TDbfFile table(info.ExportPath + "/odexport.dbf");
    struct TRow {
        double Date;
        QString Time;
        double Value;
        bool operator==(const TRow&) const = default;
    };
    std::vector<TRow> rows;
    for (int r = 0; r < table.RecordCount(); ++r) {
        EXPECT_EQ(table.Text(r, "OD_MSNR"), Station);
        EXPECT_EQ(table.Text(r, "OD_GBNR"), "0001");
        EXPECT_EQ(table.Text(r, "OD_FLAG"), "");
        rows.push_back({table.Date(r, "OD_DATE"), table.Text(r, "OD_TIME"), table.Number(r, "OD_WERT")});
    }
    EXPECT_EQ(rows, std::vector<TRow>({{At(2005, 3, 1), "12:00:00", 1.5},
                                       {At(2005, 3, 1), "24:00:00", 2.25},
                                       {At(2005, 3, 2), "06:00:00", -3},
                                       {At(2005, 3, 2), "12:00:00", 4}}));

    info.ExportPath += "/below";
    QFile blocker(info.ExportPath);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(ExportDbase3(*data, info, p, end, next),
              "Tabelle " + info.ExportPath + "/odexport.dbf kann nicht geöffnet werden!");
}

// Values are kept in single precision; the table gets the value as the program shows it, not
// the float's binary remainder (71.8 is not 71.800003).
TEST_F(RoundTrip, DbaseValueCarriesTheShownValueWithoutSinglePrecisionNoise)
{
    WriteStoreRows(ws.StationFolder(Station), "0001",
                   {{At(2005, 3, 1, 12), 71.8, 0}, {At(2005, 3, 1, 13), -0.1, 0}, {At(2005, 3, 1, 14), 1234.567, 0}},
                   36000);
    info.FileName = "noise";
    auto data = Open("0001");
    double end = At(2005, 3, 5);
    ASSERT_EQ(ExportDbase3(*data, info, p, At(2005, 3, 1), end), "");
    const TDbfFile table(info.ExportPath + "/noise.dbf");
    QStringList texts;
    for (int r = 0; r < table.RecordCount(); ++r)
        texts << table.Text(r, "OD_WERT");
    EXPECT_EQ(texts, QStringList({"71.800000", "-0.100000", "1234.567000"})) << texts.join(" ").toStdString();
}
