/*
 * Connects the script environment's services to the registries through which other code reaches
 * them, and supplies the number and text formats of a run from its context.
 */
#include "script/env/ScriptServices.h"

#include "script/env/GraphPlugins.h"
#include "script/env/ImportScripts.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptEventHandlers.h"

namespace {

// The conversion functions of the engine follow the format settings of the run's context.
class TContextFormats : public IScriptFormatsService {
public:
    TScriptFormats FormatsOf(const TProgramRun& run) override
    {
        // A program without a context gets the initial formats.
        const TScriptContext* context = TScriptContext::Of(run);
        return context != nullptr ? context->Formats : TScriptFormats::Initial();
    }
};

} // namespace

void RegisterScriptServices(bool on)
{
    // Static, so the registered pointers stay valid as long as the services are registered,
    // whichever function made the call.
    static TImportScriptService imports;
    static TGraphPluginService graphPlugins;
    static TContextFormats formats;
    TService<IImportScriptService>::Register(on ? &imports : nullptr);
    GraphPluginService::Register(on ? &graphPlugins : nullptr);
    TScriptFormatsService::Register(on ? &formats : nullptr);
    RegisterNewValueHandlers(on);
}
