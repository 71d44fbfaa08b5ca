/*
 * Sets up, runs and reads back raw-data transfers in a temporary workspace. A test first calls
 * AddTransferStation, then Transfer, which writes its text to the raw file and hands that file to
 * TransferRawFile, and finally ReadStore. The shared Station constant ties the steps together:
 * sensors, target and store folder refer to the same station. ReadStore goes to the index table
 * and data file themselves, so tests see the stored pointers and flags too.
 */
#include "tests/intake_raw/RawTransferTestUtil.h"

#include "core/db/WorkspaceTables.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/table/Table.h"
#include "core/db/WorkspaceTables.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace rawtest {

std::vector<TStoredRow> ReadStore(const TWorkspaceFixture& ws, const QString& sensor)
{
    const QString folder = ws.StationFolder(Station);
    std::vector<TStoredRow> rows;
    // A sensor without a data file yields no rows, and its index is then not opened.
    if (!QFile::exists(DataFilePath(folder, sensor)))
        return rows;
    TSensorDataFile file(DataFilePath(folder, sensor), TSensorDataFile::TMode::Read);
    TTable index;
    index.DatabaseName = folder;
    index.TableName = DayIndexTableName(sensor);
    index.ReadOnly = true;
    index.Open();
    for (index.First(); !index.Eof(); index.Next()) {
        TStoredRow row;
        row.Day = index.FieldByName("SSV_DATE").AsDateTime();
        row.Pointer = index.FieldByName("SSV_PTR").AsInteger();
        row.Flags = index.FieldByName("SSV_FLAGS").AsInteger();
        unsigned char bytes[DayBlockHeaderSize];
        // The index pointer is the byte offset of the block header, whose Count tells how many
        // records to read.
        file.ReadAt(row.Pointer, bytes, DayBlockHeaderSize);
        row.Block.Header = DecodeDayBlockHeader(bytes);
        std::vector<unsigned char> buffer;
        ReadDayBlockRecords(file, row.Pointer, row.Block.Header.Count, buffer);
        for (int i = 0; i < row.Block.Header.Count; ++i)
            row.Block.Records.push_back(DecodeValueRecord(buffer.data() + size_t(i) * ValueRecordSize));
        rows.push_back(row);
    }
    return rows;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray RawFixture(const QString& name)
{
    return FileBytes(TestDataPath("intake/raw/" + name));
}

void AddSensor(TWorkspaceFixture& ws, const QString& number, int interval, int usage)
{
    TSsParameter p;
    InitSensorParams(number, p);
    p.Name = number;
    // Interval 0 makes the sensor aperiodic; 9000 stands for 15 minutes, so the unit is a tenth of
    // a second.
    p.Aperiodic = interval == 0 ? 1 : 0;
    p.Interval = interval;
    p.UsageType = usage;
    p.PlausiMax = 1000;
    p.PlausiMin = -1000;
    ws.AddSensor(Station, p);
}

void AddTransferStation(TWorkspaceFixture& ws)
{
    ws.AddStation(Station, "Raw");
    AddSensor(ws, "0001", 9000);
    AddSensor(ws, "0003", 0);
}

QString RawFilePath(const TWorkspaceFixture& ws)
{
    return DefaultRawFolder(ws.WorkspaceFolder()) + "ED000";
}

TRawTransferResult Transfer(const TWorkspaceFixture& ws, const QByteArray& text, const QString& sensor,
                            bool keep)
{
    QDir().mkpath(DefaultRawFolder(ws.WorkspaceFolder()));
    QFile out(RawFilePath(ws));
    // WriteOnly truncates, so a second transfer in the same workspace replaces the earlier text.
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        throw std::runtime_error("raw file not written");
    // Closing flushes the buffered bytes before the transfer opens the file by its name.
    out.close();
    TRawTransferRequest request;
    request.Workspace = TWorkspaceFixture::Workspace;
    request.RawFolder = DefaultRawFolder(ws.WorkspaceFolder());
    request.FileName = "ED000";
    request.KeepUntransferred = keep;
    if (!sensor.isEmpty()) {
        request.TargetStation = Station;
        request.TargetSensor = sensor;
    }
    return TransferRawFile(request);
}

} // namespace rawtest
