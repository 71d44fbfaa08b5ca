#include "app/wiring/WebScriptPages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebTreePages.h"
#include "automation/web/WebUsers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/ImportExportFunctions.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <mutex>
#include <set>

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

// A text reply goes out in UTF-8. Any other kind (a picture the page drew, a file it loaded) is
// bytes that the script's text carries one per character in the scripts' 8-bit code page.
QByteArray ReplyBody(const QString& text, const QString& contentType)
{
    const QString type = contentType.trimmed().toLower();
    const bool isText = type.isEmpty() || type.startsWith(QLatin1String("text/")) ||
                        type.contains(QLatin1String("xml")) || type.contains(QLatin1String("json")) ||
                        type.contains(QLatin1String("javascript"));
    return isText ? text.toUtf8() : QStringEncoder("windows-1252").encode(text);
}

// The time a page has left, at least 1 ms and rounded up, so its time-out never comes before its
// deadline; 0 (the engine's own time-out) for a page without one.
std::chrono::milliseconds TimeLeft(std::chrono::steady_clock::time_point deadline)
{
    if (deadline == std::chrono::steady_clock::time_point::max())
        return std::chrono::milliseconds(0);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

// The contexts of the page scripts under way (one runs, the others wait on something outside),
// so the server's stop can end them.
std::mutex RunningPagesLock;
std::set<const TScriptContext*> RunningPages;

class TRunningPageScope {
public:
    explicit TRunningPageScope(const TScriptContext& context) : context(&context)
    {
        std::lock_guard guard(RunningPagesLock);
        RunningPages.insert(this->context);
    }
    ~TRunningPageScope()
    {
        std::lock_guard guard(RunningPagesLock);
        RunningPages.erase(context);
    }
    TRunningPageScope(const TRunningPageScope&) = delete;
    TRunningPageScope& operator=(const TRunningPageScope&) = delete;

private:
    const TScriptContext* context;
};

// A page the session gate let through, as the connection runs it.
struct TScriptPageRun {
    QString File;
    QByteArray Path;
    QByteArray Query;
    TScriptSite Site;
    std::chrono::steady_clock::time_point Deadline;

    std::optional<TWebPageReply> operator()() const
    {
        // Relative file names start in the page's own folder, as they do for jobs and the editor.
        const QString folder = QFileInfo(File).absolutePath();
        auto context = std::make_shared<TScriptContext>(Site.Workspace, Site.WorkspacePath, nullptr, folder);
        context->Unattended = true;
        context->SessionId = QString::fromUtf8(UrlDecodeValue(QueryParameter(Query, "sid")));
        SetScriptQueryVariables(Query, *context);
        TScriptRunOptions options;
        options.Context = context;
        options.CurrentFolder = folder;
        options.Timeout = TimeLeft(Deadline);
        QStringList messages;
        TScriptRunResult result;
        {
            const TRunningPageScope running(*context);
            RunScriptFile(Site, File, messages, result, options);
        }
        // Told once the run has ended, so the log never names a page that is still running. A
        // stopped page has no whole reply to give.
        if (result.Stopped) {
            LogProgramLine((std::chrono::steady_clock::now() >= Deadline
                                ? QStringLiteral("Web script page %1 was stopped at its time-out")
                                : QStringLiteral("Web script page %1 was stopped with the server"))
                               .arg(QString::fromUtf8(Path)));
            return TWebPageReply::OutOfTime();
        }
        TWebPageReply reply;
        if (!messages.isEmpty()) {
            // The messages may quote the request.
            reply.Body = HtmlEscape(messages.join(QStringLiteral("\r\n")).toUtf8());
            return reply;
        }
        reply.Body = ReplyBody(result.Text, result.ContentType);
        if (!result.ContentType.isEmpty())
            reply.ContentType = result.ContentType.toUtf8();
        return reply;
    }
};

// The session gate and the workspace are settled in the user-interface thread; the script runs in
// the connection's thread, which leaves the desktop served however long the page takes. What
// the script does with windows and the station tree its functions do in the user-interface thread.
// Page scripts take the server's one script turn, so they never run side by side: not all the
// program state their functions read and write (settings, the file dialogs' last names) is
// guarded for several threads. A page that sleeps or waits for a peer or the desktop gives the
// turn up for its wait and takes it back after, so a page that waits long holds up no other. The
// turn goes round the addresses that wait; a page that does not get it by its deadline is not run.
class TWebScriptPages : public IWebScriptPageService {
public:
    std::optional<TWebPageReply> RunScriptPage(const QByteArray& scriptFile, const TWebPageRequest& request) override
    {
        if (WebLoginRequired() && !IsValidWebSession(QueryParameter(request.Query, "sid")))
            return TWebPageReply{"text/html", InvalidSessionPage(LanguageOffset())};
        const QByteArray workspaceText = QueryParameter(request.Query, "workspace");
        bool isNumber = workspaceText.isEmpty();
        const int workspace = workspaceText.isEmpty() ? 1 : workspaceText.toInt(&isNumber);
        TScriptPageRun run;
        run.Site.Workspace = isNumber && workspace >= 1 && workspace <= MaxWorkspaces ? workspace : 0;
        if (run.Site.Workspace > 0)
            run.Site.WorkspacePath = WorkspacePaths[size_t(run.Site.Workspace)];
        run.File = QString::fromUtf8(scriptFile);
        run.Path = request.Path;
        run.Query = request.Query;
        run.Deadline = request.Deadline;
        TWebPageReply reply;
        reply.Outside = run;
        reply.OutsideTurn = TWebPageReply::TTurn::Script;
        return reply;
    }
    void StopRunningPages() override
    {
        std::lock_guard guard(RunningPagesLock);
        if (RunningPages.empty())
            return;
        TProgramRun::ForEachRunningScript([](TProgramRun& run) {
            if (RunningPages.contains(TScriptContext::Of(run)))
                run.Stop();
        });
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
