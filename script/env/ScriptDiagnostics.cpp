/*
 * Builds a plain-text report in fixed order: the process's resident memory, counts from the table
 * engine, counters of live script and sensor objects, then the caller's component names. Each call
 * reads the numbers afresh and keeps nothing.
 */
#include "script/env/ScriptDiagnostics.h"

#include "core/series/SensorDataUnit.h"
#include "core/series/TmpSensorData.h"
#include "platform/table/Table.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptContext.h"

#include <QFile>
#include <unistd.h>

namespace {

// The resident memory of the process in bytes, 0 when the system does not say.
long long ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages, not bytes, so it is multiplied by the page
    // size: 1000 pages of 4096 bytes give 4096000. Text with fewer than two fields gives 0.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

QStringList ScriptDiagnosticLines(const QStringList& componentNames)
{
    // The four table engine lines come from this one result.
    const TTableEngineInfo tables = TableEngineInfo();
    QStringList lines{
        QStringLiteral("HEAP SPACE=%1").arg(ResidentBytes()),
        QStringLiteral("DRIVERS=%1").arg(tables.Drivers),
        QStringLiteral("CLIENTS=%1").arg(tables.Clients),
        QStringLiteral("SESSIONS=%1").arg(tables.Sessions),
        QStringLiteral("DATABASES=%1").arg(tables.Databases),
        QStringLiteral("Open BinSensorDatas: %1").arg(OpenBinSensorDataCount.load()),
        QStringLiteral("Open TmpSensorDatas: %1").arg(OpenTmpSensorDataCount.load()),
        QStringLiteral("Programs: %1").arg(TProgramRun::ProgramCount()),
        QStringLiteral("Contexts: %1").arg(ScriptContextCount.load()),
        QString(),
        QStringLiteral("Components:"),
    };
    lines << componentNames;
    return lines;
}
