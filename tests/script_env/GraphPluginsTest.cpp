// The graph window's plug-in runs: the context variables of graph and export plug-ins for a
// single graph and a multigraph, a run that reads them, and the window events a program left
// running hears while it lives.

#include "core/base/MessageService.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/GraphPlugins.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptEventHandlers.h"
#include "script/env/ScriptRuns.h"
#include "tests/script_env/ContextVarFunction.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Dates are counted in days with the time as the fraction, so Day + 0.5 is noon and Day + 10 /
// 24.0 is ten o'clock.
const double Day = 45413; // 2024-05-01

// Builds a context whose values can be told apart by curve: curve 2 has station 0000001002, sensor
// 0002 and the range 2 to 20. The single digit put into the names suits up to nine curves.
TGraphPluginContext Context(int curves)
{
    TGraphPluginContext c;
    c.Workspace = 2;
    c.Start = Day;
    c.End = Day + 1;
    for (int i = 1; i <= curves; ++i)
        c.Slots.push_back({QStringLiteral("000000100%1").arg(i), QStringLiteral("000%1").arg(i), 0x0000FF * i,
                           double(i), 10.0 * i});
    // The last curve is the active one, so with three curves the current sensor is 3.
    c.ActiveSensor = curves;
    c.YMin = -1;
    c.YMax = 5;
    // Rulers at 12:00 (3.5, the current one) and 10:00 (2.0).
    c.LeftRuler = {Day + 10 / 24.0, 2.0};
    c.RightRuler = {Day + 12 / 24.0, 3.5};
    // A copy of the right ruler, which must therefore be filled in first.
    c.CurrentRuler = c.RightRuler;
    return c;
}

// Turns the variables into a map of texts for lookup by name.
std::map<QString, QString> Texts(const TScriptVariables& variables)
{
    std::map<QString, QString> texts;
    for (const auto& [name, value] : variables) {
        // A map would silently keep one value for a repeated name, so a duplicate is reported
        // before it is stored.
        EXPECT_FALSE(texts.contains(name)) << name.toStdString();
        texts[name] = value.ToString();
    }
    return texts;
}

} // namespace

TEST(GraphPlugins, ASingleGraphGivesItsSensorRangeAndRulers)
{
    const auto vars = Texts(GraphPluginVariables(pkGraph, Context(1)));
    EXPECT_EQ(vars.at("_SENSORCOUNT"), "1");
    EXPECT_EQ(vars.at("_WORKSPACE"), "2");
    EXPECT_EQ(vars.at("_STATION1"), "0000001001");
    EXPECT_EQ(vars.at("_SENSOR1"), "0001");
    // Expected numbers and dates go through TVariant as well, so both sides are formatted the same
    // way whatever the decimal separator is.
    EXPECT_EQ(vars.at("_LEFTRULERVALUE"), TVariant(2.0).ToString());
    EXPECT_EQ(vars.at("_RIGHTRULERVALUE"), TVariant(3.5).ToString());
    EXPECT_EQ(vars.at("_CURRENTRULERVALUE"), TVariant(3.5).ToString());
    EXPECT_EQ(vars.at("_LEFTRULERTIME"), TVariant::FromDate(Day + 10 / 24.0).ToString());
    EXPECT_EQ(vars.at("_STARTTIME"), TVariant::FromDate(Day).ToString());
    EXPECT_EQ(vars.at("_YMAX"), TVariant(5.0).ToString());
    // With one curve the range comes as plain _YMIN and _YMAX. The numbered ranges, the colours
    // and the current sensor belong to a multigraph, and the export names to an export run.
    for (const char* absent : {"_CURRENTSENSOR", "_STATION2", "_GRAPHCOLOR1", "_YMIN1", "_EXPORTFILE", "_EXPORTPATH"})
        EXPECT_FALSE(vars.contains(absent)) << absent;
}

TEST(GraphPlugins, AMultigraphNamesEveryCurveAndExportsGetOnlyTheirTarget)
{
    TGraphPluginContext context = Context(3);
    const auto graph = Texts(GraphPluginVariables(pkGraph, context));
    EXPECT_EQ(graph.at("_SENSORCOUNT"), "3");
    EXPECT_EQ(graph.at("_CURRENTSENSOR"), "3");
    EXPECT_EQ(graph.at("_STATION1"), "0000001001");
    EXPECT_EQ(graph.at("_STATION3"), "0000001003");
    EXPECT_EQ(graph.at("_SENSOR2"), "0002");
    EXPECT_EQ(graph.at("_GRAPHCOLOR2"), QString::number(0x0000FF * 2));
    // The numbered limits are those of a single curve, 3.0 for the third and 10 * 1 for the first,
    // while plain _YMIN stays the -1 of the whole graph.
    EXPECT_EQ(graph.at("_YMIN3"), TVariant(3.0).ToString());
    EXPECT_EQ(graph.at("_YMAX1"), TVariant(10.0).ToString());
    EXPECT_EQ(graph.at("_YMIN"), TVariant(-1.0).ToString());

    // ExportFile is still empty, so the export is given the folder and no _EXPORTFILE.
    context.ExportPath = QStringLiteral("/out/");
    const auto folder = Texts(GraphPluginVariables(pkExport, context));
    EXPECT_EQ(folder.at("_EXPORTPATH"), "/out/");
    // An export still learns the curves and the time range; what concerns the display, such as
    // colours, limits and rulers, is left out.
    EXPECT_EQ(folder.at("_SENSOR3"), "0003");
    EXPECT_EQ(folder.at("_ENDTIME"), TVariant::FromDate(Day + 1).ToString());
    for (const char* absent : {"_EXPORTFILE", "_GRAPHCOLOR1", "_YMIN", "_YMIN1", "_CURRENTSENSOR", "_LEFTRULERTIME"})
        EXPECT_FALSE(folder.contains(absent)) << absent;

    // With both targets empty neither variable exists, as opposed to being present with an empty
    // value.
    context.ExportPath.clear();
    const auto none = Texts(GraphPluginVariables(pkExport, context));
    EXPECT_FALSE(none.contains("_EXPORTFILE") || none.contains("_EXPORTPATH"));
}

