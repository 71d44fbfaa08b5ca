#pragma once

// The command interface's script slot, filled from the script environment's runs: remote script
// requests run in workspace 1, the alive scripts with a context of their own.

#include "shell/command/CommandRequests.h"

class TCommandScripts : public ICommandScriptService {
public:
    void RunRemoteScript(const QString& text, QString& result, QStringList& messages) override;
    void RunAliveScript(const QString& file, const TScriptVariableList& variables) override;
};

// Registers the slot for the program's run; false unregisters it.
void RegisterCommandScripts(bool on);
