/*
 * Replaces include directives in a script by the lines of the files they name.
 * ExpandScriptIncludes starts a TIncludeExpansion whose Expand and Load call each other: Expand
 * finds a directive, Load reads the file and expands its content, and the finished content is
 * spliced in. The chain of files being expanded and a running length are carried through all
 * levels, so cycles, depth and growth are checked before going deeper. The first failure stops
 * every level, with its text in Error.
 */
#include "script/env/ScriptIncludes.h"

#include "script/engine/compiler/ScriptFiles.h"
#include "script/engine/hostlib/HostPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString Directive = QStringLiteral("#include");

bool IsQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

class TIncludeExpansion {
public:
    explicit TIncludeExpansion(const QString& baseFolder) : Base(baseFolder) {}

    bool Expand(QString& text, qsizetype& length)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype start = text.indexOf(Directive, from);
            if (start < 0) {
                return true;
            }
            const qsizetype end = text.indexOf(QLatin1Char('>'), start);
            if (end < 0) {
                return true; // the compiler reports the unfinished directive
            }
            QString content;
            if (!Load(ExtractIncludeFileName(text.mid(start, end - start + 1)), content, length)) {
                return false;
            }
            text.replace(start, end - start + 1, content);
            // The inserted content has already been expanded by Load, so the search goes on behind
            // it.
            from = start + content.size();
        }
    }

    QString Error;

private:
    bool Load(const QString& name, QString& content, qsizetype& length)
    {
        const bool asWritten = name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('\\')) ||
                               name.startsWith(QLatin1Char('/'));
        const QString resolved = asWritten ? name : Base + name;
        const QString path = LocalFilePath(resolved, {});
        if (!QFileInfo(path).isFile() || !ReadScriptLines(path, content)) {
            return Fail(QStringLiteral("#include Error: File %1 not found!").arg(resolved));
        }
        // The canonical path makes different spellings of one file, such as through "..", compare
        // equal.
        const QString identity = QFileInfo(path).canonicalFilePath();
        // Chain holds only the files now being expanded, so a script may include the same file
        // twice side by side; only a file inside itself is refused.
        if (Chain.contains(identity)) {
            return Fail(QStringLiteral("#include Error: File %1 includes itself!").arg(resolved));
        }
        // Sixteen nested files are accepted; the seventeenth finds the chain full.
        if (Chain.size() >= MaxIncludeDepth) {
            return Fail(QStringLiteral("#include Error: File %1 is nested deeper than %2 levels!")
                            .arg(resolved)
                            .arg(MaxIncludeDepth));
        }
        // The sum only grows: directives that get replaced are not subtracted. A script of 100
        // characters including a file of 50 counts as 150, so the limit may be reached slightly
        // before the real text is that long. It also stops files that include others repeatedly
        // from multiplying without bound.
        length += content.size();
        if (length > MaxExpandedLength) {
            return Fail(QStringLiteral("#include Error: File %1 makes the script longer than %2 characters!")
                            .arg(resolved)
                            .arg(MaxExpandedLength));
        }
        Chain.append(identity);
        const bool expanded = Expand(content, length);
        Chain.removeLast();
        return expanded;
    }

    bool Fail(const QString& error)
    {
        Error = error;
        return false;
    }

    QString Base;
    QStringList Chain;
};

} // namespace

QString ExtractIncludeFileName(const QString& directive)
{
    const qsizetype open = directive.indexOf(QLatin1Char('<'));
    const qsizetype close = directive.indexOf(QLatin1Char('>'));
    // This also covers a missing ">", whose index -1 is below any valid open.
    if (open < 0 || close < open) {
        return {};
    }
    QString name = directive.mid(open + 1, close - open - 1);
    if (!name.isEmpty() && IsQuote(name.front())) {
        name.remove(0, 1);
    }
    // Tested again because a name that was a single quote is empty by now, and back() needs a
    // character. <"a.inc"> gives a.inc.
    if (!name.isEmpty() && IsQuote(name.back())) {
        name.chop(1);
    }
    return name;
}

bool ReadScriptLines(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = DecodeScriptText(file.readAll()).split(lineBreak);
    // split returns at least one element, so back() is valid even for an empty file, which ends up
    // as empty text.
    if (lines.back().isEmpty()) {
        lines.removeLast(); // a closing line break ends the last line, it starts none
    }
    text.clear();
    for (const QString& line : lines) {
        text += line + QStringLiteral("\r\n");
    }
    return true;
}

bool ExpandScriptIncludes(QString& text, const QString& baseFolder, QString& error)
{
    TIncludeExpansion expansion(baseFolder);
    // The count starts with the script's own length, so the limit applies to the whole text and
    // not just to the included part.
    qsizetype length = text.size();
    if (expansion.Expand(text, length)) {
        return true;
    }
    error = expansion.Error;
    return false;
}
