#include "shell/command/CommandRequests.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportProblemSummary.h"
#include "intake/raw/LoggerEventLog.h"
#include "intake/raw/RawTransfer.h"
#include "intake/virtual/VSProgress.h"
#include "intake/virtual/VSUpdate.h"
#include "shell/command/CommandReplies.h"

#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>

namespace {

constexpr int UnknownDataFormatText = 429;
constexpr int ImportText = 231;
constexpr int LoadingText = 479;
constexpr int StoppedBeforeEndText = 8150;

// The workspace a request names; 0 when the block is missing or does not read.
int RequestWorkspace(const QByteArray& body)
{
    bool ok = false;
    const int workspace = WireText(TaggedBlock(body, "WORKSPACE").value_or(QByteArray())).trimmed().toInt(&ok);
    return ok ? workspace : 0;
}

bool WorkspaceUsable(int workspace)
{
    return ValidWorkspace(workspace) && !WorkspacePaths[size_t(workspace)].isEmpty();
}

// A request's work in a worker thread, so that a slow store or a frozen central database never
// holds the user-interface thread; the reply goes out in the owner's thread once it has ended. A
// task still working when its owner goes is waited for, so that what it stores is whole, and not
// answered; the owner goes only as the program closes, when the worker's new values no longer
// wait for this thread.
class TCommandTask : public QObject {
public:
    TCommandTask(QObject* owner, TCommandReply reply) : QObject(owner), reply(std::move(reply)) {}
    ~TCommandTask() override
    {
        if (worker)
            worker->wait();
    }
    // Runs work in the worker; after (the progress window's release) here once it has ended, and
    // then the reply.
    void Start(std::function<QByteArray()> work, std::function<void()> after = {})
    {
        worker.reset(QThread::create([this, work = std::move(work)] {
            try {
                const TOperationOptions options;
                answer = work();
            } catch (const std::exception& failure) {
                answer = PeerError(QString::fromUtf8(failure.what()));
            }
        }));
        connect(worker.get(), &QThread::finished, this, [this, after = std::move(after)] {
            if (after)
                after();
            deleteLater();
            reply(answer);
        });
        worker->start();
    }

private:
    TCommandReply reply;
    std::unique_ptr<QThread> worker;
    QByteArray answer;
};

void ImportValues(const QByteArray& body, QObject* owner, const TCommandReply& reply,
                  const std::function<bool()>& stopped)
{
    const int workspace = RequestWorkspace(body);
    if (workspace <= 0)
        return reply({}); // peers rely on no answer here
    if (!WorkspaceUsable(workspace)) {
        LogProgramLine(QStringLiteral("Command interface: IMPORT into workspace %1 refused").arg(workspace));
        return reply(CommandError("Unknown workspace " + QByteArray::number(workspace)));
    }
    const QStringList lines = ReadSystemTextLines(TaggedBlock(body, "DATA").value_or(QByteArray()));
    const QString folder = WithTrailingSlash(WorkspacePaths[size_t(workspace)]);
    auto* task = new TCommandTask(owner, reply);
    task->Start([workspace, lines, folder, stopped] {
        TImportInfo definition;
        SetSemicolonColumns(definition, workspace);
        TImportRequest request;
        request.WorkspacePath = folder;
        request.ImportType = 0;
        request.Definition = &definition;
        request.Lines = lines;
        request.NoOriginals = true;
        request.Stopped = stopped;
        const TImportResult result = ImportFile(request);
        return ImportReply(result.Text, ImportProblemSummary(result.Problems));
    });
}

QByteArray RawImportError(const QString& text, const TRawFileHeader& header)
{
    return RawImportErrorReply(text, header.Station, header.Sensor);
}

// The progress window of a raw-data conversion while it lives; none without the program's windows.
class TRawImportProgress {
public:
    explicit TRawImportProgress(const TRawFileHeader& header) : view(TService<IVSUpdateView>::Get())
    {
        progress = view ? view->ShowProgress(header.Station, header.Sensor) : nullptr;
        if (!progress)
            return;
        progress->SetTitle(LangText(ImportText));
        progress->SetFunctionText(LangText(LoadingText));
        progress->SetPeriod(header.FirstDay, header.LastDay);
    }
    ~TRawImportProgress()
    {
        if (progress)
            view->ReleaseProgress(progress);
    }
    TRawImportProgress(const TRawImportProgress&) = delete;
    TRawImportProgress& operator=(const TRawImportProgress&) = delete;