TEST(GraphPlugins, ARunSeesTheContextAndShowsItsResult)
{
    // Has to come before the first run, because the scripts below call ContextVar and would not
    // compile without it.
    AddContextVarFamily();
    QTemporaryDir dir;
    // Writes a script and returns its path. The file is closed when the local QFile goes out of
    // scope, so the text is on disk before the plug-in is run.
    auto write = [&](const char* name, const char* text) {
        QFile script(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(text);
        return script.fileName();
    };
    TGraphPluginContext context = Context(2);
    context.ExportFile = QStringLiteral("/out/a.txt");
    TMessageCapture messages;
    TGraphPluginService service;
    // The script asks for '_exportfile' and '_Sensor2' although the variables are in capitals: the
    // context finds them in any case.
    service.RunPlugin(pkExport, write("Export.pas", "Print(ContextVar('_exportfile') + ' ' + ContextVar('_Sensor2'))"),
                      context);
    service.RunPlugin(pkGraph, write("Graph.pas", "Print(FloatToStr(ContextVar('_RightRulerValue')))"), context);
    // x is not declared, so this run ends with the compiler's message in place of a result.
    service.RunPlugin(pkGraph, write("Bad.pas", "x := 1"), context);
    // The run belongs to the window it was started from.
    QObject window;
    // Set only now, so that the context of the last run carries a window and '#GRAPHWINDOW' yields
    // True.
    context.Window = &window;
    service.RunPlugin(pkGraph, write("Window.pas", "Print(ContextVar('#GRAPHWINDOW'))"), context);
    // An assertion rather than an expectation, since the lines below index the list. Each of the
    // four runs shows exactly one message, the failing one included.
    ASSERT_EQ(messages.Messages().size(), 4);
    EXPECT_EQ(messages.Messages()[3], QStringLiteral("True"));
    EXPECT_EQ(messages.Messages()[0], QStringLiteral("/out/a.txt 0002"));
    EXPECT_EQ(QString(messages.Messages()[1]).replace(',', '.'), QStringLiteral("3.50")); // the context's format
    EXPECT_TRUE(messages.Messages()[2].contains(QStringLiteral("Unknown name"))) << messages.Messages()[2].toStdString();
}

TEST(GraphPlugins, WindowEventsReachAProgramOnlyWhileItLives)
{
    auto context = std::make_shared<TScriptContext>(0, QString(), nullptr, QString());
    auto engine = CreateScriptEngine();
    QStringList messages;
    auto program = CompileScript({0, QString(), nullptr},
                                 "procedure OnRulerMoved(t: DateTime); begin Print('R' + IntToStr(Trunc(t)) + ';') end;\n"
                                 "procedure OnValueTypeChanged(v, s: Integer); begin Print('V' + IntToStr(v * 10 + s) + ';') end;\n",
                                 &messages, *engine, context);
    // Stops the test here if compilation failed, because the program is dereferenced from now on.
    ASSERT_TRUE(program && messages.isEmpty()) << messages.join('|').toStdString();
    QString output;
    ASSERT_TRUE(ExecuteScriptProgram(*program, &messages, true, 0, output));
    // Events are addressed by this number instead of a pointer, so a caller can go on using it
    // after the program is gone.
    const std::uint64_t serial = AddWindowEventProgram(*program);
    // Trunc drops the half day, which gives R45413. The two integers of the later event print as 1
    // * 10 + 2 = 12, and both texts are added to the result of the program that has already run.
    CallWindowEvent(serial, "OnRulerMoved", {TVariant::FromDate(Day + 0.5)});
    CallWindowEvent(serial, "OnGraphTypeChanged", {std::int32_t(2)}); // not declared: skipped
    CallWindowEvent(serial, "OnValueTypeChanged", {std::int32_t(1), std::int32_t(2)});
    EXPECT_EQ(program->Result()->GetText(), QStringLiteral("R45413;V12;"));
    // Destroys the program while its number is still held, which sets up the last call.
    program.reset();
    CallWindowEvent(serial, "OnRulerMoved", {TVariant::FromDate(Day)}); // gone: nothing is called
}
