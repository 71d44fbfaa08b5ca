/*
 * Collects a program's messages and renders them as display lines. The Add methods append a
 * message and, for errors, add the hook's suffix and set the flag of that error kind; the Raise
 * methods do the same and then throw EScriptError, whose own text is empty because the reason is
 * already in the list. Positions point into source records that the list owns, and the AsInfo
 * overrides put a kind prefix before the text and position.
 */
#include "script/engine/base/Msgs.h"

#include "script/engine/base/ScriptErrors.h"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <atomic>

namespace {

std::atomic<TErrorSuffixHook> ErrorSuffixHook{nullptr};

} // namespace

// Returns the hook it replaces, so that a caller can put it back later.
TErrorSuffixHook SetErrorSuffixHook(TErrorSuffixHook hook)
{
    return ErrorSuffixHook.exchange(hook);
}

QString NormalizeSourceName(const QString& name)
{
    // Turned into a path, this name would no longer equal MainModuleName, which IsMainModule and
    // AsInfo compare against.
    if (name == MainModuleName) {
        return name;
    }
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

QString TInfoMsg::AsInfo() const
{
    return QStringLiteral("Info: %1").arg(Text);
}

QString TErrorMsg::AsInfo() const
{
    return QStringLiteral("Error: %1").arg(Text);
}

QString TScriptMsg::AsInfo() const
{
    // A position without a source file is shown like one in the main text, with no file name.
    if (Pos.SourceFile != nullptr && Pos.SourceFile->Name != MainModuleName) {
        return QStringLiteral("%1 [line: %2, column: %3, pos: %4, file: %5]")
            .arg(Text)
            .arg(Pos.Line)
            .arg(Pos.Col)
            .arg(Pos.Pos)
            .arg(Pos.SourceFile->Name);
    }
    return QStringLiteral("%1 [line: %2, column: %3, pos: %4]")
        .arg(Text)
        .arg(Pos.Line)
        .arg(Pos.Col)
        .arg(Pos.Pos);
}

// The qualified call fetches the base line; a plain AsInfo() would call itself without end. A
// result reads "Warning: text [line: 3, column: 5, pos: 27]".
QString TWarningMsg::AsInfo() const
{
    return QStringLiteral("Warning: %1").arg(TScriptMsg::AsInfo());
}

QString TSyntaxErrorMsg::AsInfo() const
{
    return QStringLiteral("Syntax Error: %1").arg(TScriptMsg::AsInfo());
}

QString TRuntimeErrorMsg::AsInfo() const
{
    return QStringLiteral("Runtime Error: %1").arg(TScriptMsg::AsInfo());
}

const TSourceFile* TMsgs::RegisterSourceFile(const QString& name, const QString& text)
{
    const QString normalized = NormalizeSourceName(name);
    for (const auto& file : SourceFiles) {
        if (file->Name == normalized && file->Text == text) {
            return file.get();
        }
    }
    // Each record is allocated on its own, so its address holds while the vector grows; positions
    // keep that address.
    SourceFiles.push_back(std::make_unique<TSourceFile>(TSourceFile{normalized, text}));
    return SourceFiles.back().get();
}

// If a name was registered with several texts, the earliest record is found.
const TSourceFile* TMsgs::FindSourceFile(const QString& name) const
{
    const QString normalized = NormalizeSourceName(name);
    for (const auto& file : SourceFiles) {
        if (file->Name == normalized) {
            return file.get();
        }
    }
    return nullptr;
}

QString TMsgs::Suffixed(const QString& text) const
{
    // Loaded once, so the hook tested is also the hook called, even if another thread swaps it in
    // between.
    const TErrorSuffixHook hook = ErrorSuffixHook.load();
    return hook != nullptr ? text + hook(Program) : text;
}

void TMsgs::AddInfo(const QString& text)
{
    Messages.push_back(std::make_unique<TInfoMsg>(this, text));
}

void TMsgs::AddError(const QString& text)
{
    Messages.push_back(std::make_unique<TErrorMsg>(this, Suffixed(text)));
    // The three flags are independent: HasErrors() stays false after a syntax or run-time error.
    HasErrorsFlag = true;
}

void TMsgs::RaiseError(const QString& text)
{
    AddError(text);
    throw EScriptError();
}

void TMsgs::AddWarning(const TScriptPos& pos, const QString& text)
{
    Messages.push_back(std::make_unique<TWarningMsg>(this, pos, text));
}

void TMsgs::AddSyntaxError(const TScriptPos& pos, const QString& text)
{
    Messages.push_back(std::make_unique<TSyntaxErrorMsg>(this, pos, Suffixed(text)));
    HasSyntaxErrorsFlag = true;
}

void TMsgs::RaiseSyntaxError(const TScriptPos& pos, const QString& text)
{
    AddSyntaxError(pos, text);
    throw EScriptError();
}

void TMsgs::AddRuntimeError(const TScriptPos& pos, const QString& text)
{
    Messages.push_back(std::make_unique<TRuntimeErrorMsg>(this, pos, Suffixed(text)));
    HasRuntimeErrorsFlag = true;
}

void TMsgs::RaiseRuntimeError(const TScriptPos& pos, const QString& text)
{
    AddRuntimeError(pos, text);
    throw EScriptError();
}

// Source files stay registered, since positions held outside this list may still point at them.
void TMsgs::Clear()
{
    Messages.clear();
    HasErrorsFlag = false;
    HasSyntaxErrorsFlag = false;
    HasRuntimeErrorsFlag = false;
}

QStringList TMsgs::ErrorLinesFrom(int index) const
{
    QStringList lines;
    // A negative index starts at the first message; one at or beyond Count() gives no lines.
    for (size_t i = size_t(std::max(index, 0)); i < Messages.size(); ++i) {
        const TvsMsg* msg = Messages[i].get();
        // Syntax and run-time errors derive from TScriptMsg, not from TErrorMsg, so each needs its
        // own test.
        if (dynamic_cast<const TErrorMsg*>(msg) != nullptr || dynamic_cast<const TSyntaxErrorMsg*>(msg) != nullptr ||
            dynamic_cast<const TRuntimeErrorMsg*>(msg) != nullptr)
            lines << msg->AsInfo();
    }
    return lines;
}

QStringList TMsgs::DisplayLines() const
{
    QStringList lines;
    for (const auto& msg : Messages) {
        lines << msg->AsInfo();
    }
    return lines;
}
