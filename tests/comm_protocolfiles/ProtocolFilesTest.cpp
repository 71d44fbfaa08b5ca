/*
 * Pins what AppendProtocolFile does to the file on disk, to the texts held for printers and to the
 * viewer service. ProtocolLogs, the registered service and the log sink outlive a single test, so
 * the logs are reset before they are checked, and the service and sink are released before the
 * local objects behind them go away.
 */
#include "comm/protocolfiles/ProtocolFiles.h"

#include "core/base/MessageService.h"
#include "shell/AlarmList.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper, so a failed open marks the test as failed but the caller
// runs on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class RecordingViews : public IProtocolFileViewService {
public:
    void RefreshViewer(const QString& fileName) override { refreshed << fileName; }
    QStringList refreshed;
};

} // namespace

TEST(ProtocolFiles, CutToTheLastPartOnlyAboveOneMebibyte)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("KAZAL000.TXT");
    QByteArray content(ProtocolFileLimit + 1, 'a');
    content.replace(content.size() - ProtocolFileKeptPart, 1, "B"); // first byte of the kept part
    Write(big, content);
    // The size is tested before the text is added: one byte above the limit cuts the file to its
    // kept part, then the 3 new bytes follow.
    AppendProtocolFile(big, 0, "new");
    const QByteArray after = Bytes(big);
    ASSERT_EQ(after.size(), ProtocolFileKeptPart + 3);
    EXPECT_EQ(after.front(), 'B');
    EXPECT_TRUE(after.endsWith("new"));

    const QString exact = dir.filePath("KALML000.TXT");
    Write(exact, QByteArray(ProtocolFileLimit, 'a'));
    AppendProtocolFile(exact, 0, "x");
    EXPECT_EQ(Bytes(exact).size(), ProtocolFileLimit + 1);
}

TEST(ProtocolFiles, PrinterTextsAndViewers)
{
    QTemporaryDir dir;
    RecordingViews views;
    TService<IProtocolFileViewService>::Register(&views);
    ProtocolLogs = {};
    AppendProtocolFile(dir.filePath("a.txt"), 2, "line\r\n");
    AppendProtocolFile(dir.filePath("a.txt"), 0, "more\r\n");
    TService<IProtocolFileViewService>::Register(nullptr);
    EXPECT_EQ(Bytes(dir.filePath("a.txt")), "line\r\nmore\r\n");
    // Printer numbers count from 1 and 0 means no printer, so the text for printer 2 lands at
    // index 1.
    EXPECT_EQ(ProtocolLogs[0], "");
    EXPECT_EQ(ProtocolLogs[1], "line\r\n");
    EXPECT_EQ(ProtocolLogs[2], "");
    EXPECT_EQ(views.refreshed, QStringList({dir.filePath("a.txt"), dir.filePath("a.txt")}));
}

TEST(ProtocolFiles, UnwritableFileIsLoggedAndThePrinterStillGetsTheText)
{
    QStringList lines;
    auto previous = SetProgramLogSink([&](const QString& line) { lines << line; });
    ProtocolLogs = {};
    AppendProtocolFile("/nonexistent-folder/x/KAZAL001.TXT", 1, "text");
    // Restored before the ASSERT, which could return while the sink still refers to the local
    // list.
    SetProgramLogSink(previous);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("KAZAL001.TXT"));
    EXPECT_EQ(ProtocolLogs[0], "text");
}
