/*
 * Writes contour exports into temporary folders and compares what is left on disk with bytes and
 * texts worked out by hand. An export is driven in a fixed order: Open, then BeginLevel, Line and
 * EndLevel for a level, then Close, after which the files are read back. RunExport keeps that
 * order, while StartFirstLine stops part-way, so that a test can see what an abandoned or failing
 * export leaves beside older files. The closing test runs the suite again under decimal-comma
 * locales, because numbers in the files must keep their decimal point whatever the user's
 * settings.
 */
#include "evaluation/contour/ContourExports.h"

#include "platform/dbase/DbfFile.h"
#include "tests/support/UserLocaleRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>

namespace {

// A file that cannot be opened reads as empty, so a missing export shows up as a failed comparison
// in the caller.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the number by shifts, so the result does not depend on the byte order of the machine.
// Four bytes must exist from offset on. The big-endian bytes 00 00 27 0A give 0x270A, which is
// 9994.
std::int32_t Int32At(const QByteArray& b, int offset, bool bigEndian)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Going through uint8_t first keeps a byte above 0x7F from being sign-extended and
        // flooding the higher bits.
        const auto byte = std::uint32_t(std::uint8_t(b[offset + i]));
        v |= bigEndian ? byte << (24 - 8 * i) : byte << (8 * i);
    }
    return std::int32_t(v);
}

// One contour line as parallel arrays: X[i] and Y[i] form a point, so both must have the same
// length.
struct TLine {
    std::vector<float> X;
    std::vector<float> Y;
};

// Two levels, one line each: 5 and 7 points.
TContourLevels TwoLevels(const QString& first, const QString& second)
{
    TContourLevels levels;
    // The colour holds red in its low byte: 0x0000FF comes out as FF 00 00 in the Visor file and
    // as FF0000FF in KML. The flag marks the level for labelling, which the Visor test relies on
    // to get one text from two levels.
    levels.Append({first, true, 0x0000FF});
    levels.Append({second, false, 0x00FF00});
    return levels;
}

// The coordinates are whole or half numbers, exact in float and double, so the tests can compare
// them without a tolerance. Together they span x 0 to 8 and y -7 to 10.
const std::vector<TLine> TwoLines = {
    {{0, 1, 2, 3, 4}, {10, 10, 10, 10, 10}},
    {{5, 5.5f, 6, 6.5f, 7, 7.5f, 8}, {-1, -2, -3, -4, -5, -6, -7}},
};

// Pairs lines with levels by index, so lines needs at least as many entries as levels. A failed
// ASSERT returns from this helper but not from the calling test, which goes on to its own checks.
void RunExport(TContourExport& exporter, const TContourLevels& levels, const std::vector<TLine>& lines)
{
    ASSERT_TRUE(exporter.Open()) << exporter.Error().toStdString();
    for (std::size_t i = 0; i < levels.Items().size(); ++i) {
        exporter.BeginLevel(int(i), levels.Items()[i], LevelValue(levels.Items()[i].Text));
        exporter.Line(lines[i].X, lines[i].Y);
        exporter.EndLevel();
    }
    ASSERT_TRUE(exporter.Close()) << exporter.Error().toStdString();
}

// An export of format into dir under name, all else as the options start.
TContourExportOptions ExportIn(const QTemporaryDir& dir, const QString& name, int format = cfShape)
{
    TContourExportOptions options;
    options.Format = format;
    options.Folder = dir.path();
    options.FileName = name;
    return options;
}

