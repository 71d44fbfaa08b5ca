// A transfer that mirrors its values keeps them for the central database just before its store
// commits the days that hold them, and marks them stored just after, at the store's usual pace
// of commits: mirroring costs the store no extra commits.

#include "intake/raw/RawOracleExport.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace rawtest;

namespace {

// Records when values are written, kept and marked stored, and what the store holds meanwhile.
class TCommitWitness : public IRawOracleExportService {
public:
    explicit TCommitWitness(const TWorkspaceFixture& ws) : ws(ws) {}
    bool ExportEnabled() override { return true; }
    bool IsExcluded(int, const QString&, const QString&) override { return false; }
    QString WriteValue(int, const QString&, const QString&, int, int, double, double time) override
    {
        written.insert(std::ceil(time - 1e-6) - 1); // 24:00 belongs to the day before
        return {};
    }
    void KeepBatch() override
    {
        ++keeps;
        // None of the days written since the last keep stands in the store yet.
        const std::set<double> stored = StoredDays();
        for (double day : written)
            if (!kept.contains(day) && stored.contains(day))
                ++storedBeforeKept;
        kept = written;
    }
    void BatchStored() override
    {
        ++marks;
        storedWhenMarked = StoredDays() == kept;
    }
    std::set<double> StoredDays() const
    {
        std::set<double> stored;
        for (const TStoredRow& row : ReadStore(ws, "0001"))
            stored.insert(row.Day);
        return stored;
    }

    const TWorkspaceFixture& ws;
    std::set<double> written, kept;
    int keeps = 0, marks = 0, storedBeforeKept = 0;
    bool storedWhenMarked = false;
};

QByteArray QuarterHourDays(QDate first, int days)
{
    QByteArray text = "K01100000012K012      00\r\nK80020  V105\r\nK85 0001    K06 12340001\r\n"
                      "K100110 0 00K18 00:15:00K20        2\r\n";
    for (QDate day = first; day < first.addDays(days); day = day.addDays(1)) {
        text += "K30 " + day.toString("dd.MM.yy").toLatin1() + "\r\n";
        for (int i = 0; i < 96; ++i)
            text += QByteArray::number(100 + i, 16).rightJustified(4, '0').toUpper();
        text += "\r\n";
    }
    return text + "K23      0 1\r\n";
}

} // namespace

TEST(RawMirrorCommit, AMirroredTransferOfManyDaysCommitsAtTheStoresPaceKeepingEachDayFirst)
{
    TWorkspaceFixture ws;
    AddTransferStation(ws);
    TCommitWitness witness(ws);
    TService<IRawOracleExportService>::Register(&witness);
    constexpr int Days = 300;
    const TRawTransferResult result = Transfer(ws, QuarterHourDays(QDate(2025, 1, 1), Days));
    TService<IRawOracleExportService>::Register(nullptr);
    EXPECT_EQ(result.Code, "");
    EXPECT_EQ(result.DaysStored, Days);
    EXPECT_EQ(witness.written.size(), size_t(Days));
    // 256 days a commit (or one each 2 s), not one a day.
    EXPECT_GE(witness.keeps, 2);
    EXPECT_LE(witness.keeps, 10);
    EXPECT_EQ(witness.marks, witness.keeps);
    EXPECT_EQ(witness.storedBeforeKept, 0);
    EXPECT_TRUE(witness.storedWhenMarked);
    EXPECT_EQ(witness.StoredDays(), witness.kept);
}
