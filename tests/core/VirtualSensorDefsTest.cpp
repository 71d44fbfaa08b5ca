/*
 * Checks the fixed-width text cells and the table rows that hold a virtual sensor's definition.
 * The first tests build or parse single header and source cells in memory, with the exact columns
 * spelled out. The fixture tests write whole definitions into a temporary station folder and read
 * them back, covering replacement, rollback and defaults. The arrays for formulas and sources are
 * used from index 1 to 6.
 */
#include "core/base/MessageService.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/VirtualSensorDefs.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// gtest finds this printer by argument-dependent lookup, so it stands in the global namespace
// beside QString and not in the unnamed one below.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Pads with blanks but does not cut, so a built cell must match in its trailing blanks and total
// length as well.
QString Cell(const char* columns, int width)
{
    return QString::fromLatin1(columns).leftJustified(width, QLatin1Char(' '));
}

// Collects log lines while in scope. The sink writes through this object's address, so the
// destructor must put the previous sink back.
class TLogLines {
public:
    TLogLines()
    {
        previous = SetProgramLogSink([this](const QString& line) { lines << line; });
    }
    ~TLogLines() { SetProgramLogSink(previous); }
    QStringList lines;

private:
    TProgramLogSink previous;
};

}  // namespace

TEST(VirtualSensorDefs, DefaultsOfEachKind)
{
    TViFormel formula;
    // Slot 1 starts without a condition, while slots 2 to 6 start with the text False.
    for (int i = 1; i <= 6; i++) {
        EXPECT_EQ(formula.Formula[i], "0");
        EXPECT_TRUE(formula.SourceInterpolate[i]);
        EXPECT_TRUE(formula.SourceStation[i].isEmpty());
        EXPECT_EQ(formula.Condition[i], i == 1 ? QString() : QString("False"));
    }
    EXPECT_EQ(formula.Y0, 0);
    EXPECT_EQ(TViTimeCorrection().CorrectionUnit, 1);

    for (int kind = 1; kind <= 4; kind++) {
        auto def = CreateVirtualDefinition(kind);
        ASSERT_TRUE(def);
        EXPECT_EQ(def->VirtualType(), kind);
        EXPECT_EQ(def->Clone()->VirtualType(), kind);
    }
    EXPECT_FALSE(CreateVirtualDefinition(0));
    EXPECT_FALSE(CreateVirtualDefinition(5));
    // The name is SCV, the kind digit and the sensor number padded to four digits, so 10 and 0010
    // share a table. A number with path characters throws.
    EXPECT_EQ(VirtualDefTableName(1, "10"), "SCV10010");
    EXPECT_THROW(VirtualDefTableName(2, "../x"), std::exception);
}

TEST(VirtualSensorDefs, GoldenHeaderAndSourceCells)
{
    TViFormel formula;
    formula.Y0 = -2.5f;
    formula.ValidFrom = 45000.25;
    formula.InvalidSourceMode = 2;
    formula.SourceStation[1] = "0000004711";
    formula.SourceSensor[1] = "0010";
    formula.SourceInterpolate[1] = false;
    formula.SourceParam[1] = 3;
    formula.SourceOffset[1] = 0.5;
    // Y0 is right-aligned in columns 1-25, ValidFrom in 26-50, and the mode stands in 51. The four
    // characters of -2.5 therefore follow 21 blanks.
    EXPECT_EQ(BuildVirtualHeaderCell(formula), Cell("                     -2.5"
                                                    "                 45000.25"
                                                    "2",
                                                    200));
    // Station in columns 1-10, sensor in 11-14, T or F for interpolation in 15, parameter in 16,
    // offset right-aligned in 17-41. An unused source leaves the first 14 blank but still writes
    // the rest.
    EXPECT_EQ(BuildVirtualSourceCell(formula, 1), Cell("00000047110010F3                      0.5", 200));
    EXPECT_EQ(BuildVirtualSourceCell(formula, 2), Cell("              T0                        0", 200));

    TViETA eta;
    eta.ValidFrom = 44927;
    eta.EtaParam = 7;
    eta.InvalidSourceMode = 1;
    eta.SourceStation[2] = "0000000001";
    eta.SourceSensor[2] = "0002";
    EXPECT_EQ(BuildVirtualHeaderCell(eta), Cell("                    44927"
                                                "71",
                                                50));
    EXPECT_EQ(BuildVirtualSourceCell(eta, 2), Cell("00000000010002", 50));  // no details for ETA

    TViTabelle table;
    table.TableParam = 12;  // one column: "9"
    // TableParam has a single column, so 12 is written as 9, the largest digit that fits. The 0
    // behind it is the mode.
    EXPECT_EQ(BuildVirtualHeaderCell(table), Cell("                        0"
                                                  "90",
                                                  200));

    TViTimeCorrection correction;
    correction.InvalidSourceMode = 1;
    correction.CorrectionMode = 2;
    correction.CorrectionUTC = 1;
    correction.CorrectionUnit = 60;
    // Columns 26 to 28 hold the source mode, CorrectionMode and CorrectionUTC (1, 2, 1); the unit
    // is right-aligned in 29-38.
    EXPECT_EQ(BuildVirtualHeaderCell(correction), Cell("                        0"
                                                       "121"
                                                       "        60",
                                                       100));
}