TEST(ContourExports, ShapeFileRecordsOffsetsAndLengths)
{
    QTemporaryDir dir;
    const TContourExportOptions options = ExportIn(dir, "Isolinie");
    const TContourLevels levels = TwoLevels(QStringLiteral("2.5"), QStringLiteral("3.0"));
    TContourExport exporter(options, levels);
    RunExport(exporter, levels, TwoLines);

    const QByteArray shp = ReadAll(dir.filePath("Isolinie.shp"));
    const QByteArray shx = ReadAll(dir.filePath("Isolinie.shx"));
    // A polyline record takes 8 bytes of header, 48 of fixed content with one part, and 16 per
    // point: 8 + 48 + 5 * 16 = 136 and 8 + 48 + 7 * 16 = 168. The index holds its 100-byte header
    // and 8 bytes per record.
    ASSERT_EQ(shp.size(), 100 + 136 + 168);
    ASSERT_EQ(shx.size(), 116);
    EXPECT_EQ(Int32At(shp, 0, true), 9994);
    // Lengths and offsets count 16-bit words: 404 bytes are 202 words, and the 116 bytes of the
    // index are 58.
    EXPECT_EQ(Int32At(shp, 24, true), 202);
    EXPECT_EQ(Int32At(shx, 24, true), 58);
    // The format mixes byte orders: the fields above are big-endian, while version, shape type and
    // coordinates are little-endian.
    EXPECT_EQ(Int32At(shp, 28, false), 1000);
    EXPECT_EQ(Int32At(shp, 32, false), 3);
    EXPECT_EQ(shp.mid(36, 32), shx.mid(36, 32));
    EXPECT_EQ(Int32At(shp, 100, true), 1);
    EXPECT_EQ(Int32At(shp, 104, true), 64);
    // The second record starts at byte 100 + 136 = 236. Its content length leaves out the 8 header
    // bytes: 160 bytes are 80 words.
    EXPECT_EQ(Int32At(shp, 236, true), 2);
    EXPECT_EQ(Int32At(shp, 240, true), 80);
    // Index entries repeat where a record starts and how long its content is, again in words: 100
    // / 2 = 50 and 236 / 2 = 118. A mismatch with the main file would send readers to the wrong
    // place.
    EXPECT_EQ(Int32At(shx, 100, true), 50);
    EXPECT_EQ(Int32At(shx, 104, true), 64);
    EXPECT_EQ(Int32At(shx, 108, true), 118);
    EXPECT_EQ(Int32At(shx, 112, true), 80);

    // Read back by another program's library, with the attributes beside.
    SHPHandle handle = SHPOpen(dir.filePath("Isolinie").toLocal8Bit().constData(), "rb");
    ASSERT_NE(handle, nullptr);
    int count = 0;
    int type = 0;
    double minimum[4] = {};
    double maximum[4] = {};
    SHPGetInfo(handle, &count, &type, minimum, maximum);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(type, SHPT_ARC);
    EXPECT_EQ(minimum[0], 0);
    EXPECT_EQ(minimum[1], -7);
    EXPECT_EQ(maximum[0], 8);
    EXPECT_EQ(maximum[1], 10);
    // The library counts shapes from 0, unlike the record numbers in the file, so 1 is the
    // seven-point line.
    SHPObject* second = SHPReadObject(handle, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nVertices, 7);
    EXPECT_EQ(second->padfX[1], 5.5);
    EXPECT_EQ(second->padfY[6], -7);
    // The object read belongs to the caller and is released separately from the handle.
    SHPDestroyObject(second);
    SHPClose(handle);
    TDbfFile table(dir.filePath("Isolinie.dbf"));
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_NEAR(table.Number(0, QStringLiteral("ISOLEVEL")), 2.5, 1e-9);
    EXPECT_EQ(table.Text(1, QStringLiteral("TEXT")), QStringLiteral("3.0"));
    EXPECT_FALSE(QFile::exists(dir.filePath("Isolinie.dbf.part")));
}

TEST(ContourExports, ShapeFileWithoutLinesKeepsTheEmptyBox)
{
    QTemporaryDir dir;
    TContourExportOptions options;
    // The trailing slash differs from what ExportIn passes, so both ways of writing a folder are
    // covered.
    options.Folder = dir.path() + QLatin1Char('/');
    options.FileName = QStringLiteral("empty");
    TContourLevels levels;
    TContourExport exporter(options, levels);
    ASSERT_TRUE(exporter.Open());
    ASSERT_TRUE(exporter.Close());
    QByteArray expected;
    // Minimum x and y, then maximum x and y. No point has narrowed the box, so the minimum still
    // lies above the maximum.
    for (double v : {9999999999.0, 9999999999.0, -9999999999.0, -9999999999.0})
        AppendDouble(expected, v, false);
    EXPECT_EQ(ReadAll(dir.filePath("empty.shp")).mid(36, 32), expected);
}

// The file is closed when the QFile goes out of scope, so the bytes are on disk before the export
// under test starts.
void WriteOldFile(const QString& path, const QByteArray& bytes)
{
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(bytes);
}

// Opens the export and hands it the first level's line; the caller closes it or not.
void StartFirstLine(TContourExport& exporter, const TContourLevels& levels)
{
    ASSERT_TRUE(exporter.Open());
    exporter.BeginLevel(0, levels.Items()[0], 2.5f);
    // EndLevel is not called here, so a Close that follows meets a level still in progress.
    exporter.Line(TwoLines[0].X, TwoLines[0].Y);
}

