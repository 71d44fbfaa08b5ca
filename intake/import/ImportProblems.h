#pragma once

// The lines an import could not read as they stand ("line n: reason"): how many, and the texts
// that anyone tells of them, which are the first few and the last (the line that ended a run).
// Every other one is only counted, so a file of millions of bad lines keeps a handful of texts.

#include <QString>
#include <QStringList>

// How many problems are named before "... and N more".
constexpr int ImportProblemsShown = 5;
// A problem names the text it could not read, which may be a whole line of any length.
constexpr int ImportProblemLength = 160;

class TImportProblems {
public:
    // Keeps the text, cut to ImportProblemLength, while fewer than ImportProblemsShown are kept;
    // counts it either way.
    void Add(const QString& problem);
    // Another part's problems after these (the blocks of one file).
    void Append(const TImportProblems& later);

    qsizetype Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    // The first ImportProblemsShown problems, in the order they came.
    const QStringList& First() const { return first; }
    // The latest problem; empty when there is none.
    const QString& Last() const { return last; }

    bool operator==(const TImportProblems&) const = default;

private:
    QStringList first;
    QString last;
    qsizetype count = 0;
};
