// The DVWK 123 precipitation file and the SANDRE records, byte for byte against files written by
// hand from the formats' descriptions, and the compression of overfull precipitation days.

#include "core/base/ProgramFolder.h"
#include "export/formats/DvwkExport.h"
#include "export/formats/ExportWriters.h"
#include "export/formats/SandreExport.h"
#include "tests/export_formats/FormatTestFixture.h"

#include <numeric>

using namespace seriestest;

namespace {

long long AmountSum(const std::vector<TDvwkPair>& pairs)
{
    return std::accumulate(pairs.begin(), pairs.end(), 0LL,
                           [](long long sum, const TDvwkPair& pair) { return sum + pair.Amount; });
}

double Minutes(int day, int hour, int minute)
{
    return RoundToMilliseconds(At(2005, 3, day, hour, minute));
}

} // namespace

TEST_F(FormatTest, DvwkDaysWithMergedRunsMissingPeriodsAndEmptyDays)
{
    store.Write({{Minutes(1, 7, 45), 0.2, 0},
                 {Minutes(1, 7, 50), 0.2, 0},
                 {Minutes(1, 7, 55), 0.2, 0},
                 {Minutes(1, 8, 0), 0.5, 0},
                 {Minutes(1, 9, 0), 0, 0},
                 {Minutes(1, 10, 0), 1, 0x2000},
                 {Minutes(1, 10, 30), 0.1, 0x2000},
                 {Minutes(1, 11, 0), 1, 0x2000},
                 {Minutes(1, 11, 30), 0.1, 0},
                 {Minutes(2, 3, 0), 0.3, 0},
                 {Minutes(3, 12, 0), 1, 0},
                 {Minutes(4, 8, 0), 0, 0}},
                3000);
    p.Easting = 3512345.7f;
    p.Northing = 5412345;
    p.Height1 = 123.9f;
    info.ExportType = etDvwk123;
    auto data = store.Open();
    double end = At(2005, 3, 5);
    EXPECT_EQ(RunExportWriter(*data, info, p, At(2005, 3, 1, 10), end), "");
    EXPECT_EQ(Written(), Golden("dvwk123.txt")) << Written().toStdString();
}

// Valid and missing values by turns leave 720 pairs that no tolerance merges (every pair is a gap
// code or next to one): the day is written whole as two records, and the next day follows.
TEST_F(FormatTest, DvwkDayBeyondItsPairsIsWrittenWholeAndTheExportGoesOn)
{
    std::vector<TValueRow> rows;
    for (int k = 1; k <= 480; ++k)
        rows.push_back({RoundToMilliseconds(At(2005, 3, 1, 7, 30) + k * 3 / 1440.0), 0.1, k % 2 ? 0x2000 : 0});
    rows.push_back({Minutes(2, 12, 0), 0.5, 0});
    store.Write(rows, 1800);
    info.ExportType = etDvwk123;
    auto data = store.Open();
    double end = At(2005, 3, 3);
    EXPECT_EQ(RunExportWriter(*data, info, p, At(2005, 3, 1), end), "");
    EXPECT_EQ(Written(), Golden("dvwk123_overfull.txt")) << Written().toStdString();
}

// A run of 300 × 0.30 (one pair of 9000, past the codes' figures) and 700 amounts of 0.13 and
// 0.21 by turns, which no tolerance merges: the day is split into two records whose totals, in
// tenths, add up to the day's 20900 hundredths.
TEST_F(FormatTest, DvwkSplitDayRecordsAddUpToTheDayTotal)
{
    std::vector<TValueRow> rows;
    for (int k = 1; k <= 1000; ++k)
        rows.push_back({RoundToMilliseconds(At(2005, 3, 1, 7, 30) + k / 1440.0),
                        k <= 300 ? 0.3 : (k % 2 ? 0.13 : 0.21), 0});
    store.Write(rows, 600);
    info.ExportType = etDvwk123;
    auto data = store.Open();
    double end = At(2005, 3, 2);
    ASSERT_EQ(RunExportWriter(*data, info, p, At(2005, 3, 1), end), "");
    std::vector<int> totals;
    for (const QByteArray& line : Written().split('\n'))
        if (line.mid(14, 2) == " 1")
            totals.push_back(line.mid(48, 4).trimmed().toInt());
    EXPECT_EQ(totals, (std::vector<int>{2064, 26}));
    EXPECT_TRUE(Written().contains("12309000")) << Written().toStdString();
}