TEST(ContourExports, AnUnfinishedExportLeavesTheOldFiles)
{
    QTemporaryDir dir;
    WriteOldFile(dir.filePath("Isolinie.shp"), "old");
    const TContourLevels levels = TwoLevels(QStringLiteral("2.5"), QStringLiteral("3.0"));
    {
        // The end of this block destroys the exporter without Close. The checks after it need
        // that: the old content must survive and no half-written file may remain.
        TContourExport exporter(ExportIn(dir, "Isolinie"), levels);
        StartFirstLine(exporter, levels);
    }
    EXPECT_EQ(ReadAll(dir.filePath("Isolinie.shp")), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Isolinie.shp")});
}

// A folder in place of the index file stops even root from writing it.
TEST(ContourExports, ShapeSetWithAnUnwritableIndexKeepsTheOldSetAndNamesTheIndex)
{
    QTemporaryDir dir;
    // Each old file holds its own name as content, which would also reveal one file put in
    // another's place.
    for (const char* name : {"Iso.shp", "Iso.dbf"})
        WriteOldFile(dir.filePath(name), name);
    // The inner folder keeps Iso.shx from being empty, so a plain removal of the folder cannot
    // clear the way either.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Iso.shx/inside"));
    const TContourExportOptions options = ExportIn(dir, "Iso");
    const TContourLevels levels = TwoLevels(QStringLiteral("2.5"), QStringLiteral("3.0"));
    TContourExport exporter(options, levels);
    StartFirstLine(exporter, levels);
    EXPECT_FALSE(exporter.Close());
    // The error text is just the full path of the file that could not be written.
    EXPECT_EQ(exporter.Error(), dir.filePath("Iso.shx"));
    EXPECT_EQ(ReadAll(dir.filePath("Iso.shp")), QByteArray("Iso.shp"));
    EXPECT_EQ(ReadAll(dir.filePath("Iso.dbf")), QByteArray("Iso.dbf"));
    // QDir::Files leaves out folders, so the blocking Iso.shx is not in this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Iso.dbf", "Iso.shp"}));

    // Once the index can be written, the whole set is replaced and nothing is left beside it.
    ASSERT_TRUE(QDir(dir.filePath("Iso.shx")).removeRecursively());
    TContourExport again(options, levels);
    RunExport(again, levels, TwoLines);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"Iso.dbf", "Iso.shp", "Iso.shx"}));
    EXPECT_EQ(ReadAll(dir.filePath("Iso.shp")).size(), 100 + 136 + 168);
    EXPECT_EQ(TDbfFile(dir.filePath("Iso.dbf")).RecordCount(), 2);
}

TEST(ContourExports, ShapeSetReplacementLeavesTheUsersSideFilesAlone)
{
    QTemporaryDir dir;
    // These names look like leftovers or backups of an export, yet they belong to the user. Only
    // Iso.shp is a real target and may be replaced; an export that used a fixed side name such as
    // Iso.dbf.part would destroy one of the others.
    const char* const own[] = {"Iso.shp", "Iso.shp.old", "Iso.dbf.old", "Iso.shx.part", "Iso.dbf.part"};
    for (const char* name : own)
        WriteOldFile(dir.filePath(name), name);
    const TContourLevels levels = TwoLevels(QStringLiteral("2.5"), QStringLiteral("3.0"));
    TContourExport exporter(ExportIn(dir, "Iso"), levels);
    RunExport(exporter, levels, TwoLines);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"Iso.dbf", "Iso.dbf.old", "Iso.dbf.part", "Iso.shp", "Iso.shp.old", "Iso.shx",
                           "Iso.shx.part"}));
    for (const char* name : own)
        if (QByteArray(name) != "Iso.shp")
            EXPECT_EQ(ReadAll(dir.filePath(name)), QByteArray(name));
    EXPECT_EQ(ReadAll(dir.filePath("Iso.shp")).size(), 100 + 136 + 168);
}

TEST(ContourExports, VisorLinesStylesAndTexts)
{
    QTemporaryDir dir;
    TContourExportOptions options = ExportIn(dir, "iso", cfVisor);
    options.Label = true;
    options.Multicolour = true;
    options.VisorLayer = 7;
    options.VisorLineWidth = 2;
    options.VisorScaledText = false;
    // The comma is deliberate: the label in the Visor file must read 2.5.
    const TContourLevels levels = TwoLevels(QStringLiteral("2,5"), QStringLiteral("3.0"));
    TContourExport exporter(options, levels);
    RunExport(exporter, levels, TwoLines);
    // The first number counts objects, texts included, which is why the second line is number 3.
    // Then come the layer and, at the end of a line's header, its point count, so "3 7 6 7" has
    // layer 7 and seven points. The label stands at the first point of its line, and the lines'
    // CONTEXT carries the width 2 set above.
    const QByteArray expected = "1 7 6 5\r\n"
                                "0.00 10.00\r\n1.00 10.00\r\n2.00 10.00\r\n3.00 10.00\r\n4.00 10.00\r\n"
                                "CONTEXT 2 FF 00 00 00 00 00 00 00 0\r\n"
                                "2 7 5 0.00 10.00 0 0 \"2.5\" Arial 12\r\n"
                                "CONTEXT 1 FF 00 00 00 00 00 00 00 0\r\n"
                                "3 7 6 7\r\n"
                                "5.00 -1.00\r\n5.50 -2.00\r\n6.00 -3.00\r\n6.50 -4.00\r\n7.00 -5.00\r\n7.50 -6.00\r\n"
                                "8.00 -7.00\r\n"
                                "CONTEXT 2 00 FF 00 00 00 00 00 00 0\r\n";
    EXPECT_EQ(ReadAll(dir.filePath("iso.vdb")), expected);
}

