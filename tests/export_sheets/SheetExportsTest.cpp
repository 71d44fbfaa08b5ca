/*
 * Writes sensor series to xlsx workbooks and checks the rows, file rights, errors and leftover
 * files. The usual path is to fill a TTestStore, open a cursor on it, export to out.xlsx in a
 * temporary folder and compare the rows that Rows reads back through Python. The SheetExports
 * fixture skips its tests when that reader is not available. The rights tests stand outside the
 * fixture because they look only at the files' mode and need no reader. The last test runs three
 * of the others again under decimal comma locales.
 */
#include "core/base/LangTexts.h"
#include "core/series/MonitoringTable.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/sheets/SensorColumnsText.h"
#include "export/sheets/SheetExports.h"
#include "platform/sheet/Workbook.h"
#include "tests/support/SheetReadBack.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/export_sheets/GappedSensors.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/UserLocaleRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace seriestest;

namespace {

class SheetExports : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so the tests need no check of their
    // own.
    void SetUp() override
    {
        if (SheetReaderPython().isEmpty())
            GTEST_SKIP() << "python3 with openpyxl is needed to read workbooks back";
    }

    QString Path(const QString& name = QStringLiteral("out.xlsx")) const { return out.filePath(name); }
    // A row comes back as one string, its cells joined by " | " and a number followed by its
    // format in braces: 2 written with one decimal reads "2{0.0}".
    QStringList Rows() const { return ReadSheetRows(Path()); }
    // Only the workbook itself is left in the folder: no part files of the writer.
    QStringList Files() const { return QDir(out.path()).entryList(QDir::Files); }

    static TSsParameter Parameter(const QString& name, int decimals)
    {
        TSsParameter p;
        p.Name = name;
        p.Decimals = decimals;
        return p;
    }

    QTemporaryDir out;
};

TEST_F(SheetExports, SingleValuesAfterStartUpToEndWithInvalidAsText)
{
    TTestStore store;
    // The quality code 0x1000 marks the 13:00 value as invalid, so its row shows "---" and not 99.
    // The 15:00 value lies past the end and must not appear.
    store.Write({{At(2005, 3, 1, 12), 12.5, 0},
                 {At(2005, 3, 1, 13), 99, 0x1000},
                 {At(2005, 3, 1, 14), 7.125, 0},
                 {At(2005, 3, 1, 15), 8, 0}},
                0);
    auto data = store.Open();
    const TSsParameter p = Parameter("Pegel", 2);
    // The value at start itself is left out, the one at end is written.
    EXPECT_EQ(ExportSensorToExcel(*data, evSingleValues, esMean, p, At(2005, 3, 1, 12), At(2005, 3, 1, 14), Path()),
              "");
    // 7.125 comes back as 7.13, rounded to the parameter's two decimals.
    EXPECT_EQ(Rows(), QStringList({"2005-03-01 13:00:00 | ---", "2005-03-01 14:00:00 | 7.13{0.00}"}));
    EXPECT_EQ(Files(), QStringList({"out.xlsx"}));
}

TEST_F(SheetExports, MonthlyTotalsOnePerMonthDatedOnTheFirst)
{
    TTestStore store;
    std::vector<TValueRow> rows;
    // One day of hourly values is stored in each of four months, while the range runs from 15
    // January to 10 April.
    for (double day : {At(2005, 1, 20), At(2005, 2, 10), At(2005, 3, 5), At(2005, 4, 2)})
        for (const TValueRow& row : HourlyDay(day, [](int) { return 1.0; }))
            rows.push_back(row);
    store.Write(rows);
    auto data = store.Open();
    const TSsParameter p = Parameter("Regen", 1);
    EXPECT_EQ(ExportSensorToExcel(*data, evMonthlyValues, esSum, p, At(2005, 1, 15), At(2005, 4, 10), Path()), "");
    const QStringList sheet = Rows();
    // January is dated on the 1st although the range starts on the 15th. April has values on the
    // 2nd, but its month is cut off by the range's end and gets no row.
    ASSERT_EQ(sheet.size(), 3) << sheet.join('\n').toStdString();
    EXPECT_TRUE(sheet[0].startsWith("2005-01-01 00:00:00 | "));
    EXPECT_TRUE(sheet[1].startsWith("2005-02-01 00:00:00 | "));
    EXPECT_TRUE(sheet[2].startsWith("2005-03-01 00:00:00 | "));
    for (const QString& row : sheet)
        EXPECT_TRUE(row.endsWith("{0.0}")) << row.toStdString();
}

