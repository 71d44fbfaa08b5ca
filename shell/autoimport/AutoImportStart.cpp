/*
 * Ties the import cycle to the heartbeat: one long-lived runner is stored in the heartbeat's
 * callback, and a flag there tells whether a folder is watched. Changes to the folder list must be
 * followed by SyncAutoImportActive, or the flag goes stale.
 */
#include "shell/autoimport/AutoImportStart.h"

#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "shell/Heartbeat.h"
#include "shell/autoimport/AutoImportRun.h"
#include "shell/autoimport/AutoImportSettings.h"

#include <memory>

namespace {

// Not owned; it stays null when the import was not started, which turns SyncAutoImportActive into
// a no-op.
THeartbeat* startedHeartbeat = nullptr;

// Changes the folder of a workspace's section and keeps its other settings.
class TAutoImportSettingsService : public IAutoImportSettingsService {
public:
    void SetAutoImportFolder(int workspace, const QString& folder) override
    {
        TAutoImportSection section;
        ReadAutoImportSection(workspace, section);
        section.Folder = folder;
        // The leading :: is needed, as the member of the same name hides the free function.
        if (const QString problem = ::SetAutoImportFolder(workspace, section).Problem; !problem.isEmpty())
            ShowMessage(problem);
        SyncAutoImportActive();
    }
};

} // namespace

void StartAutoImport(THeartbeat& heartbeat, std::function<void(const QString& text)> showStatus)
{
    if (StoredFileExists(ProgramDir(), QStringLiteral("V3AutoImport.exe")))
        return;
    LoadAutoImportSettings();
    // Shared, because std::function needs a copyable callable and the runner must keep its
    // snapshots from one cycle to the next.
    auto runner = std::make_shared<TAutoImportRunner>();
    runner->ShowStatus = std::move(showStatus);
    // Through the reachability check, so that a lost and a regained workspace are reported once.
    runner->WorkspaceAvailable = [](int workspace) { return CheckWorkspaceAvailable(workspace, false); };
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

void RegisterAutoImportSettingsService()
{
    static TAutoImportSettingsService service;
    TService<IAutoImportSettingsService>::Register(&service);
}