TEST(ContourExports, KmlPlacemarksEscapedTextsAndLegend)
{
    QTemporaryDir dir;
    // The spaces and the ampersand test two rules: the KML file keeps the name as given, while the
    // legend image drops the outer spaces. The link to the image must also escape the ampersand.
    TContourExportOptions options = ExportIn(dir, " A&B ", cfKml);
    options.Multicolour = true;
    options.KmlLegend = true;
    options.KmlLineWidth = 3;
    const TContourLevels levels = TwoLevels(QStringLiteral("<2,5>"), QStringLiteral("3.0"));
    TContourExport exporter(options, levels);
    const std::vector<TLine> lines = {{{0.1f, 1, 2, 3, 4}, {10, 10, 10, 10, 10}}, TwoLines[1]};
    RunExport(exporter, levels, lines);
    const QString kml = QString::fromUtf8(ReadAll(dir.filePath(" A&B .kml")));
    EXPECT_TRUE(kml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                              "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n<Document>\r\n"
                                              " <ScreenOverlay>\r\n")));
    EXPECT_TRUE(kml.contains(QStringLiteral("   <href>A&amp;B.png</href>\r\n")));
    // The name counts levels from 0, and the description keeps the level's text, comma included,
    // with the angle brackets escaped.
    EXPECT_TRUE(kml.contains(QStringLiteral(" <Placemark>\r\n  <description>Isoline &lt;2,5&gt;</description>\r\n"
                                            "  <name>Isoline0</name>\r\n  <Style>\r\n    <geomScale>3</geomScale>\r\n"
                                            "    <geomColor>FF0000FF</geomColor>\r\n")));
    EXPECT_TRUE(kml.contains(QStringLiteral("    <geomColor>FF00FF00</geomColor>")));
    // 0.1f is widened to double and written with 15 significant digits, so the float's rounding
    // error becomes visible.
    EXPECT_TRUE(kml.contains(QStringLiteral("    <coordinates>\r\n    0.100000001490116,10,0\r\n")));
    EXPECT_TRUE(kml.endsWith(QStringLiteral("  </GeometryCollection>\r\n </Placemark>\r\n</Document>\r\n</kml>\r\n")));
    const QImage legend(dir.filePath("A&B.png"));
    EXPECT_EQ(legend.size(), QSize(40, 32));
}

TEST(ContourExports, KmlWithoutColoursHasNoLegend)
{
    QTemporaryDir dir;
    TContourExportOptions options = ExportIn(dir, "iso", cfKml);
    options.KmlLegend = true;
    options.KmlColour = 0x0000FF;
    const TContourLevels levels = TwoLevels(QStringLiteral("1.0"), QStringLiteral("2.0"));
    TContourExport exporter(options, levels);
    RunExport(exporter, levels, TwoLines);
    const QString kml = QString::fromUtf8(ReadAll(dir.filePath("iso.kml")));
    EXPECT_FALSE(kml.contains(QStringLiteral("ScreenOverlay")));
    // The levels carry red and green, so two red entries show that KmlColour replaced the second
    // level's own colour. Multicolour stays at its starting value here, and the legend requested
    // above is then left out.
    EXPECT_EQ(kml.count(QStringLiteral("<geomColor>FF0000FF</geomColor>")), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("iso.png")));
}

TEST(ContourExports, PointFileLines)
{
    QTemporaryDir dir;
    TPointFileWriter writer(dir.filePath("points.dat"));
    // The values cover three cases: a float with a visible rounding error, a large number that
    // must not turn into an exponent, and below a tiny one that must. Trailing zeros are dropped,
    // and the exponent is not padded.
    writer.Add({0.1f, 3500000, -2.5f});
    writer.Add({1e-7f, 2, 3});
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadAll(dir.filePath("points.dat")), QByteArray("\"x\",\"y\",\"z\"\r\n"
                                                              "0.100000001490116 , 3500000 , -2.5\r\n"
                                                              "1.0000000116861E-7 , 2 , 3\r\n"));
}

} // namespace

// The shape sets, Visor, KML and point files above, written by a German and a French user.
TEST(ContourExportsUnderTheUsersLocale, FilesReadBackUnderADecimalCommaLocale)
{
    // The dot in the pattern keeps out this test's own suite, whose name also begins with
    // ContourExports, so the run does not select itself again.
    ExpectPassingUnderDecimalCommaLocales(QStringLiteral("ContourExports.*"));
}
