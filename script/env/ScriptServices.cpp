#include "script/env/ScriptServices.h"

#include "script/env/GraphPlugins.h"
#include "script/env/ImportScripts.h"

void RegisterScriptServices(bool on)
{
    static TImportScriptService imports;
    static TGraphPluginService graphPlugins;
    TService<IImportScriptService>::Register(on ? &imports : nullptr);
    GraphPluginService::Register(on ? &graphPlugins : nullptr);
}
