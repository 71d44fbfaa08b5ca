#include "script/engine/library/EngineLibraries.h"

#include "script/engine/library/DateTimeFunctions.h"
#include "script/engine/library/MathFunctions.h"
#include "script/engine/library/StringFunctions.h"

#include <mutex>

void RegisterEngineLibraries()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterMathFunctions();
        RegisterDateTimeFunctions();
        RegisterStringFunctions();
    });
}
