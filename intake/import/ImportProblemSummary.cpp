#include "intake/import/ImportProblemSummary.h"

#include "core/base/LangTexts.h"

namespace {

constexpr int LinesNotReadText = 8120;
constexpr int MoreLinesText = 8121;

} // namespace

QStringList ImportProblemSummary(const TImportProblems& problems)
{
    if (problems.IsEmpty())
        return {};
    QStringList summary = {LangText1(LinesNotReadText, QString::number(problems.Count()))};
    summary << problems.First();
    if (problems.Count() > ImportProblemsShown)
        summary << LangText1(MoreLinesText, QString::number(problems.Count() - ImportProblemsShown));
    return summary;
}

QString WithImportProblems(const QString& text, const TImportProblems& problems, const QString& lineBreak)
{
    QStringList lines = ImportProblemSummary(problems);
    lines.prepend(text);
    return lines.join(lineBreak);
}
