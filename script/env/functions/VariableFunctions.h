#pragma once

#include "core/base/ServiceRegistry.h"

#include <QString>

// The script functions of results, variables and messages: the run's result text, the context's
// variables with their special names, persistent variables, alarm-list messages, nested script
// files, the script's folder and linear interpolation.
void RegisterVariableFunctions();

// Outgoing e-mail and SMS of scripts: the message queue sits beside the script environment, so
// the program's wiring fills this.
class IScriptMessageService {
public:
    virtual ~IScriptMessageService() = default;
    // Queues the message for the address-book entry or group of that name; false when there is
    // none.
    virtual bool QueueForName(const QString& destination, const QString& subject, const QString& text) = 0;
};
using ScriptMessageService = TService<IScriptMessageService>;

// How deep ExecuteScript may nest runs in one context before it refuses.
constexpr int MaxNestedScripts = 16;
