#include "shell/command/CommandRequests.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "intake/raw/LoggerEventLog.h"
#include "intake/raw/RawTransfer.h"
#include "intake/virtual/VSProgress.h"
#include "intake/virtual/VSUpdate.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <exception>
#include <functional>

namespace {

constexpr int UnknownDataFormatText = 429;
constexpr int ImportText = 231;
constexpr int LoadingText = 479;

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

std::optional<QByteArray> ImportValues(const QByteArray& body)
{
    const int workspace = RequestWorkspace(body);
    if (workspace <= 0)
        return std::nullopt;  // peers rely on no answer here
    if (!WorkspaceUsable(workspace)) {
        LogProgramLine(QStringLiteral("Command interface: IMPORT into workspace %1 refused").arg(workspace));
        return CommandError("Unknown workspace " + QByteArray::number(workspace));
    }
    TImportInfo definition;
    SetSemicolonColumns(definition, workspace);
    TImportRequest request;
    request.WorkspacePath = WithTrailingSlash(WorkspacePaths[size_t(workspace)]);
    request.ImportType = 0;
    request.Definition = &definition;
    request.Lines = ReadSystemTextLines(TaggedBlock(body, "DATA").value_or(QByteArray()));
    request.NoOriginals = true;
    return CommandResult(WireBytes(ImportFile(request).Text));
}

QByteArray RawImportError(const QString& text, const TRawFileHeader& header)
{
    return CommandError("<CODE>" + WireBytes(text) + "</CODE><STATION>" + WireBytes(header.Station) +
                        "</STATION><SENSOR>" + WireBytes(header.Sensor) + "</SENSOR>");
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

    std::function<void(double day, int percent)> Feed() const
    {
        if (!progress)
            return {};
        return [progress = progress](double day, int percent) { progress->SetProgress(percent, day); };
    }

private:
    IVSUpdateView* view;
    IVSProgress* progress = nullptr;
};

QByteArray ImportRawText(const QByteArray& body)
{
    const int workspace = RequestWorkspace(body);
    TRawFileHeader header;
    if (!WorkspaceUsable(workspace)) {
        LogProgramLine(QStringLiteral("Command interface: RAWIMPORT into workspace %1 refused").arg(workspace));
        return RawImportError(QStringLiteral("Unknown workspace %1").arg(workspace), header);
    }
    const QByteArray raw = TaggedBlock(body, "DATA").value_or(QByteArray());
    if (raw.isEmpty() || !ScanRawFileHeader(QString(), raw, header))
        return RawImportError(LangText(UnknownDataFormatText), header);
    QString error;
    try {
        const TRawImportProgress progress(header);
        const QString folder = WithTrailingSlash(WorkspacePaths[size_t(workspace)]);
        if (header.IsEventLog) {
            ImportLoggerEventLog(folder, folder, QString(), raw);
        } else {
            TRawTransferRequest transfer;
            transfer.Workspace = workspace;
            transfer.Text = raw;
            transfer.Quiet = true;
            transfer.From = header.FirstDay;
            transfer.To = header.LastDay;
            transfer.Progress = progress.Feed();
            error = TransferRawFile(transfer).Code;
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
        return CommandError(WireBytes(messages.join(QStringLiteral("\r\n"))));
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

QByteArray HandleCommandRequest(const TCommandRequest& request)
{
    try {
        std::optional<QByteArray> reply;
        if (request.Name == "IMPORT")
            reply = ImportValues(request.Body);
        else if (request.Name == "RAWIMPORT")
            reply = ImportRawText(request.Body);
        else if (request.Name == "EXECUTESCRIPTFILE")
            reply = RunScript(ScriptFileText(request.Body));
        else if (request.Name == "EXECUTESCRIPTCODE")
            reply = RunScript(WireText(request.Body));
        return reply.value_or(QByteArray());
    } catch (const std::exception& failure) {
        return CommandError(WireBytes(QString::fromUtf8(failure.what())));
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

QString WireText(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray WireBytes(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.isValid() ? encoder.encode(text) : text.toLatin1();
}
