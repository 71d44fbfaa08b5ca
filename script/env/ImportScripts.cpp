/*
 * Turns an import request into a TPluginScript of kind "Import", runs it through RunPluginScript
 * and folds its messages and text into the one result string the caller gets. Any message wins
 * over the text, so output a script produced before it failed is dropped.
 */
#include "script/env/ImportScripts.h"

#include "script/env/PluginRuns.h"

bool TImportScriptService::RunImportScript(const QString& file, const QString& script, int workspace, bool automatic,
                                           const QString& sensor, QString& result)
{
    TPluginScript plugin{script, QStringLiteral("Import"), workspace,
                         {{QStringLiteral("_IMPORTFILE"), file},
                          {QStringLiteral("_AUTOIMPORT"), automatic},
                          {QStringLiteral("_IMPORTSENSOR"), sensor}},
                         automatic};
    QStringList messages;
    QString text;
    const bool succeeded = RunPluginScript(plugin, messages, text);
    result = messages.isEmpty() ? text : QLatin1Char('-') + messages.first();
    return succeeded;
}

void TImportScriptService::RunImportedSensorsScript(const QString& script, int workspace, const QStringList& keys,
                                                    QString& result)
{
    TPluginScript plugin{script, QStringLiteral("Import"), workspace, {}, true};
    plugin.Variables.emplace_back(QStringLiteral("_SENSORCOUNT"), std::int32_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // "ww/ssssssssss/nnnn"
        const QString n = QString::number(i + 1);
        // The parts sit at fixed offsets: "01/0000000042/0007" gives "01", "0000000042" and
        // "0007". Numbering starts at 1, and a key that is too short gives empty texts for the
        // parts it lacks.
        plugin.Variables.emplace_back(QStringLiteral("_WORKSPACE") + n, keys[i].mid(0, 2));
        plugin.Variables.emplace_back(QStringLiteral("_STATION") + n, keys[i].mid(3, 10));
        plugin.Variables.emplace_back(QStringLiteral("_SENSOR") + n, keys[i].mid(14, 4));
    }
    QStringList messages;
    QString text;
    RunPluginScript(plugin, messages, text);
    result = messages.isEmpty() ? text : QStringLiteral("- ") + messages.join(QStringLiteral("\r\n"));
}
