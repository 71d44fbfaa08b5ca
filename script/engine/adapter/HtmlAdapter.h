#pragma once

#include "script/engine/tree/ScriptUnits.h"

#include <QString>

// Script pages: HTML with script code between "<%" and "%>". The adapter turns a page into script
// text (HTML parts become Send calls, "<%=" parts send their value) that keeps the page's line
// numbers, and is the unit "HTML" with the procedures Send and SendLn that write the page.
class TvsHtmlAdapter : public IAdapter, public IScriptUnit {
public:
    TvsHtmlAdapter();

    // Each setter stores the value, then raises when any pattern is empty.
    void SetPatternOpen(const QString& pattern);
    void SetPatternClose(const QString& pattern);
    void SetPatternEval(const QString& pattern);
    const QString& PatternOpen() const { return Open; }
    const QString& PatternClose() const { return Close; }
    const QString& PatternEval() const { return Eval; }

    QString Adapt(const QString& text, TMsgs& msgs) override;
    std::unique_ptr<TResult> CreateResult() override;
    QString ContentType() const { return QStringLiteral("text/html"); }
    QString ScriptContentType() const { return QStringLiteral("text/vscript"); }

    QString GetUnitName() const override { return QStringLiteral("HTML"); }
    std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable, TSymbolTable* unitTable) override;
    QStringList GetDependencies() const override { return {QStringLiteral("Internal")}; }

private:
    void CheckPatterns() const;

    QString Open;
    QString Close;
    QString Eval;
};

// An HTML part as a script string expression, followed by one line break per line break of the
// part so the script keeps the page's line numbers.
QString QuoteHtmlPart(const QString& part);
