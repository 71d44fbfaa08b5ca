#pragma once

// What every import road tells the user, or the peer, about the lines an import could not read as
// they stand (skipped, or a value stored as missing): how many, the first few with their line
// numbers, then how many more, so a long list never floods a message, a reply or the alarm list.

#include <QString>
#include <QStringList>

constexpr int ImportProblemsShown = 5;
// A problem names the text it could not read, which may be a whole line of any length.
constexpr int ImportProblemLength = 160;

// The summary's lines; none when every line was read.
QStringList ImportProblemSummary(const QStringList& problems);
// The text followed by the summary's lines, joined by lineBreak; the text alone without problems.
QString WithImportProblems(const QString& text, const QStringList& problems, const QString& lineBreak);