TEST(VirtualSensorDefs, ParsingHeaderCells)
{
    TViTimeCorrection correction;
    ParseVirtualHeaderCell(Cell("                    44927"
                                "121",
                                100),
                           correction, "test");
    EXPECT_EQ(correction.ValidFrom, 44927);
    EXPECT_EQ(correction.CorrectionMode, 2);
    EXPECT_EQ(correction.CorrectionUnit, 1);  // blank columns 29-38

    TLogLines log;
    TViFormel formula;
    // The unreadable Y0 becomes 0 and is logged with the table name passed in; the 25 blanks of
    // ValidFrom log nothing.
    ParseVirtualHeaderCell(Cell("                      abc"
                                "                         "
                                "1",
                                200),
                           formula, "SCV10010");
    EXPECT_EQ(formula.Y0, 0);
    EXPECT_EQ(formula.ValidFrom, 0);  // blank: from the beginning, no message
    EXPECT_EQ(formula.InvalidSourceMode, 1);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("SCV10010") && log.lines[0].contains("Y0")) << log.lines[0].toStdString();

    log.lines.clear();
    ParseVirtualHeaderCell(Cell("", 200), formula, "SCV10010");  // a blank Y0 is reported too
    ASSERT_EQ(log.lines.size(), 1);
    ParseVirtualHeaderCell(Cell("                        1"
                                "                     1,5x",
                                200),
                           formula, "SCV10010");
    EXPECT_EQ(formula.Y0, 1);
    EXPECT_EQ(formula.ValidFrom, 0);
    EXPECT_EQ(log.lines.size(), 2);

    TViTabelle table;
    // Reading accepts unpadded numbers, surrounding blanks and a decimal comma: 0,25 gives 0.25.
    // The numbers are trimmed, not zero-filled.
    ParseVirtualSourceCell(Cell(" 4711     10  F9                     0,25", 200), 1, table);
    EXPECT_EQ(table.SourceStation[1], "4711");
    EXPECT_EQ(table.SourceSensor[1], "10");
    EXPECT_FALSE(table.SourceInterpolate[1]);
    EXPECT_EQ(table.SourceParam[1], 9);
    EXPECT_EQ(table.SourceOffset[1], 0.25);
}

// Each test gets its own station folder, whose name sets the last two digits of 0000004711 behind
// a dot.
class VirtualDefTables : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/00000047.11/"; }
    void SetUp() override { QDir().mkpath(folder()); }

    int RowCount(const QString& name)
    {
        TTable table;
        table.DatabaseName = folder();
        table.TableName = name;
        table.Open();
        return table.RecordCount();
    }
};