TEST(DvwkCompression, MergesUntilTheDayFitsKeepingItsTotal)
{
    // 700 pairs of 5 and 0 two minutes apart: the dry pairs between showers go first.
    std::vector<TDvwkPair> showers;
    for (int k = 0; k < 700; ++k)
        showers.push_back({k % 2 ? 0 : 5, 2 * k});
    // Equal amounts nine minutes apart: merged within the widest minute tolerance.
    std::vector<TDvwkPair> spread;
    for (int k = 0; k < 700; ++k)
        spread.push_back({20, 9 * k});
    for (std::vector<TDvwkPair>* pairs : {&showers, &spread}) {
        const long long total = AmountSum(*pairs);
        const std::vector<TDvwkPair> head(pairs->begin(), pairs->begin() + 5);
        EXPECT_TRUE(CompressDvwkPairs(*pairs));
        EXPECT_LE(pairs->size(), DvwkMaxPairs);
        EXPECT_EQ(AmountSum(*pairs), total);
        EXPECT_EQ(std::vector<TDvwkPair>(pairs->begin(), pairs->begin() + 5), head);
    }

    // Amounts too different to merge, then equal amounts twelve minutes apart: the minute
    // tolerance stops at ten, so they stay apart and nothing is lost.
    std::vector<TDvwkPair> sparse;
    for (int k = 0; k < 590; ++k)
        sparse.push_back({k % 2 ? 10 : 100, k});
    for (int k = 0; k < 110; ++k)
        sparse.push_back({50, 600 + 12 * k});
    const long long sparseTotal = AmountSum(sparse);
    EXPECT_FALSE(CompressDvwkPairs(sparse));
    EXPECT_GT(sparse.size(), DvwkMaxPairs);
    EXPECT_EQ(AmountSum(sparse), sparseTotal);

    std::vector<TDvwkPair> fits(DvwkMaxPairs, TDvwkPair{5, 1});
    EXPECT_TRUE(CompressDvwkPairs(fits));
    EXPECT_EQ(fits.size(), DvwkMaxPairs);

    std::vector<TDvwkPair> gaps;
    for (int k = 0; k < 240; ++k)
        for (int code : {DvwkMissingBegins, DvwkMissingEnds, 10})
            gaps.push_back({code, k * 5});
    EXPECT_FALSE(CompressDvwkPairs(gaps));
    EXPECT_EQ(gaps.size(), 720u);
}

class SandreTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        savedProgramDir = ProgramDir();
        SetProgramDir(out.path());
        QFile codes(out.path() + "/FichierSandre.txt");
        ASSERT_TRUE(codes.open(QIODevice::WriteOnly));
        codes.write("0000009999=FR999\r\n0000001234=FR123\r\n");
        codes.close();
        store.Write({{At(2005, 3, 1, 10), 1.5, 0},
                     {At(2005, 3, 1, 10, 15), 2.25, 0x4000},
                     {At(2005, 3, 1, 10, 30), 9, 0x2000},
                     {At(2005, 3, 1, 10, 45), -0.5, 0}},
                    9000);
        info.FileName = "out.san";
        info.SandrePrefix = "CQT";
        p.Tolerance = 2;
    }
    void TearDown() override
    {
        SetProgramDir(savedProgramDir);
        FormatTest::TearDown();
    }
    QString Run(int type, double end = At(2005, 3, 2))
    {
        auto data = store.Open();
        info.ExportType = type;
        return RunExportWriter(*data, info, p, At(2005, 3, 1), end);
    }
    QString savedProgramDir;
};

TEST_F(SandreTest, SingleValuesFramedByHeaderAndFooterWithContinuityAndQuality)
{
    EXPECT_EQ(Run(etSandre), "");
    EXPECT_EQ(Written(), Golden("sandre.san")) << Written().toStdString();

    info.SandrePrefix = "cpz";
    EXPECT_EQ(Run(etSandre), "");
    const QList<QByteArray> lines = Written().split('\n');
    EXPECT_EQ(lines[4], "cpz|FR123|01032005|10:00|1.50|2|9||1|\r");
    EXPECT_EQ(lines[7], "FIN|ZUVcpz.SAN|8|\r");

    ProgramOptions.Header = "KOPF";
    ProgramOptions.Footer = "ENDE|*|\r\nZWEI";
    EXPECT_EQ(Run(etSandre), "");
    EXPECT_TRUE(Written().startsWith("KOPF|01032005|02032005|\r\ncpz|")) << Written().toStdString();
    EXPECT_TRUE(Written().endsWith("|1|\r\nENDE|cpz|\r\nZWEI|6|\r\n")) << Written().toStdString();
}

TEST_F(SandreTest, CompleteDaysOnlyAsAggregates)
{
    info.ValueType = evDailyValues;
    info.SourceType = esSum;
    EXPECT_EQ(Run(etSandre, At(2005, 3, 3)), "");
    const QByteArray records = "CQT|FR123|01032005||3.25|2|9|\r\nFIN|ZUVCQT.SAN|6|\r\n";
    EXPECT_TRUE(Written().endsWith("DEB|01032005|03032005|\r\n" + records)) << Written().toStdString();

    EXPECT_EQ(Run(etSandreBrgm, At(2005, 3, 3)), "");
    EXPECT_EQ(Written(), "FR123;01/03/2005 00:00;3.25;2;1;4;;\r\n");
}

TEST_F(SandreTest, BrgmLevelAndWaterQualityLayouts)
{
    p.UsageType = 2;
    EXPECT_EQ(Run(etSandreBrgm), "");
    EXPECT_EQ(Written(), "FR123;01/03/2005 10:00;1.50;2;1;4;;\r\n"
                         "FR123;01/03/2005 10:15;2.25;2;1;4;;\r\n"
                         "FR123;01/03/2005 10:45;-0.50;2;1;4;;\r\n");
    p.UsageType = 5;
    p.Unit = " mg/l ";
    info.StationNumber = "0000005555"; // not in the list: the number itself
    EXPECT_EQ(Run(etSandreBrgm, At(2005, 3, 1, 10)), "");
    EXPECT_EQ(Written(), "0000005555;1;01/03/2005;0012;0012;1.50;mg/l;;;;;;1;;;;;4;275;23;3;;;;;;;;;;;\r\n");
}
