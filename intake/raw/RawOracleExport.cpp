#include "intake/raw/RawOracleExport.h"

#include "core/base/MessageService.h"

#include <exception>

TOracleBatchScope::TOracleBatchScope(IRawOracleExportService& service,
                                     std::function<void(const QString&)> report)
    : service(service), report(std::move(report))
{
    const QString error = service.BeginBatch();
    if (!error.isEmpty())
        this->report(error);
}

TOracleBatchScope::~TOracleBatchScope()
{
    // Left by an exception perhaps: nothing may escape, the batch is ended all the same.
    try {
        const QString error = service.EndBatch();
        if (!error.isEmpty())
            report(error);
    } catch (const std::exception& failure) {
        LogProgramLine(QStringLiteral("Ending a batch for the central database: ") +
                       QString::fromUtf8(failure.what()));
    }
}
