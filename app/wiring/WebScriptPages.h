#pragma once

// Script pages of the web server: files whose path holds ".V3S" run through the script runner
// with the request's query as script variables.

#include "automation/web/WebLoginPages.h"
#include "automation/web/WebPages.h"

#include <QString>

// Fills (true) or empties (false) the IWebScriptPageService slot.
void RegisterWebScriptPages(bool on);
