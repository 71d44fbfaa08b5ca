#pragma once

// The script functions that bring values into a sensor (lines of date;time;value through the
// import engine) and write a sensor's values into an export file.
void RegisterImportExportFunctions();
