#pragma once

// What every import road tells the user, or the peer, about the lines an import could not read as
// they stand (skipped, or a value stored as missing): how many, the first few with their line
// numbers, then how many more, so a long list never floods a message, a reply or the alarm list.

#include "intake/import/ImportProblems.h"

#include <QString>
#include <QStringList>

// The summary's lines; none when every line was read.
QStringList ImportProblemSummary(const TImportProblems& problems);
// The text followed by the summary's lines, joined by lineBreak; the text alone without problems.
QString WithImportProblems(const QString& text, const TImportProblems& problems, const QString& lineBreak);