// Rows run to the last time of any sensor; a sensor without a value at a row's time leaves its cell
// empty.
TEST_F(SheetExports, SensorsSideBySideRunToTheLastSensorsEnd)
{
    TTestStore a, b, c;
    a.Write({{At(2005, 3, 1, 1), 1, 0}, {At(2005, 3, 1, 2), 2, 0}, {At(2005, 3, 1, 3), 3, 0}}, 0);
    b.Write({{At(2005, 3, 1, 1), 10, 0}}, 0);
    // C is the only sensor with a value at 04:00, so it alone decides where the rows end. Its
    // invalid first value tests that "---" stays distinct from the empty cell of a missing value.
    c.Write({{At(2005, 3, 1, 1), 100, 0x1000}, {At(2005, 3, 1, 2), 200, 0}, {At(2005, 3, 1, 3), 300, 0},
             {At(2005, 3, 1, 4), 400, 0}},
            0);
    auto da = a.Open(), db = b.Open(), dc = c.Open();
    const TSsParameter pa = Parameter("A", 0), pb = Parameter("B", 1), pc = Parameter("C", 2);
    // The end of 0 asks for rows up to the last stored time of the sensors.
    EXPECT_EQ(ExportSensorsToExcel({{da.get(), &pa}, {db.get(), &pb}, {dc.get(), &pc}}, At(2005, 3, 1), 0, Path()),
              "");
    EXPECT_EQ(Rows(), QStringList({LangText(956) + " | A | B | C",
                                   "2005-03-01 01:00:00 | 1{0} | 10{0.0} | ---",
                                   "2005-03-01 02:00:00 | 2{0} |  | 200{0.00}",
                                   "2005-03-01 03:00:00 | 3{0} |  | 300{0.00}",
                                   "2005-03-01 04:00:00 |  |  | 400{0.00}"}));
}

// After a gap in one sensor every row still shows each sensor's value of that row's time.
TEST_F(SheetExports, SensorsWithDifferentGapsAndIntervalsAreMatchedByTime)
{
    TGappedSensors gapped;
    auto b = gapped.Stores[0].Open(), a = gapped.Stores[1].Open();
    EXPECT_EQ(ExportSensorsToExcel({{b.get(), &gapped.Parameters[0]}, {a.get(), &gapped.Parameters[1]}},
                                   TGappedSensors::Day(), 0, Path()),
              "");
    QStringList expected{LangText(956) + " | B | A"};
    // The formats follow the parameters' decimals in the same order: one for B, none for A.
    const char* formats[] = {"{0.0}", "{0}"};
    // Rows are expected only at times when a sensor has a value. At 12:30 B is in its gap and A
    // has only full hours, so there is no row; minute 1440 is written as 2 March 00:00:00.
    for (int minute : gapped.Minutes()) {
        QString row = TGappedSensors::TimeOf(minute).toString("yyyy-MM-dd HH:mm:ss");
        for (int i = 0; i < 2; ++i) {
            const auto value = gapped.Values[i].find(minute);
            // A missing B leaves an empty cell between two separators, as at minute 1440:
            // "2005-03-02 00:00:00 |  | 24{0}". A missing A leaves a separator at the end, which
            // the loop below removes.
            row += " | " + (value == gapped.Values[i].end() ? QString() : QString::number(value->second) + formats[i]);
        }
        while (row.endsWith(" | ")) // the read-back leaves out empty cells at the end of a row
            row.chop(3);
        expected << row;
    }
    EXPECT_EQ(Rows().join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(SheetExports, ThirtySensorsRunPastColumnZ)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 1), 4, 0}}, 0);
    std::vector<std::unique_ptr<TBinSensorData>> cursors;
    std::vector<TSsParameter> params;
    std::vector<TSheetSensor> sensors;
    for (int i = 0; i < 30; ++i) {
        cursors.push_back(store.Open());
        params.push_back(Parameter(QStringLiteral("S%1").arg(i + 1), 0));
    }
    // The pointers are taken in a second loop because params may move its elements while it grows;
    // an address taken in the first loop could dangle.
    for (int i = 0; i < 30; ++i)
        sensors.push_back({cursors[i].get(), &params[i]});
    EXPECT_EQ(ExportSensorsToExcel(sensors, 0, At(2005, 3, 2), Path()), "");
    const QStringList sheet = Rows();
    ASSERT_EQ(sheet.size(), 2);
    const QStringList heading = sheet[0].split(" | ");
    // The time column comes first, so sensor n stands at index n and thirty sensors make 31
    // headings.
    ASSERT_EQ(heading.size(), 31);
    EXPECT_EQ(heading[26], "S26"); // column AA
    EXPECT_EQ(heading[30], "S30"); // column AE
    EXPECT_EQ(sheet[1].count("4{0}"), 30);
}