    // The feed of the conversion's worker thread: each step reaches the window in this one, and
    // steps still on their way when the window is released are dropped.
    std::function<void(double day, int percent)> Feed()
    {
        if (!progress)
            return {};
        return [this](double day, int percent) {
            QMetaObject::invokeMethod(
                &window, [this, day, percent] { progress->SetProgress(percent, day); }, Qt::QueuedConnection);
        };
    }

private:
    IVSUpdateView* view;
    IVSProgress* progress = nullptr;
    QObject window; // the steps' receiver in this thread
};

// The conversion of a raw text into the workspace in folder, and its reply. stopped is asked
// before each day: when the program closes the conversion ends there, and the peer is told so.
QByteArray ConvertRawText(int workspace, const QString& folder, const QByteArray& raw,
                          const TRawFileHeader& header,
                          const std::function<void(double day, int percent)>& feed,
                          const std::function<bool()>& stopped)
{
    QString error;
    try {
        if (header.IsEventLog) {
            ImportLoggerEventLog(folder, folder, QString(), raw);
        } else {
            TRawTransferRequest transfer;
            transfer.Workspace = workspace;
            transfer.Text = raw;
            transfer.Quiet = true;
            transfer.From = header.FirstDay;
            transfer.To = header.LastDay;
            transfer.Progress = feed;
            transfer.Stopped = stopped;
            const TRawTransferResult result = TransferRawFile(transfer);
            error = result.Stopped ? LangText(StoppedBeforeEndText) : result.Code;
        }
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (!error.isEmpty())
        return RawImportError(error, header);
    if (header.IsEventLog)
        return CommandResult("OK");
    return CommandResult("<STARTDATE>" + QByteArray::number(std::floor(header.FirstDay), 'f', 0) + "</STARTDATE><ENDDATE>" +
                         QByteArray::number(std::floor(header.LastDay), 'f', 0) + "</ENDDATE>");
}

void ImportRawText(const QByteArray& body, QObject* owner, const TCommandReply& reply,
                   const std::function<bool()>& stopped)
{
    const int workspace = RequestWorkspace(body);
    TRawFileHeader header;
    if (!WorkspaceUsable(workspace)) {
        LogProgramLine(
            QStringLiteral("Command interface: RAWIMPORT into workspace %1 refused").arg(workspace));
        return reply(RawImportError(QStringLiteral("Unknown workspace %1").arg(workspace), header));
    }
    const QByteArray raw = TaggedBlock(body, "DATA").value_or(QByteArray());
    if (raw.isEmpty() || !ScanRawFileHeader(QString(), raw, header))
        return reply(RawImportError(LangText(UnknownDataFormatText), header));
    auto progress = std::make_shared<TRawImportProgress>(header);
    const QString folder = WithTrailingSlash(WorkspacePaths[size_t(workspace)]);
    const auto convert = [workspace, raw, header, folder, feed = progress->Feed(), stopped] {
        return ConvertRawText(workspace, folder, raw, header, feed, stopped);
    };
    (new TCommandTask(owner, reply))->Start(convert, [progress]() mutable { progress.reset(); });
}

std::optional<QByteArray> RunScript(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    ICommandScriptService* scripts = TService<ICommandScriptService>::Get();
    if (!scripts)
        return CommandError("Scripts are not available");
    QString result;
    QStringList messages;
    scripts->RunRemoteScript(text, result, messages);
    if (!messages.isEmpty())
        return ScriptMessagesReply(messages);
    // The script's own answer, which may be markup its peer reads.
    return CommandResult(WireBytes(result));
}

QString ScriptFileText(const QByteArray& body)
{
    const QString path = WireText(body);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return ReadSystemTextFile(path).join(QStringLiteral("\r\n"));
}

}  // namespace

void HandleCommandRequest(const TCommandRequest& request, QObject* owner, const TCommandReply& reply,
                          const std::function<bool()>& stopped)
{
    try {
        if (request.Name == "RAWIMPORT")
            return ImportRawText(request.Body, owner, reply, stopped);
        if (request.Name == "IMPORT")
            return ImportValues(request.Body, owner, reply, stopped);
        std::optional<QByteArray> answer;
        if (request.Name == "EXECUTESCRIPTFILE")
            answer = RunScript(ScriptFileText(request.Body));
        else if (request.Name == "EXECUTESCRIPTCODE")
            answer = RunScript(WireText(request.Body));
        reply(answer.value_or(QByteArray()));
    } catch (const std::exception& failure) {
        reply(PeerError(QString::fromUtf8(failure.what())));
    }
}

void SetSemicolonColumns(TImportInfo& definition, int workspace)
{
    definition.Number = workspace;
    definition.Separator = QStringLiteral(";");
    definition.DateColumn = 1;
    definition.TimeColumn = 2;
    definition.ValueColumn = 3;
    definition.WithDate = true;
    definition.WithTime = true;
    definition.MoveToDone = false;
}
