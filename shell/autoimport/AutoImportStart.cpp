#include "shell/autoimport/AutoImportStart.h"

#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "shell/Heartbeat.h"
#include "shell/autoimport/AutoImportRun.h"
#include "shell/autoimport/AutoImportSettings.h"

#include <memory>

namespace {

THeartbeat* startedHeartbeat = nullptr;

} // namespace

void StartAutoImport(THeartbeat& heartbeat)
{
    if (StoredFileExists(ProgramDir(), QStringLiteral("V3AutoImport.exe")))
        return;
    LoadAutoImportSettings();
    auto runner = std::make_shared<TAutoImportRunner>();
    heartbeat.RunAutoImport = [runner] { runner->Run(AutoImportSettings()); };
    startedHeartbeat = &heartbeat;
    SyncAutoImportActive();
}

void SyncAutoImportActive()
{
    if (startedHeartbeat != nullptr)
        startedHeartbeat->AutoImportActive = AutoImportSettings().Active();
}
