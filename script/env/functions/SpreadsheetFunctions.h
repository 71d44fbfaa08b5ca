#pragma once

// The script functions of the context's one worksheet: open a new or an existing workbook, set
// and read cells with their look, save it under a name and close it.
void RegisterSpreadsheetFunctions();
