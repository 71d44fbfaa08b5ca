/*
 * Asks the user on a script's behalf and falls back to a fixed answer when nobody can be asked.
 * The registered lambdas read their arguments by name and pass them, with the run's Unattended
 * flag, to AskScriptDialog or AskScriptInput. Those two go through InUserInterface, which runs the
 * service call in the application's thread while the script waits. When it reports false, or is
 * skipped for an unattended run, the default is logged and returned and the script goes on.
 */
#include "script/engine/hostlib/ScriptDialogs.h"

#include "core/base/MessageService.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ProgramRun.h"

#include <QCoreApplication>
#include <QThread>

namespace {

const QString StringType = QStringLiteral("String");

// The text is both the function's registered name and its name in the log, so a change here also
// changes what scripts have to call.
const char* KindName(TScriptDialogKind kind)
{
    switch (kind) {
    case TScriptDialogKind::Message:
        return "ShowMessage";
    case TScriptDialogKind::Error:
        return "ErrorDlg";
    case TScriptDialogKind::Information:
        return "InformationDlg";
    case TScriptDialogKind::Question:
        return "QuestionDlg";
    case TScriptDialogKind::OkCancel:
        return "OkCancelDlg";
    }
    return "";
}

// Runs ask in the user-interface thread and stores its answer; false when nobody can answer.
template <class T, class Ask> bool InUserInterface(Ask ask, T& answer)
{
    IScriptDialogService* service = ScriptDialogService::Get();
    QCoreApplication* application = QCoreApplication::instance();
    // On this path answer keeps the value the caller gave it, and the caller must supply the
    // default itself.
    if (service == nullptr || application == nullptr) {
        return false;
    }
    // A blocking queued call into the caller's own thread would deadlock, so in the application's
    // thread ask runs directly.
    if (QThread::currentThread() == application->thread()) {
        answer = ask(*service);
        return true;
    }
    // The lambda may refer to locals of this call because the calling thread is held until it has
    // run. The application's thread must be processing events, otherwise the script keeps waiting.
    QMetaObject::invokeMethod(
        application, [&] { answer = ask(*service); }, Qt::BlockingQueuedConnection);
    return true;
}

void LogUnanswered(const char* function, const QString& text, const QString& answer)
{
    // All three texts go into one arg call, so a "%2" inside the script's own text is not taken
    // for a placeholder.
    LogProgramLine(QStringLiteral("Script dialog %1 without a user: \"%2\", answered %3")
                       .arg(QLatin1String(function), text, answer));
}

} // namespace

bool AskScriptDialog(TScriptDialogKind kind, const QString& text, bool unattended)
{
    // Boxes with OK alone default to true, the two that ask for a decision to false. An unattended
    // QuestionDlg therefore returns false and is logged as No.
    const bool informOnly = kind != TScriptDialogKind::Question && kind != TScriptDialogKind::OkCancel;
    bool answer = informOnly;
    if (!unattended &&
        InUserInterface([&](IScriptDialogService& service) { return service.ShowDialog(kind, text); }, answer)) {
        return answer;
    }
    LogUnanswered(KindName(kind), text,
                  informOnly ? QStringLiteral("OK")
                             : kind == TScriptDialogKind::Question ? QStringLiteral("No") : QStringLiteral("Cancel"));
    return informOnly;
}

QString AskScriptInput(const QString& caption, const QString& prompt, const QString& defaultText, bool unattended)
{
    QString answer = defaultText;
    if (!unattended && InUserInterface([&](IScriptDialogService& service) {
            return service.InputBox(caption, prompt, defaultText);
        }, answer)) {
        return answer;
    }
    // The quotes mark the default as text: abc is logged as "abc", while the boxes log a bare OK,
    // No or Cancel.
    LogUnanswered("InputBox", prompt, QLatin1Char('"') + defaultText + QLatin1Char('"'));
    return defaultText;
}

void RegisterDialogFunctions()
{
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 AskScriptDialog(TScriptDialogKind::Message,
                                                 info.ReadVar(QStringLiteral("msg")).ToString(),
                                                 info.Run().Unattended);
                             }),
                             QStringLiteral("ShowMessage"), {QStringLiteral("msg"), StringType}, {});
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.SetResult(AskScriptInput(info.ReadVar(QStringLiteral("aCaption")).ToString(),
                                                               info.ReadVar(QStringLiteral("aPrompt")).ToString(),
                                                               info.ReadVar(QStringLiteral("aDefault")).ToString(),
                                                               info.Run().Unattended));
                             }),
                             QStringLiteral("InputBox"),
                             {QStringLiteral("aCaption"), StringType, QStringLiteral("aPrompt"), StringType,
                              QStringLiteral("aDefault"), StringType},
                             StringType);
    // A null result type is registered as an empty type name; only the two deciding boxes are
    // declared with a Boolean.
    const std::pair<TScriptDialogKind, const char*> boxes[] = {{TScriptDialogKind::Error, nullptr},
                                                               {TScriptDialogKind::Information, nullptr},
                                                               {TScriptDialogKind::Question, "Boolean"},
                                                               {TScriptDialogKind::OkCancel, "Boolean"}};
    for (const auto& [kind, resultType] : boxes) {
        // The lambda is called long after this loop has ended, so it holds its own copy of kind.
        RegisterInternalFunction(std::make_shared<TLambdaFunction>([kind = kind](TProgramInfo& info) {
                                     info.SetResult(AskScriptDialog(
                                         kind, info.ReadVar(QStringLiteral("msg")).ToString(), info.Run().Unattended));
                                 }),
                                 QString::fromLatin1(KindName(kind)), {QStringLiteral("msg"), StringType},
                                 resultType != nullptr ? QString::fromLatin1(resultType) : QString());
    }
}
