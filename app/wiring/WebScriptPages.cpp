#include "app/wiring/WebScriptPages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebTreePages.h"
#include "automation/web/WebUsers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/ImportExportFunctions.h"

#include <QFileInfo>

namespace {

constexpr int MaxVariableValue = 10000;

// Every "&"-separated pair as a text variable: the name upper-cased, the value decoded.
void SetScriptQueryVariables(const QByteArray& query, TScriptContext& context)
{
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const int equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1, MaxVariableValue);
        context.SetVariable(QString::fromLatin1(name).toUpper(), QString::fromUtf8(UrlDecodeValue(value)));
    }
}

// The time a page has left, at least 1 ms; 0 (the engine's own time-out) for a page without one.
std::chrono::milliseconds TimeLeft(std::chrono::steady_clock::time_point deadline)
{
    if (deadline == std::chrono::steady_clock::time_point::max())
        return std::chrono::milliseconds(0);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

class TWebScriptPages : public IWebScriptPageService {
public:
    std::optional<TWebPageReply> RunScriptPage(const QByteArray& scriptFile, const TWebPageRequest& request) override
    {
        if (WebLoginRequired() && !IsValidWebSession(QueryParameter(request.Query, "sid")))
            return TWebPageReply{"text/html", InvalidSessionPage(LanguageOffset())};
        const QByteArray workspaceText = QueryParameter(request.Query, "workspace");
        bool isNumber = workspaceText.isEmpty();
        const int workspace = workspaceText.isEmpty() ? 1 : workspaceText.toInt(&isNumber);
        TScriptSite site;
        site.Workspace = isNumber && workspace >= 1 && workspace <= MaxWorkspaces ? workspace : 0;
        if (site.Workspace > 0)
            site.WorkspacePath = WorkspacePaths[size_t(site.Workspace)];
        // Relative file names start in the page's own folder, as they do for jobs and the editor.
        const QString file = QString::fromUtf8(scriptFile);
        const QString folder = QFileInfo(file).absolutePath();
        auto context = std::make_shared<TScriptContext>(site.Workspace, site.WorkspacePath, nullptr, folder);
        context->Unattended = true;
        context->SessionId = QString::fromUtf8(UrlDecodeValue(QueryParameter(request.Query, "sid")));
        SetScriptQueryVariables(request.Query, *context);
        TScriptRunOptions options;
        options.Context = context;
        options.CurrentFolder = folder;
        options.Timeout = TimeLeft(request.Deadline);
        QStringList messages;
        TScriptRunResult result;
        RunScriptFile(site, file, messages, result, options);
        TWebPageReply reply;
        if (!messages.isEmpty()) {
            if (std::chrono::steady_clock::now() >= request.Deadline)
                LogProgramLine(QStringLiteral("Web script page %1 was stopped at its time-out")
                                   .arg(QString::fromUtf8(request.Path)));
            // The messages may quote the request.
            reply.Body = HtmlEscape(messages.join(QStringLiteral("\r\n")).toUtf8());
            return reply;
        }
        reply.Body = result.Text.toUtf8();
        if (!result.ContentType.isEmpty())
            reply.ContentType = result.ContentType.toUtf8();
        return reply;
    }
};

class TSensorLinkTables : public ISensorLinkTableService {
public:
    QString BuildSensorLinkTable(const QString& link, int workspace, const QString& station,
                                 const QString& sessionId) override
    {
        return QString::fromUtf8(::BuildSensorLinkTable(link, workspace, station, sessionId.toLatin1()));
    }
};

}  // namespace

void RegisterWebScriptPages(bool on)
{
    static TWebScriptPages pages;
    static TSensorLinkTables links;
    TService<IWebScriptPageService>::Register(on ? &pages : nullptr);
    SensorLinkTableService::Register(on ? &links : nullptr);
}
