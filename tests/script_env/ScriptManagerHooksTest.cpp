// What the script manager switches on: error texts naming the sensor the script opened last, and
// trace lines of system calls that change the number of open sensor cursors; nothing while off.

#include "core/series/SensorDataUnit.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptManagerHooks.h"
#include "script/env/ScriptRuns.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QStringList TraceLines;
void CollectTrace(const QString& line) { TraceLines.append(line); }

class ScriptManagerHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TraceLines.clear();
        // Opens one cursor more than it closes, as a sensor function that keeps its sensor does.
        RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo&) { ++OpenBinSensorDataCount; }),
                                 "TestKeepCursor", {}, {});
        RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo&) {}), "TestTouchNothing", {}, {});
    }
    void TearDown() override
    {
        SetScriptManagerHooks(nullptr);
        OpenBinSensorDataCount = savedCursors;
    }

    // The messages of running text with a context whose current sensor is station/sensor.
    QStringList RunWithSensor(const QString& text, const QString& station, const QString& sensor)
    {
        auto context = std::make_shared<TScriptContext>(1, "/ws/", nullptr, QString());
        context->CurrentStation = station;
        context->CurrentSensor = sensor;
        QStringList messages;
        auto program = CompileScript({}, text, &messages, *engine, context);
        if (program && messages.isEmpty()) {
            program->ProgramName = QStringLiteral("Traced.pas");
            QString result;
            ExecuteScriptProgram(*program, &messages, false, 0, result);
        }
        return messages;
    }

    std::unique_ptr<TScriptEngine> engine = CreateScriptEngine();
    const int savedCursors = OpenBinSensorDataCount.load();
};

}  // namespace

TEST_F(ScriptManagerHooksTest, ErrorTextsNameTheContextsSensorOnlyWhileSwitchedOn)
{
    const QString failing = QStringLiteral("raise Exception.Create('boom')");
    EXPECT_FALSE(RunWithSensor(failing, "0000012345", "0001").join('|').contains("0000012345/0001"));

    SetScriptManagerHooks(&CollectTrace);
    const struct {
        QString Station, Sensor, Suffix;
    } cases[] = {{"0000012345", "0001", "exception! [0000012345/0001] [line: 1"}, {"", "", "exception! [/] [line: 1"}};
    for (const auto& c : cases) {
        const QString messages = RunWithSensor(failing, c.Station, c.Sensor).join('|');
        EXPECT_TRUE(messages.contains(c.Suffix)) << messages.toStdString();
    }
    // Compiling happens before the program has its context: no suffix, and no failure.
    const QStringList syntax = RunWithSensor("x := ", "0000012345", "0001");
    ASSERT_FALSE(syntax.isEmpty());
    EXPECT_FALSE(syntax.join('|').contains("0000012345")) << syntax.join('|').toStdString();
}

TEST_F(ScriptManagerHooksTest, CallsThatChangeTheOpenCursorsAreTracedWithTheirLine)
{
    RunWithSensor("TestKeepCursor;", "", "");
    EXPECT_TRUE(TraceLines.isEmpty()) << "off: nothing traced";

    SetScriptManagerHooks(&CollectTrace);
    OpenBinSensorDataCount = 3;
    EXPECT_TRUE(RunWithSensor("TestTouchNothing;\nTestTouchNothing;\nTestKeepCursor;", "", "").isEmpty());
    ASSERT_EQ(TraceLines.size(), 1) << TraceLines.join('\n').toStdString();
    const QRegularExpression line(QStringLiteral("^.+: Traced.pas/TestKeepCursor: Open DBs: 3 --> 4 Line: 3$"));
    EXPECT_TRUE(line.match(TraceLines[0]).hasMatch()) << TraceLines[0].toStdString();
}
