#pragma once

// Script pages of the web server: files whose path holds ".V3S" run through the script runner
// with the request's query as script variables.

#include "automation/web/WebPages.h"

#include <QString>

// The invalid-session page: German for the German language, English for every other.
QByteArray InvalidSessionPage(int languageOffset);

// Fills (true) or empties (false) the IWebScriptPageService slot.
void RegisterWebScriptPages(bool on);
