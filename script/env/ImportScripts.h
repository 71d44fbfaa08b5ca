#pragma once

// Import scripts: a script run for one file of the automatic import (or the graph window's
// import command), and the script run after an import with the keys of the sensors that got
// data. Results beginning with "-" are failures, as the automatic import reads them.

#include "shell/autoimport/AutoImportRun.h"

class TImportScriptService : public IImportScriptService {
public:
    // _IMPORTFILE, _AUTOIMPORT and _IMPORTSENSOR are set; result is the script's result text, or
    // "-" and the first message of a compile or run that failed (then false).
    bool RunImportScript(const QString& file, const QString& script, int workspace, bool automatic,
                         const QString& sensor, QString& result) override;
    // _SENSORCOUNT and, per key n, _WORKSPACEn, _STATIONn, _SENSORn; a failure gives "- " and
    // every message, one per line.
    void RunImportedSensorsScript(const QString& script, int workspace, const QStringList& keys,
                                  QString& result) override;
};
