// What the writers produce reads back through the system's own readers: a UVF file through the
// UVF import, a raw K-record file through the raw-data transfer and the raw pool.

#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "export/engine/ExportInfo.h"
#include "export/formats/RawKRecordExport.h"
#include "export/formats/UvfExport.h"
#include "intake/import/ImportEngine.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "platform/dbase/DbfFile.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QDir>
#include <QFile>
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

    TImportRequest request;
    request.WorkspacePath = ws.WorkspaceFolder();
    request.ImportType = 1;
    request.FileName = info.ExportPath + "/" + info.FileName;
    request.StationSensor = Station + "/0002";
    request.NoOriginals = true;
    const TImportResult result = ImportFile(request);
    ASSERT_TRUE(result.Ok()) << result.Text.toStdString();
    EXPECT_EQ(Values("0002", 0x1000), Values("0001", 0x3000));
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
