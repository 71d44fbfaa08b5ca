/*
 * Hands over to each family's own registration; the once-only guards of mathematics and strings
 * sit there.
 */
#include "script/engine/library/EngineLibraries.h"

#include "script/engine/library/DateTimeFunctions.h"
#include "script/engine/library/MathFunctions.h"
#include "script/engine/library/StringFunctions.h"

void RegisterEngineLibraries()
{
    RegisterMathFunctions();
    RegisterDateTimeFunctions();
    RegisterStringFunctions();
}
