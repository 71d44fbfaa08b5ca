/*
 * Sets up a workspace with one day of known values, runs script text in it and turns the outcome
 * into one string that tests can compare. The constructor registers functions and services before
 * any script runs, and the destructor takes the services back. Run reuses the current context, so
 * what a script leaves there can reach the next Run, while RunTable replaces the context before
 * each case.
 */
#include "tests/script_env_functions/FunctionScripts.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataStore.h"
#include "script/env/ScriptRuns.h"
#include "script/env/ScriptServices.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "tests/support/TestSensorStore.h"

#include <QFile>
#include <QStringEncoder>

namespace {

std::shared_ptr<TScriptContext> NewContext(const TWorkspaceFixture& workspace)
{
    return std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(),
                                            nullptr, workspace.WorkspaceFolder());
}

} // namespace

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ScriptTextBytes(const QString& text)
{
    return QStringEncoder("windows-1252").encode(text);
}

int InkIn(const QImage& image, const QRect& box)
{
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // The box may reach beyond the image: valid is asked first, and pixels outside count
            // as no ink.
            ink += image.valid(x, y) && qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return ink;
}

// The context is built from workspace, so that member must stay declared before it.
FunctionScriptTest::FunctionScriptTest() : context(NewContext(workspace))
{
    AddSystemScriptFunctions();
    RegisterScriptServices(true);
    std::vector<TValueRow> rows =
        seriestest::HourlyDay(EncodeDate(2024, 1, 10), [](int hour) { return double(hour); });
    rows.back().Flags = 0x2000;
    CreateSensorDataStore(workspace.StationFolder("0000000001"), "0001", 0);
    seriestest::WriteStoreRows(workspace.StationFolder("0000000001"), "0001", rows);
}

FunctionScriptTest::~FunctionScriptTest()
{
    RegisterScriptServices(false);
}

std::string FunctionScriptTest::Run(const QString& script)
{
    QStringList messages;
    TScriptRunResult result;
    TScriptRunOptions options;
    options.Context = context;
    RunScriptText({TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), nullptr}, script, messages,
                  result, options);
    QString out = result.Text;
    if (!messages.isEmpty()) {
        out += QLatin1Char('|') + messages.join(QLatin1Char('|'));
    }
    return out.toStdString();
}

void FunctionScriptTest::RunTable(const std::vector<TFunctionCase>& cases)
{
    for (const TFunctionCase& item : cases) {
        // The last case's context remains in place after the loop, and a later Run continues with
        // it.
        context = NewContext(workspace);
        EXPECT_EQ(Run(QString::fromUtf8(item.Script)), item.Expected) << item.Script;
    }
}
