#pragma once

// The graph window's import plug-ins: the script converts the chosen file into a text file of
// dates, times and values, which is imported into the window's sensor like a dropped text file.

#include "graph/window/GraphFiles.h"

class IGraphPluginService;

// Runs the script on importFile and imports its output (ImportPluginOutputFile) into the target.
// An output file already there before the run is overwritten only after the user agreed (text
// 430); the output is removed after the import on every path, also when the script failed, whose
// result text is shown. A chosen file that is its own output name is refused (text 9184). True
// when something was imported.
bool RunImportPlugin(IGraphPluginService& scripts, IGraphFileImportService& importer, const QString& scriptFile,
                     const QString& importFile, const TGraphImportTarget& target, const QString& sensor);
