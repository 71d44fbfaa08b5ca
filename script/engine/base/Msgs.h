#pragma once

#include "script/engine/base/ScriptPos.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TMsgs;
class TProgram;

// One message of a program's list; AsInfo is the display line the script runs print and the
// script editor searches for "[line:", AsText the plain text.
class TvsMsg {
public:
    TvsMsg(const TMsgs* owner, const QString& text) : Owner(owner), Text(text) {}
    virtual ~TvsMsg() = default;
    virtual QString AsInfo() const { return Text; }
    virtual QString AsText() const { return Text; }
    const TMsgs* Owner;
    QString Text;
};

class TInfoMsg : public TvsMsg {
public:
    using TvsMsg::TvsMsg;
    QString AsInfo() const override;
};

// An error without position.
class TErrorMsg : public TvsMsg {
public:
    using TvsMsg::TvsMsg;
    QString AsInfo() const override;
};

class TScriptMsg : public TvsMsg {
public:
    TScriptMsg(const TMsgs* owner, const TScriptPos& pos, const QString& text) : TvsMsg(owner, text), Pos(pos)
    {
    }
    QString AsInfo() const override;
    TScriptPos Pos;
};

class TWarningMsg : public TScriptMsg {
public:
    using TScriptMsg::TScriptMsg;
    QString AsInfo() const override;
};

class TSyntaxErrorMsg : public TScriptMsg {
public:
    using TScriptMsg::TScriptMsg;
    QString AsInfo() const override;
};

class TRuntimeErrorMsg : public TScriptMsg {
public:
    using TScriptMsg::TScriptMsg;
    QString AsInfo() const override;
};

// The text appended to error texts while the script manager shows programs: " [station/sensor]"
// of the sensor the program's script context opened last, or empty. Installed by the script
// environment; compile errors get nothing because a program has no context while it compiles.
using TErrorSuffixHook = QString (*)(const TProgram* program);
TErrorSuffixHook SetErrorSuffixHook(TErrorSuffixHook hook);

// The message list of one program: its compile and run-time messages and the source texts their
// positions point into.
class TMsgs {
public:
    explicit TMsgs(const TProgram* program = nullptr) : Program(program) {}
    TMsgs(const TMsgs&) = delete;
    TMsgs& operator=(const TMsgs&) = delete;

    // The record of that name and text, or a new one: one name may have several texts.
    const TSourceFile* RegisterSourceFile(const QString& name, const QString& text);
    const TSourceFile* FindSourceFile(const QString& name) const;

    void AddInfo(const QString& text);
    void AddError(const QString& text);
    [[noreturn]] void RaiseError(const QString& text);
    void AddWarning(const TScriptPos& pos, const QString& text);
    void AddSyntaxError(const TScriptPos& pos, const QString& text);
    [[noreturn]] void RaiseSyntaxError(const TScriptPos& pos, const QString& text);
    void AddRuntimeError(const TScriptPos& pos, const QString& text);
    [[noreturn]] void RaiseRuntimeError(const TScriptPos& pos, const QString& text);
    void Clear();

    int Count() const { return static_cast<int>(Messages.size()); }
    const TvsMsg* GetMsg(int index) const { return Messages.at(static_cast<size_t>(index)).get(); }
    // Every message's display line, in the order added.
    QStringList DisplayLines() const;
    // The display lines of the errors (plain, syntax and run-time) added at index or later.
    QStringList ErrorLinesFrom(int index) const;

    bool HasErrors() const { return HasErrorsFlag; }
    bool HasSyntaxErrors() const { return HasSyntaxErrorsFlag; }
    bool HasRuntimeErrors() const { return HasRuntimeErrorsFlag; }
    const TProgram* Owner() const { return Program; }

private:
    QString Suffixed(const QString& text) const;

    const TProgram* Program;
    std::vector<std::unique_ptr<TSourceFile>> SourceFiles;
    std::vector<std::unique_ptr<TvsMsg>> Messages;
    bool HasErrorsFlag = false;
    bool HasSyntaxErrorsFlag = false;
    bool HasRuntimeErrorsFlag = false;
};

// Source names are made absolute (relative ones against the current folder); they keep their
// case, since file names on this system are case-sensitive. The main text's name stays as it is.
QString NormalizeSourceName(const QString& name);
