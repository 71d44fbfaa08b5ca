#include "script/env/functions/SystemScriptFunctions.h"

#include "script/env/ScriptRegistration.h"
#include "script/env/functions/SensorFunctions.h"

#include <mutex>

void AddSystemScriptFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (TScriptFunctionFamily family : {RegisterSensorFunctions}) {
            AddScriptFunctionFamily(family);
        }
    });
}
