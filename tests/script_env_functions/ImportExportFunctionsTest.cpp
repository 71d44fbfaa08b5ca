// Values imported from a script's text into a sensor, and a sensor's values exported to a file.

#include "core/base/LangTexts.h"
#include "script/env/functions/ImportExportFunctions.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <QFile>

// Works on the fixture's sensor 0001, whose own values end with 10 January, so the imported lines
// of 11 January do not meet existing ones.
TEST_F(FunctionScriptTest, ImportValuesStoresTheLines)
{
    const std::string result =
        Run("Print(ImportValues('11.01.2024;01:00:00;7' + #13#10 + '11.01.2024;02:00:00;9', '1', '1'))");
    // Finding the plus at position 0 means the result starts with it. Success begins with a plus,
    // a refused import with a minus.
    EXPECT_EQ(result.rfind("+", 0), 0u) << result;
    // Reads the second imported line back through the script functions: 02:00 holds 9.
    EXPECT_EQ(Run("SetSensor('1', '1'); RefreshDatabase; Print(Value(EncodeDate(2024, 1, 11) + EncodeTime(2, "
                  "0, 0, 0)))"),
              "9,00");
    // Without a sensor the text's header must name one.
    const std::string headerProblem = ("-" + LangText(623)).toStdString();
    EXPECT_EQ(Run("Print(ImportValues('11.01.2024;03:00:00;7'))"), headerProblem);
    // A station that looks like a path gets the same answer as no sensor at all.
    EXPECT_EQ(Run("Print(ImportValues('11.01.2024;03:00:00;7', '../1', '1'))"), headerProblem);
}

TEST_F(FunctionScriptTest, ImportValuesNamesTheLinesItCouldNotRead)
{
    // The good first line is still imported, so the result starts with a plus although the second
    // line has an unreadable date.
    const QString result = QString::fromStdString(
        Run("Print(ImportValues('11.01.2024;05:00:00;7' + #13#10 + 'xx.01.2024;06:00:00;9', '1', '1'))"));
    const QStringList lines = result.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << result.toStdString();
    EXPECT_TRUE(lines[0].startsWith('+')) << result.toStdString();
    // After the success line come the text with the count of unread lines, 1, and then the line's
    // number, 2, with the part that could not be read.
    EXPECT_EQ(lines.mid(1), (QStringList{LangText1(8120, "1"), LangText2(8100, "2", "xx.01.2024")}));
}

TEST_F(FunctionScriptTest, ExportDataWritesTheSensorsValues)
{
    const QString file = workspace.WorkspaceFolder() + "out.txt";
    EXPECT_EQ(Run("ExportData('" + file +
                  "', EncodeDate(2024, 1, 10) + EncodeTime(2, 0, 0, 0),"
                  "EncodeDate(2024, 1, 10) + EncodeTime(4, 0, 0, 0), '1', '1')"),
              "");
    const QByteArray first = ReadAll(file);
    // The period excludes its start and includes its end: from 02:00 to 04:00 the values of 03:00
    // and 04:00 are written, but not the 2.
    EXPECT_EQ(first, "3,000\r\n4,000\r\n");
    EXPECT_EQ(Run("ExportData('" + file +
                  "', EncodeDate(2024, 1, 10) + EncodeTime(2, 0, 0, 0),"
                  "EncodeDate(2024, 1, 10) + EncodeTime(4, 0, 0, 0), '1', '1', 'text', True)"),
              "");
    // The last argument True appends. The doubled content also shows that the format text equals
    // the default.
    EXPECT_EQ(ReadAll(file), first + first);
    EXPECT_EQ(Run("ExportData('" + file + "', Now, Now, '1', '9')"),
              ("|Runtime Error: ExportData " + file +
               ": Cannot open Sensorconfiguration for 0000000001/0009 [line: 1, column: 1, pos: 1]")
                  .toStdString());
}

TEST_F(FunctionScriptTest, ExportDataWritesUvfAndZrxpFiles)
{
    // Begins with the quote that closes the file name and ends where the format name follows, so
    // it fits only between those two parts.
    const QString period = "', EncodeDate(2024, 1, 10) + EncodeTime(2, 0, 0, 0), "
                           "EncodeDate(2024, 1, 10) + EncodeTime(4, 0, 0, 0), '1', '1', ";
    const QString zrxp = workspace.WorkspaceFolder() + "out.zrx";
    EXPECT_EQ(Run("ExportData('" + zrxp + period + "'zrxp')"), "");
    const QByteArray first = ReadAll(zrxp);
    EXPECT_TRUE(first.startsWith("#")) << first.toStdString();
    EXPECT_TRUE(first.contains("\n20240110030000 3")) << first.toStdString();
    EXPECT_TRUE(first.contains("\n20240110040000 4")) << first.toStdString();
    EXPECT_FALSE(first.contains("20240110020000")) << "the period starts after its start";
    // The format name is accepted in upper case as well.
    EXPECT_EQ(Run("ExportData('" + zrxp + period + "'ZRXP', True)"), "");
    EXPECT_EQ(ReadAll(zrxp).count("20240110030000"), 2) << "appended";

    const QString uvf = workspace.WorkspaceFolder() + "out.uvf";
    EXPECT_EQ(Run("ExportData('" + uvf + period + "'uvf')"), "");
    const QList<QByteArray> lines = ReadAll(uvf).split('\n');
    // Four lines stand before the two values, and the assertion guards the index below. The time
    // has a two-digit year and no seconds: 2401100300 is 03:00 on 10 January 2024.
    ASSERT_GE(lines.size(), 6) << ReadAll(uvf).toStdString();
    EXPECT_TRUE(lines[4].startsWith("2401100300")) << ReadAll(uvf).toStdString();
}

namespace {

// Returns its arguments joined by bars, so the script's printed result shows what was passed on.
class TRecordingLinkTables : public ISensorLinkTableService {
public:
    QString BuildSensorLinkTable(const QString& link, int workspace, const QString& station,
                                 const QString& sessionId) override
    {
        return QStringLiteral("%1|%2|%3|%4").arg(link).arg(workspace).arg(station, sessionId);
    }
};

} // namespace

// The links carry the session the web server put into the context; the workspace is read as a
// number and the station padded.
TEST_F(FunctionScriptTest, CreateSensorLinkListPassesTheContextsSession)
{
    // No service is registered yet, which gives an empty text; the brackets make that visible.
    EXPECT_EQ(Run("Print('[' + CreateSensorLinkList('SENSOR.v3s', '1', '3') + ']')"), "[]");
    TRecordingLinkTables links;
    SensorLinkTableService::Register(&links);
    context->SessionId = QStringLiteral("s42");
    EXPECT_EQ(Run("Print(CreateSensorLinkList('SENSOR.v3s', '1', '3'))"), "SENSOR.v3s|1|0000000003|s42");
    // A workspace that is not a number becomes 0, and a station already padded stays as it is.
    EXPECT_EQ(Run("Print(CreateSensorLinkList('S.v3s', 'one', '0000000003'))"), "S.v3s|0|0000000003|s42");
    // The service lives on the stack, so it is unregistered before the test returns.
    SensorLinkTableService::Register(nullptr);
}
