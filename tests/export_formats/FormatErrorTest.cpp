// Every writer, reached by its export type code, says why it failed and leaves the old file as it
// was: a folder it cannot write into, a disk that fills while it writes.

#include "export/formats/CityOfficeWellExport.h"
#include "export/formats/ExportWriters.h"
#include "export/formats/MdPrecipitationExport.h"
#include "export/formats/OaDstExport.h"
#include "export/formats/OracleTextExport.h"
#include "export/formats/WafisReport.h"
#include "tests/export_formats/FormatTestFixture.h"

#include <QDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace seriestest;

namespace {

const int WriterTypes[] = {etFreeText, etUvf,  etGw1,     etLgd,    etRawRecords, etFbs,  etHzb,
                           etDvwk123,  etCodeau, etZrxp, etLabdus2, etSandre, etSandreBrgm, etLuwg, etFbsAllSensors};

class FormatErrors : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        WriteHzbTable(out.path());
        store.Write(HourlyDay(At(2005, 3, 1), [](int h) { return h * 1.5; }));
        info.WithDate = info.WithValue = true;
        info.Separator = ";";
        ASSERT_TRUE(QDir().mkpath(info.ExportPath));
        QFile old(Target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(OldText);
    }
    QString Run(int type)
    {
        auto data = store.Open();
        info.ExportType = type;
        double end = At(2005, 3, 2, 12);
        return RunExportWriter(*data, info, p, At(2005, 3, 1), end);
    }
    // Runs the writers in a child process whose files may not grow beyond a few bytes: every
    // write fails as on a full disk, whichever file system the test runs on. The number of
    // writers that reported success or changed the old file.
    int WrongOnAFullDisk(const std::function<QString(int)>& run, int count) const
    {
        return InChildProcess([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 100;
            int wrong = 0;
            for (int i = 0; i < count; ++i)
                if (run(i).isEmpty() || Written() != OldText)
                    ++wrong;
            return wrong;
        });
    }
    static constexpr const char* OldText = "old\r\n";
};

} // namespace

TEST_F(FormatErrors, EveryWriterRunsByItsTypeCode)
{
    for (int type : WriterTypes) {
        EXPECT_EQ(Run(type), "") << type;
        EXPECT_NE(Written(), OldText) << type;
    }
    SetLanguageOffset(10000);
    EXPECT_EQ(Run(15), "Export type 15 is not available.");
}

TEST_F(FormatErrors, AFolderThatCannotBeWrittenGivesTheErrorAndKeepsTheOldFile)
{
    // Root writes into any folder whatever its permissions say, but nobody creates files in /proc.
    const bool root = geteuid() == 0;
    if (root)
        info.ExportPath = "/proc/vantor-export";
    else
        ASSERT_TRUE(QFile::setPermissions(info.ExportPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    for (int type : WriterTypes) {
        EXPECT_FALSE(Run(type).isEmpty()) << type;
        info.Overwrite = !info.Overwrite; // appending or replacing
        EXPECT_FALSE(Run(type).isEmpty()) << type;
    }
    EXPECT_TRUE(Run(etZrxp).startsWith("Fehler: Exportdatei " + info.ExportPath + "/out.txt kann nicht"));
    SetLanguageOffset(10000);
    EXPECT_EQ(Run(etZrxp), "Error: Could not open export file " + info.ExportPath + "/out.txt");
    if (!root) {
        QFile::setPermissions(info.ExportPath,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(Written(), OldText);
        EXPECT_EQ(QDir(info.ExportPath).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(FormatErrors, AFullDiskGivesTheErrorAndKeepsTheOldFile)
{
    EXPECT_EQ(WrongOnAFullDisk([&](int i) { return Run(WriterTypes[i]); }, int(std::size(WriterTypes))), 0);
    EXPECT_EQ(Written(), OldText);
    EXPECT_EQ(QDir(info.ExportPath).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

// The writers the graph window calls with a target path of their own.
TEST_F(FormatErrors, WritersOfATargetPathSayWhyAndKeepTheOldFile)
{
    const std::function<QString(TSensorData&, const QString&)> writers[] = {
        [&](TSensorData& data, const QString& path) {
            return ExportOracleText(data, info.StationNumber, path, p, At(2005, 3, 1), At(2005, 3, 2));
        },
        [&](TSensorData& data, const QString& path) {
            return ExportOaDst(data, path, p, At(2005, 3, 1), At(2005, 3, 2));
        },
        [&](TSensorData& data, const QString& path) {
            return ExportMdPrecipitation(data, info.StationNumber, info.StationName, path, At(2005, 3, 1),
                                         At(2005, 3, 2));
        },
        [&](TSensorData& data, const QString& path) {
            return ExportWafisReport(data, info.StationNumber, info.SensorNumber, path, p.Unit);
        },
        [&](TSensorData& data, const QString& path) {
            return ExportAmtTavorn(data, info.StationNumber, path, p, At(2005, 3, 1), At(2005, 3, 2),
                                   [] { return true; });
        }};
    auto data = store.Open();
    for (const auto& writer : writers)
        EXPECT_FALSE(writer(*data, Target() + "/below-a-file.txt").isEmpty());

    EXPECT_EQ(WrongOnAFullDisk([&](int i) { return writers[i](*data, Target()); }, int(std::size(writers))),
              0);
    EXPECT_EQ(Written(), OldText);
}

TEST_F(FormatErrors, ARawExportIntoThePoolWhoseFolderCannotBeMadeSaysWhich)
{
    info.RawWithIndexFile = true;
    info.ExportPath = Target() + "/pool"; // below a file
    EXPECT_EQ(Run(etRawRecords), "Cannot create the folder " + info.ExportPath);
}
