#include "intake/import/ImportProblems.h"

void TImportProblems::Add(const QString& problem)
{
    last = problem.size() <= ImportProblemLength ? problem : problem.left(ImportProblemLength - 3) + "...";
    if (first.size() < ImportProblemsShown)
        first << last;
    ++count;
}

void TImportProblems::Append(const TImportProblems& later)
{
    if (later.IsEmpty())
        return;
    for (const QString& problem : later.first) {
        if (first.size() >= ImportProblemsShown)
            break;
        first << problem;
    }
    last = later.last;
    count += later.count;
}