TEST_F(VirtualDefTables, WriteTwiceKeepsOneDefinition)
{
    TViFormel first;
    first.Formula[1] = "X1+X2";
    first.SourceStation[1] = "0000004711";
    first.SourceSensor[1] = "0001";
    WriteVirtualDefinition(dir.path() + "/00000047.11/", "0010", first);

    TViFormel second;
    second.Y0 = 1.5f;
    second.ValidFrom = 45000.5;
    second.Formula[2] = "X2*2";
    second.Condition[2] = "X1>5";
    second.SourceStation[2] = "0000004712";
    second.SourceSensor[2] = "0002";
    second.SourceOffset[2] = -1.0 / 24;
    // The short number 10 must reach the table of 0010. Seven rows are one header and six sources;
    // 14 would mean the first definition was left in place.
    WriteVirtualDefinition(folder(), "10", second);
    EXPECT_EQ(RowCount("SCV10010"), 7);

    TViFormel read;
    ASSERT_TRUE(ReadVirtualDefinition(folder(), "0010", read));
    EXPECT_EQ(read.Y0, 1.5f);
    EXPECT_EQ(read.ValidFrom, 45000.5);
    // The first write had set formula 1 and source 1, so their default values here show that
    // nothing of it remains.
    EXPECT_EQ(read.Formula[1], "0");
    EXPECT_EQ(read.Formula[2], "X2*2");
    EXPECT_EQ(read.Condition[2], "X1>5");
    EXPECT_EQ(read.Condition[3], "False");
    EXPECT_EQ(read.SourceStation[1], "");
    EXPECT_EQ(read.SourceStation[2], "0000004712");
    // -1/24 has no finite decimal form, so the trip through text is compared with a tolerance; 1.5
    // and 45000.5 are exact.
    EXPECT_NEAR(read.SourceOffset[2], -1.0 / 24, 1e-14);

    TViETA eta;
    EXPECT_FALSE(ReadVirtualDefinition(folder(), "0010", eta));  // no SCV2 table
}

TEST_F(VirtualDefTables, FailedRewriteKeepsTheOldDefinition)
{
    // An old table without the formula columns: refilling fails half-way and must roll back.
    TTable table;
    table.DatabaseName = folder();
    table.TableName = "SCV10020";
    table.FieldDefs = {TFieldDef{"SENSOR", TFieldType::String, 200, false}};
    table.CreateTable();
    table.Open();
    table.Append();
    // The old row holds Y0 = 7 and the new definition the default 0, so the value read at the end
    // tells which one survived.
    table.FieldByName("SENSOR").SetAsString(Cell("                        7", 200));
    table.Post();
    table.Close();

    TViFormel def;
    EXPECT_ANY_THROW(WriteVirtualDefinition(folder(), "0020", def));
    EXPECT_EQ(RowCount("SCV10020"), 1);
    TViFormel read;
    ASSERT_TRUE(ReadVirtualDefinition(folder(), "0020", read));
    EXPECT_EQ(read.Y0, 7);
}

TEST_F(VirtualDefTables, SensorRecordWithoutDefinitionTableReadsDefaults)
{
    ASSERT_EQ(CreateSensorTable(folder(), 0), 1);
    TSsParameter p;
    InitSensorParams("0030", p);
    p.VirtualType = vtFormula;
    ASSERT_TRUE(WriteSensorParams(folder(), "0030", p, 0));  // no definition: no table written
    TSsParameter read;
    ASSERT_TRUE(ReadSensorParams(nullptr, folder(), "0030", 0, read));
    ASSERT_TRUE(read.VirtualDef.As<TViFormel>());
    EXPECT_EQ(read.VirtualDef.As<TViFormel>()->Formula[6], "0");

    // The variable still holds the formula object here; after type 0 is written and read back into
    // it, that object must be gone.
    read.VirtualType = 0;
    ASSERT_TRUE(WriteSensorParams(folder(), "0030", read, 0));
    ASSERT_TRUE(ReadSensorParams(nullptr, folder(), "0030", 0, read));
    EXPECT_FALSE(read.VirtualDef);
}
