#pragma once

// Script pages of the web server: files whose path holds ".V3S" run through the script runner
// with the request's query as script variables and its session id in the context; their sensor
// link tables come from the web server's page builders.

#include "automation/web/WebLoginPages.h"
#include "automation/web/WebPages.h"

#include <QString>

// Fills (true) or empties (false) the IWebScriptPageService and ISensorLinkTableService slots.
void RegisterWebScriptPages(bool on);