TEST_F(SheetExports, MonitoringColumnsReadTheFirstColumnsRows)
{
    TSensorCollection collection(out.path());
    collection.AddSensor("1");
    collection.AddSensor("2");
    collection.CreateTable("SHEET");
    for (int m = 1; m <= 3; ++m) {
        // The values are set first and AppendRow then stores them under its time, which gives
        // three rows one minute apart. Only the second sensor's value at minute 2 is marked
        // invalid.
        collection.SetValue("1", 0, float(m));
        collection.SetValue("2", m == 2 ? 0x1000 : 0, float(10 * m));
        collection.AppendRow(At(2005, 3, 1, 0, m));
    }
    const TSsParameter p1 = Parameter("Temp", 1), p2 = Parameter("pH", 2);
    // The start equals the time of the first row, and the start is exclusive, so the sheet begins
    // at 00:02. The views come from the collection, which has to live until the export is done.
    EXPECT_EQ(ExportSensorsToExcel({{collection.View(0), &p1}, {collection.View(1), &p2}}, At(2005, 3, 1, 0, 1), 0,
                                   Path()),
              "");
    EXPECT_EQ(Rows(), QStringList({LangText(956) + " | Temp | pH", "2005-03-01 00:02:00 | 2{0.0} | ---",
                                   "2005-03-01 00:03:00 | 3{0.0} | 30{0.00}"}));
}

// A new workbook gets the rights a text export gets, so others on a shared folder can open it; a
// replaced one keeps its own.
TEST(SheetExportRights, AWorkbookIsSharedLikeATextExport)
{
    QTemporaryDir out;
    TTestStore store;
    store.Write({{At(2005, 3, 1, 1), 4, 0}}, 0);
    auto data = store.Open();
    TSsParameter p;
    const QString book = out.filePath("out.xlsx"), text = out.filePath("out.txt");
    ASSERT_EQ(ExportSensorToExcel(*data, evSingleValues, esMean, p, 0, At(2005, 3, 2), book), "");
    ASSERT_EQ(ExportSensorsToText({{data.get(), &p}}, {}, 0, 0, 3, text), "");
    EXPECT_EQ(QFile::permissions(book), QFile::permissions(text));
    // This needs a umask that leaves others the right to read, such as 022.
    EXPECT_TRUE(QFile::permissions(book) & QFileDevice::ReadOther);

    // These rights differ from those of a new file, as others may not read, so a replacement that
    // took the default rights would be noticed.
    const QFileDevice::Permissions kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(book, kept));
    ASSERT_EQ(ExportSensorToExcel(*data, evSingleValues, esMean, p, 0, At(2005, 3, 2), book), "");
    // Qt also reports the current user's access as ReadUser and WriteUser. They were not part of
    // the rights set above, so they are masked out before comparing.
    EXPECT_EQ(QFile::permissions(book) & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
              kept);
}

// New exports, text and workbook alike, get the rights the umask gives any new file.
TEST(SheetExportRights, NewExportsFollowTheUmask)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 1), 4, 0}}, 0);
    auto data = store.Open();
    TSsParameter p;
    // The expected mode is 0666 without the bits of the mask: 0666 without 022 leaves 0644. All
    // the numbers are octal.
    for (const auto& [mask, expected] : {std::pair{077, 0600}, {002, 0664}, {022, 0644}}) {
        // The trace prints the mask in decimal, so 077 shows as 63 and 022 as 18.
        SCOPED_TRACE(mask);
        // A new folder for each mask makes both files new; a replaced workbook would keep the
        // rights from the pass before.
        QTemporaryDir out;
        const QString book = out.filePath("out.xlsx"), text = out.filePath("out.txt");
        // The umask holds for the whole process. It is put back before the first ASSERT, since a
        // failing ASSERT leaves the function at once and would pass the changed mask on to later
        // tests.
        const mode_t previous = ::umask(mode_t(mask));
        const QString bookError =
            ExportSensorToExcel(*data, evSingleValues, esMean, p, 0, At(2005, 3, 2), book);
        const QString textError = ExportSensorsToText({{data.get(), &p}}, {}, 0, 0, 3, text);
        ::umask(previous);
        ASSERT_EQ(bookError, "");
        ASSERT_EQ(textError, "");
        for (const QString& path : {book, text}) {
            struct stat made {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &made), 0);
            // The mask 07777 drops the file type bits that st_mode also holds.
            EXPECT_EQ(made.st_mode & 07777, mode_t(expected)) << path.toStdString();
        }
    }
}

