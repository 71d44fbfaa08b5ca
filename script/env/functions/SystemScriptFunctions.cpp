/*
 * Hands each registration function of its list to AddScriptFunctionFamily and then adds the script
 * classes, all behind one process-wide once flag. Calls after the first do nothing, and a call
 * from another thread during the first one waits until that has finished.
 */
#include "script/env/functions/SystemScriptFunctions.h"

#include "script/env/ScriptRegistration.h"
#include "script/env/functions/DrawingFunctions.h"
#include "script/env/functions/EvaluationFunctions.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "script/env/functions/ImportExportFunctions.h"
#include "script/env/functions/JobFunctions.h"
#include "script/env/functions/LinkFunctions.h"
#include "script/env/functions/PeerFunctions.h"
#include "script/env/functions/SensorFunctions.h"
#include "script/env/functions/SpreadsheetFunctions.h"
#include "script/env/functions/StationFunctions.h"
#include "script/env/functions/SystemClasses.h"
#include "script/env/functions/SystemFunctions.h"
#include "script/env/functions/VariableFunctions.h"
#include "script/env/functions/WindowFunctions.h"

#include <mutex>

void AddSystemScriptFunctions()
{
    static std::once_flag once;
    // If the lambda throws, call_once leaves the flag unset, so the next call runs the whole list
    // again from its first family.
    std::call_once(once, [] {
        for (TScriptFunctionFamily family :
             {RegisterSensorFunctions, RegisterStationFunctions, RegisterVariableFunctions,
              RegisterSystemFunctions, RegisterEvaluationFunctions, RegisterImportExportFunctions,
              RegisterLinkFunctions, RegisterJobFunctions, RegisterPeerFunctions,
              RegisterDrawingFunctions, RegisterWindowFunctions, RegisterSpreadsheetFunctions,
              RegisterFileDialogFunctions}) {
            AddScriptFunctionFamily(family);
        }
        AddSystemScriptClasses();
    });
}
