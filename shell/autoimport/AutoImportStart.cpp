#include "shell/autoimport/AutoImportStart.h"

#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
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
    runner->RefreshAfterNewData = [] {
        if (IGraphWindowService* graphs = TService<IGraphWindowService>::Get())
            graphs->RefreshAfterNewData();
    };
    heartbeat.RunAutoImport = [runner] { runner->Run(AutoImportSettings()); };
    startedHeartbeat = &heartbeat;
    SyncAutoImportActive();
}

void SyncAutoImportActive()
{
    if (startedHeartbeat != nullptr)
        startedHeartbeat->AutoImportActive = AutoImportSettings().Active();
}
