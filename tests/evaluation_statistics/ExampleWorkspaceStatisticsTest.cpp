/*
 * Computes April 2024 by two independent routes for each series file of a freshly created example
 * workspace: once from the day blocks, once by scanning the values. Total, mean and extremes must
 * match.
 */
#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "evaluation/statistics/RangeStatistics.h"
#include "shell/ExampleWorkspace.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The month figures read from the day blocks agree with a scan of the values for every series of
// the example workspace.
TEST(ExampleWorkspaceStatistics, MonthFiguresAgreeWithTheValueScan)
{
    QTemporaryDir dir;
    const double endDay = EncodeDate(2024, 5, 1);
    ASSERT_TRUE(CreateExampleWorkspace(dir.path(), endDay));
    const double first = EncodeDate(2024, 4, 1);
    const double next = endDay;
    int series = 0;
    QDirIterator it(ExampleWorkspaceFolder(dir.path()), {"SSD*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // The series name is the file name without its three-letter prefix SSD.
        TBinSensorData data(file.absolutePath() + "/", file.fileName().mid(3), TDisplayChainParams{});
        TPeriodStatistic stat;
        TPeriodExtremes ext;
        CalcMonthStatistic(data, vkMean, stat, first, ext, 0, nullptr);
        EXPECT_EQ(stat.Flags, 0) << file.filePath().toStdString();
        const double sum = CalcRangeSum(data, rmSum, 1, first, next);
        // The tolerance is relative, but never below 1e-6, so sums near zero can still pass.
        EXPECT_NEAR(stat.Total, sum, 1e-6 * std::max(1.0, std::abs(sum))) << file.filePath().toStdString();
        float mean = 0, minimum = 0, maximum = 0;
        double minTime = 0, maxTime = 0;
        // The end lies one step past midnight, so a value stamped 1 May 00:00, the end of 30
        // April, is inside.
        CalcRangeStatistic(data, rmSum, 1, first, next + 1.0 / TenthsPerDay, mean, minimum, maximum, minTime,
                           maxTime);
        EXPECT_FLOAT_EQ(ext.SubMax, maximum) << file.filePath().toStdString();
        EXPECT_FLOAT_EQ(ext.SubMin, minimum) << file.filePath().toStdString();
        EXPECT_NEAR(stat.Mean, mean, 1e-3 * std::max(1.0f, std::abs(mean))) << file.filePath().toStdString();
        ++series;
    }
    // Without this, a search that found no files would pass unnoticed.
    EXPECT_GT(series, 3);
}