TEST_F(SheetExports, ErrorsNameTheFileAndLeaveNoWorkbook)
{
    TTestStore store;
    store.Write({{At(2005, 3, 1, 1), 4, 0}}, 0);
    auto data = store.Open();
    const TSsParameter p = Parameter("A", 0);
    const QString missing = out.filePath("no/such/folder/out.xlsx");
    const QString error = ExportSensorToExcel(*data, evSingleValues, esMean, p, 0, At(2005, 3, 2), missing);
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // An empty sensor list is an error, and so is one sensor more than MaxSheetSensors.
    EXPECT_FALSE(ExportSensorsToExcel({}, 0, 0, Path()).isEmpty());
    std::vector<TSheetSensor> tooMany(MaxSheetSensors + 1, TSheetSensor{data.get(), &p});
    EXPECT_FALSE(ExportSensorsToExcel(tooMany, 0, 0, Path()).isEmpty());
    // None of the failed exports may leave a file behind, neither a workbook nor a part file.
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(SheetExports, FailedWorkbookKeepsTheOlderFile)
{
    {
        QFile older(Path());
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    // The writer is used directly here, so that the failure comes after the workbook has been
    // opened and a good row written.
    TWorkbookWriter book;
    ASSERT_EQ(book.Open(Path()), "");
    book.WriteRow(0, {TSheetCell::TextOf("fine")});
    // Excel allows 32767 characters in a cell, so 40000 are too many. WriteRow's result is not
    // looked at; the error has to come out of Commit, which must then leave the target as it was.
    book.WriteRow(1, {TSheetCell::TextOf(QString(40000, u'x'))}); // beyond a cell's longest text
    EXPECT_FALSE(book.Commit().isEmpty());
    QFile older(Path());
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");
    EXPECT_EQ(Files(), QStringList({"out.xlsx"}));
}

TEST_F(SheetExports, StationSensorsInTheChosenOrderAndUnknownSensorsNamed)
{
    TWorkspaceFixture workspace;
    const QString alpha = "0000000001";
    for (const char* sensor : {"0001", "0002"})
        ASSERT_TRUE(CreateSensorDataStore(workspace.StationFolder(alpha), sensor, 0));
    WriteStoreRows(workspace.StationFolder(alpha), "0001", {{At(2005, 3, 1, 1), 1.5, 0}, {At(2005, 3, 1, 2), 2.5, 0}}, 0);
    WriteStoreRows(workspace.StationFolder(alpha), "0002", {{At(2005, 3, 1, 1), 20, 0}, {At(2005, 3, 1, 2), 21, 0}}, 0);
    // The sensors are asked for in the reverse of their number order, so the headings show whether
    // the list decides: 0002 is Temperatur and has to come before 0001, Pegel.
    EXPECT_EQ(ExportStationSensorsToExcel(TWorkspaceFixture::Workspace, alpha, {"0002", "0001"}, At(2005, 3, 1),
                                          At(2005, 3, 2), Path()),
              "");
    const QStringList sheet = Rows();
    ASSERT_EQ(sheet.size(), 3) << sheet.join('\n').toStdString();
    EXPECT_EQ(sheet[0], LangText(956) + " | Temperatur | Pegel");
    // The row at index 2 is the one for 02:00, after the heading and 01:00. Its first value is 21
    // from sensor 0002, so the values follow the same order as the headings.
    EXPECT_TRUE(sheet[2].startsWith("2005-03-01 02:00:00 | 21")) << sheet[2].toStdString();

    const QString other = Path("other.xlsx");
    // Sensor 0001 exists and 0009 does not; one unknown sensor is enough to fail the whole export,
    // and no file may be left.
    const QString error =
        ExportStationSensorsToExcel(TWorkspaceFixture::Workspace, alpha, {"0001", "0009"}, 0, 0, other);
    EXPECT_TRUE(error.contains("0009")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(other));
}

} // namespace

// The workbooks above, written by a German and a French user, hold numbers with a point.
TEST(SheetExportsUnderTheUsersLocale, WorkbooksReadBackUnderADecimalCommaLocale)
{
    // This test does not use the fixture, so it has to check for the reader itself.
    if (SheetReaderPython().isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is needed to read workbooks back";
    // The tests are picked by name, joined with colons as in a googletest filter. The compiler
    // does not check these names, so a renamed test has to be changed here too.
    ExpectPassingUnderDecimalCommaLocales(QStringLiteral(
        "SheetExports.SingleValuesAfterStartUpToEndWithInvalidAsText:SheetExports.MonthlyTotalsOnePerMonthDatedOnTheFirst:"
        "SheetExports.SensorsSideBySideRunToTheLastSensorsEnd"));
}
