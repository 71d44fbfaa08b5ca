#include "intake/import/ImportProblemSummary.h"

#include "core/base/LangTexts.h"

namespace {

constexpr int LinesNotReadText = 8120;
constexpr int MoreLinesText = 8121;

QString Shortened(const QString& problem)
{
    return problem.size() <= ImportProblemLength ? problem : problem.left(ImportProblemLength - 3) + "...";
}

} // namespace

QStringList ImportProblemSummary(const QStringList& problems)
{
    if (problems.isEmpty())
        return {};
    QStringList summary = {LangText1(LinesNotReadText, QString::number(problems.size()))};
    for (qsizetype i = 0; i < problems.size() && i < ImportProblemsShown; ++i)
        summary << Shortened(problems[i]);
    if (problems.size() > ImportProblemsShown)
        summary << LangText1(MoreLinesText, QString::number(problems.size() - ImportProblemsShown));
    return summary;
}

QString WithImportProblems(const QString& text, const QStringList& problems, const QString& lineBreak)
{
    QStringList lines = ImportProblemSummary(problems);
    lines.prepend(text);
    return lines.join(lineBreak);
}
