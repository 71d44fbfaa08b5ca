/*
 * Cuts a page at the opening and closing patterns in turn: text becomes quoted Send calls, script
 * passes through, and script led by the eval pattern becomes the argument of a Send. The unit
 * table declares the Send that this generated script calls, so both must agree on the name. The
 * scan reads the patterns as the setters last left them.
 */
#include "script/engine/adapter/HtmlAdapter.h"

#include "script/engine/symbols/FuncSymbols.h"

#include <stdexcept>

TvsHtmlAdapter::TvsHtmlAdapter()
    : Open(QStringLiteral("<%")), Close(QStringLiteral("%>")), Eval(QStringLiteral("="))
{
}

// An empty opening or closing pattern would match at the scan position without advancing it, and
// an empty eval pattern would match every script part.
void TvsHtmlAdapter::CheckPatterns() const
{
    if (Open.isEmpty()) {
        throw std::invalid_argument("Property \"PatternOpen\" must be set!");
    }
    if (Close.isEmpty()) {
        throw std::invalid_argument("Property \"PatternClose\" must be set!");
    }
    if (Eval.isEmpty()) {
        throw std::invalid_argument("Property \"PatternEval\" must be set!");
    }
}

void TvsHtmlAdapter::SetPatternOpen(const QString& pattern)
{
    Open = pattern;
    CheckPatterns();
}

void TvsHtmlAdapter::SetPatternClose(const QString& pattern)
{
    Close = pattern;
    CheckPatterns();
}

void TvsHtmlAdapter::SetPatternEval(const QString& pattern)
{
    Eval = pattern;
    CheckPatterns();
}

// Tabs and line breaks leave the quotes as character codes, and inside tracks whether a literal is
// open: a, line feed, b gives 'a'#10'b' and then one line break.
QString QuoteHtmlPart(const QString& part)
{
    QString quoted = QStringLiteral("'");
    bool inside = true;
    int lineBreaks = 0;
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const char* code = u == '\t' ? "#9" : u == '\r' ? "#13" : u == '\n' ? "#10" : nullptr;
        // Only the line feed counts, so a CR LF pair adds one break, not two.
        if (u == '\n') {
            ++lineBreaks;
        }
        if (code != nullptr) {
            quoted += (inside ? QStringLiteral("'") : QString()) + QLatin1String(code);
            inside = false;
        } else if (u == '\'') {
            // Outside a literal, the first of the three quotes opens one and the other two stand
            // for the quote itself.
            quoted += inside ? QStringLiteral("''") : QStringLiteral("'''");
            inside = true;
        } else {
            quoted += (inside ? QString() : QStringLiteral("'")) + c;
            inside = true;
        }
    }
    if (inside) {
        quoted += QLatin1Char('\'');
    }
    return quoted + QStringLiteral("\r\n").repeated(lineBreaks);
}

QString TvsHtmlAdapter::Adapt(const QString& text, TMsgs&)
{
    QString script;
    bool textMode = true;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QString& pattern = textMode ? Open : Close;
        qsizetype found = text.indexOf(pattern, pos);
        // An unclosed part runs to the end of the text, and the step past the pattern then ends
        // the loop.
        if (found < 0) {
            found = text.size();
        }
        const QString part = text.mid(pos, found - pos);
        if (textMode) {
            if (!part.isEmpty()) {
                script += QStringLiteral("Send(%1);").arg(QuoteHtmlPart(part));
            }
        } else if (part.startsWith(Eval)) {
            script += QStringLiteral("Send(%1);").arg(part.mid(Eval.size()));
        } else {
            script += part;
        }
        pos = found + pattern.size();
        textMode = !textMode;
    }
    return script;
}

std::unique_ptr<TResult> TvsHtmlAdapter::CreateResult()
{
    return std::make_unique<TStringResult>();
}

std::unique_ptr<TSymbolTable> TvsHtmlAdapter::GetUnitTable(TSymbolTable* systemTable, TSymbolTable*)
{
    auto table = std::make_unique<TSymbolTable>(systemTable);
    for (const char* name : {"Send", "SendLn"}) {
        table->AddSymbol(
            TFuncSymbol::CreateFromParams(*table, QString::fromLatin1(name), QString(),
                                          {{false, QStringLiteral("s"), QStringLiteral("Variant")}}));
    }
    return table;
}
