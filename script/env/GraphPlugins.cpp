#include "script/env/GraphPlugins.h"

#include "core/base/MessageService.h"
#include "script/env/PluginRuns.h"

void TGraphPluginService::RunPlugin(TPluginKind kind, const QString& scriptFile, const TGraphPluginContext& context)
{
    static const char* const kinds[] = {"Graph", "Import", "Export"};
    TPluginScript plugin{scriptFile, QString::fromLatin1(kinds[kind]), context.Workspace,
                         {{QStringLiteral("_WORKSPACE"), QString::number(context.Workspace)},
                          {QStringLiteral("_SENSORCOUNT"), std::int32_t(1)},
                          {QStringLiteral("_STATION1"), context.Station},
                          {QStringLiteral("_SENSOR1"), context.Sensor},
                          {QStringLiteral("_STARTTIME"), TVariant::FromDate(context.Start)},
                          {QStringLiteral("_ENDTIME"), TVariant::FromDate(context.End)}}};
    plugin.Debuggable = true;
    QStringList messages;
    QString text;
    RunPluginScript(plugin, messages, text);
    if (!messages.isEmpty()) {
        ShowMessage(messages.join(QLatin1Char('\n')));
    } else if (!text.isEmpty()) {
        ShowMessage(text);
    }
}
