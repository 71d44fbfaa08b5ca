#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TMsgs;
class TSymbolTable;

// The result of a run: the text a program sends (the page of a template, the output of Print).
class TResult {
public:
    virtual ~TResult() = default;
    virtual QString GetText() const = 0;
};

class TStringResult : public TResult {
public:
    void AddString(const QString& text) { Text += text; }
    void SetResult(const QString& text, const QString& contentType)
    {
        Text = text;
        ContentType = contentType;
    }
    QString GetText() const override { return Text; }
    QString ContentType = QStringLiteral("text/html");

private:
    QString Text;
};

// A set of host symbols the compiler loads by name into every compilation.
class IScriptUnit {
public:
    virtual ~IScriptUnit() = default;
    virtual QString GetUnitName() const = 0;
    // The unit's table for one compilation; systemTable is the configuration's, unitTable holds a
    // unit symbol for every unit built before this one.
    virtual std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable,
                                                       TSymbolTable* unitTable) = 0;
    virtual QStringList GetDependencies() const = 0;
};

// Converts a text into script text before it is tokenized, and makes the result of a run.
class IAdapter {
public:
    virtual ~IAdapter() = default;
    virtual std::unique_ptr<TResult> CreateResult() = 0;
    virtual QString Adapt(const QString& text, TMsgs& msgs) = 0;
};
