/*
 * Adds the file functions, then the dialog functions, to the language.
 */
#include "script/engine/hostlib/HostLibrary.h"

#include "script/engine/hostlib/FileFunctions.h"
#include "script/engine/hostlib/ScriptDialogs.h"

void RegisterHostLibraryFunctions()
{
    RegisterFileFunctions();
    RegisterDialogFunctions();
}
