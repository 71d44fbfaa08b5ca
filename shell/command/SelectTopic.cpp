/*
 * Carries out one macro line from another program: its prefix picks a station selection, a job
 * start, an alive answer or a file import. The selections go out through the hooks, the job
 * through the scheduler service, and the alive answer is kept in serverItem for the caller to
 * fetch. Imports run block by block here, and their failures go to the program log, not back to
 * the sender. A line with no known prefix does nothing.
 */
#include "shell/command/SelectTopic.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "graph/draw/DateTexts.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportInfo.h"
#include "shell/command/CommandRequests.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr int AutomaticReadingJobKind = 1;

// Removes prefix from the start of line when it is there, in any case.
bool TakePrefix(QString& line, const QString& prefix)
{
    // The line stays untouched without a match, so the caller can try one prefix after another on
    // it.
    if (!line.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    line.remove(0, prefix.size());
    return true;
}

// The block tags in upper case, so that the tag helpers find them; the values are left alone.
QString UpperBlockTags(const QString& line)
{
    // For example "<import><File>C:/In/a.Txt</File></import>" becomes
    // "<IMPORT><FILE>C:/In/a.Txt</FILE></IMPORT>". Only these three tag names match, so other text
    // in angle brackets keeps its case.
    static const QRegularExpression tags(QStringLiteral("<(/?)(IMPORT|FILE|WORKSPACE)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype at = 0;
    for (auto match = tags.globalMatch(line); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        result += line.mid(at, m.capturedStart() - at);
        result += m.captured(0).toUpper();
        at = m.capturedEnd();
    }
    return result + line.mid(at);
}

void ImportOneFile(const QString& block)
{
    const QString file = FindPathIgnoringCase(GetTagValue(QStringLiteral("FILE"), block, true).trimmed());
    // A repeated command finds its file already imported or moved to "Error".
    if (!QFileInfo(file).isFile()) {
        LogProgramLine(QStringLiteral("Desktop command: %1 does not exist, nothing imported").arg(file));
        return;
    }
    bool ok = false;
    // A missing or unreadable number means workspace 1. A number that can be read but names no
    // usable workspace is not replaced: the import is skipped below.
    int workspace = GetTagValue(QStringLiteral("WORKSPACE"), block, true).trimmed().toInt(&ok);
    if (!ok)
        workspace = 1;
    // The range check must come first, as it guards the index into WorkspacePaths.
    if (!ValidWorkspace(workspace) || WorkspacePaths[size_t(workspace)].isEmpty()) {
        LogProgramLine(QStringLiteral("Desktop command: import of %1 into workspace %2 skipped").arg(file).arg(workspace));
        return;
    }
    TImportInfo definition;
    SetSemicolonColumns(definition, workspace);
    // The folder for failed files is made beside the file before the import may need it.
    QDir().mkpath(QFileInfo(file).absolutePath() + QStringLiteral("/Error"));
    TExtensionImportRequest request;
    request.WorkspacePath = WithTrailingSlash(WorkspacePaths[size_t(workspace)]);
    request.Workspace = workspace;
    request.FileName = file;
    // Points to a local, so the request must not be used after this function returns.
    request.Definition = &definition;
    request.MoveToDone = false;
    request.MoveFailedFiles = true; // else a failed file is tried again on every request
    ImportFileByExtension(request);
}

}  // namespace

// Walks the path from its root and corrects one part at a time. With "/data/in/A.TXT" on disk,
// "/data/In/a.txt" keeps "data", finds "in" for "In", then "A.TXT" for "a.txt".
QString FindPathIgnoringCase(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QStringList parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'));
    QString found = parts.first();  // "" for an absolute path
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString folder = found.isEmpty() ? QStringLiteral("/") : found;
        // The exact spelling goes first, so it wins where two entries differ only in case. A part
        // once chosen is not reconsidered.
        const QString exact = QDir(folder).filePath(parts[i]);
        if (QFileInfo::exists(exact)) {
            found = exact;
            continue;
        }
        QString match;
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (entry.compare(parts[i], Qt::CaseInsensitive) == 0) {
                match = entry;
                break;
            }
        if (match.isEmpty())
            return path;
        found = QDir(folder).filePath(match);
    }
    return found;
}

void TSelectTopic::ExecuteMacro(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QString line = lines.first().trimmed();
    if (TakePrefix(line, QStringLiteral("MN+:")))
        SelectStation(line, true);
    else if (TakePrefix(line, QStringLiteral("MN:")))
        SelectStation(line, false);
    else if (TakePrefix(line, QStringLiteral("READJOB:"))) {
        if (IJobSchedulerService* scheduler = TService<IJobSchedulerService>::Get())
            scheduler->TriggerJobByName(AutomaticReadingJobKind, line.trimmed());
    } else if (line.startsWith(QStringLiteral("ALIVE"), Qt::CaseInsensitive))
        serverItem = QStringLiteral("ALIVE: ") + LongTimeText(NowDateTime());  // the system's time format
    else if (line.startsWith(QStringLiteral("<IMPORT>"), Qt::CaseInsensitive))
        ImportBlocks(UpperBlockTags(line));
}

// With evaluate, the station's first child takes its place, and both hooks get that child. An
// unknown number, or a station without children when evaluate is set, passes null to Select, which
// clears the selection.
void TSelectTopic::SelectStation(const QString& number, bool evaluate)
{
    QString station;
    TTreeNode* node = nullptr;
    if (TryStationNumber(number, station) && FindStation)
        node = FindStation(1, station);
    if (evaluate)
        node = node && node->Count() > 0 ? node->Item(0) : nullptr;
    if (Select)
        Select(node);
    if (evaluate && node && Evaluate)
        Evaluate(node);
}

// Works on its own copy of the line, from which each round cuts one block. The tags must already
// be in upper case.
void TSelectTopic::ImportBlocks(QString line)
{
    for (;;) {
        const qsizetype before = line.size();
        const QString block = ExtractTagValue(QStringLiteral("IMPORT"), line, true);
        // The length tells the end, not the block's text: an empty block also gives empty text,
        // yet shortens the line.
        if (line.size() == before)
            break;  // no complete block left
        // Caught for each block, so one failed import does not stop those after it.
        try {
            ImportOneFile(block);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Desktop command: import failed: ") + QString::fromUtf8(error.what()));
        }
    }
}
