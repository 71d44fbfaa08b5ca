#pragma once

// What the command server does with a complete request: runs a script file or script code in
// workspace 1, imports ";"-separated value lines into a workspace, or converts the text of a
// logger raw file. Scripts belong to the script environment, which registers the script slot;
// without it script requests are refused.

#include "core/base/ServiceRegistry.h"
#include "shell/command/CommandConnection.h"
#include "shell/command/CommandReplies.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class TImportInfo;

using TScriptVariableList = std::vector<std::pair<QString, QVariant>>;

class ICommandScriptService {
public:
    virtual ~ICommandScriptService() = default;
    // Runs script text in workspace 1; messages holds every compile and run message.
    virtual void RunRemoteScript(const QString& text, QString& result, QStringList& messages) = 0;
    // Runs a script file with a context of workspace 0 whose folder is the file's, after setting
    // the variables (integers or texts).
    virtual void RunAliveScript(const QString& file, const TScriptVariableList& variables) = 0;
};

// Takes a request's reply (empty: no reply, the peer goes on waiting as it always did).
using TCommandReply = std::function<void(const QByteArray& reply)>;

// Answers a request through reply: at once, or for an import, which stores in a worker thread,
// later in this thread. An import still working when owner goes is waited for and not answered.
// stopped is asked by a value import before it stores (the program closes): when it holds, the
// import stores nothing and its reply says so. A raw import asks it before each day and ends
// there, the days before stored, with a reply that says so.
void HandleCommandRequest(const TCommandRequest& request, QObject* owner, const TCommandReply& reply,
                          const std::function<bool()>& stopped = {});

// The import definition of values sent by peers: ";" separated date, time and value.
void SetSemicolonColumns(TImportInfo& definition, int workspace);
