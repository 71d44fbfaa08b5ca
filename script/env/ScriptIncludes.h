#pragma once

// Include directives of script texts: "#include <name>" (written exactly so, case-sensitive) is
// replaced by the lines of the named file, also inside comments and strings, and included files
// may include further files. A name without ":", "\" or a leading "/" is taken from the base
// folder. The expansion is bounded: a file that includes itself (directly or through others),
// nesting deeper than MaxIncludeDepth or a text that grows past MaxExpandedLength ends it with
// an error line.

#include <QString>

constexpr int MaxIncludeDepth = 16;
constexpr qsizetype MaxExpandedLength = 16 * 1024 * 1024;

// The text between the first "<" and the first ">" (empty unless "<" comes first), without one
// leading and one trailing quote.
QString ExtractIncludeFileName(const QString& directive);

// A file's lines, each followed by CR LF, as the expansion inserts them; false when the file
// cannot be read.
bool ReadScriptLines(const QString& path, QString& text);

// Expands every directive of text. False with the error line ("#include Error: File ... not
// found!") when a file is missing or a bound is reached; text is then incomplete.
bool ExpandScriptIncludes(QString& text, const QString& baseFolder, QString& error);
