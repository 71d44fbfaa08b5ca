/*
 * Sorts files into import roads by extension and sends one file at a time down its road. Dropped
 * paths are first flattened into a plain list of files. Each file then travels as one record that
 * brings its name and wished target and takes back the result text and the target used, so the
 * window texts are built from it only after the import.
 */
#include "intake/import/MultiImport.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportProblemSummary.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int UnknownTypeText = 621;

// Lists a folder's own files by name before descending, so they stand ahead of those of its
// sub-folders. Hidden files are included, but a sub-folder such as ".cache" is passed over with
// all it holds.
void AddFolderFiles(const QString& folder, QStringList& files)
{
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files << file.absoluteFilePath();
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        if (!sub.fileName().startsWith(QLatin1Char('.')))
            AddFolderFiles(sub.absoluteFilePath(), files);
}

} // namespace

// Only the part after the last dot counts, in upper or lower case: "log.uvf" gives the engine with
// type 1, "data.old.txt" the engine with type 0.
TMultiImportKind MultiImportKind(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension == QLatin1String("TXT"))
        return {TMultiImportRoad::Engine, 0};
    if (extension == QLatin1String("UVF"))
        return {TMultiImportRoad::Engine, 1};
    if (extension == QLatin1String("EXP"))
        return {TMultiImportRoad::Engine, 2};
    if (extension.isEmpty() || extension == QLatin1String("ZUV"))
        return {TMultiImportRoad::RawFile, 0};
    if (extension == QLatin1String("MIS"))
        return {TMultiImportRoad::Mis, 0};
    return {};
}

QStringList CollectDroppedFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        // What is not an existing folder goes on as a file, without a check that it exists.
        if (QFileInfo(path).isDir())
            AddFolderFiles(path, files);
        else
            files << path;
    }
    return files;
}

bool MultiImportValuesOnly()
{
    return !CurrentProgramOptions().With_Date && !CurrentProgramOptions().With_Time;
}

QString MultiImportInfo(const TMultiImportFile& file)
{
    // With the result "+12 days" and a first summary line "3 lines" the window shows "12 days  3
    // lines".
    const QStringList summary = ImportProblemSummary(file.Problems);
    return summary.isEmpty() ? file.Result.mid(1)
                             : file.Result.mid(1) + QStringLiteral("  ") + summary.first();
}

QString MultiImportInfoTip(const TMultiImportFile& file)
{
    return ImportProblemSummary(file.Problems).join(QLatin1Char('\n'));
}

void ImportOneOfMany(int workspace, TMultiImportFile& file,
                     const std::function<void(int percent, const QString& text)>& progress)
{
    const TMultiImportKind kind = MultiImportKind(file.FileName);
    const QString notImportable = QLatin1Char('-') + LangText(UnknownTypeText);
    // Loaded anew for each file, so nothing an import changes in it reaches the next file. The
    // requests hold only its address, so it must live until the import returns.
    TImportInfo definition;
    definition.LoadFromOptions();
    TExtensionImportRequest request;
    request.WorkspacePath = WorkspaceFolder(workspace);
    request.Workspace = workspace;
    request.FileName = file.FileName;
    request.StationSensor = file.Target;
    request.Definition = &definition;
    switch (kind.Road) {
    case TMultiImportRoad::NotImportable:
        file.Result = notImportable;
        return;
    case TMultiImportRoad::RawFile: {
        TRawFileHeader header;
        if (!ScanRawFileHeader(file.FileName, {}, header)) {
            file.Result = notImportable;
            return;
        }
        file.Result = ImportRawDataFile(request, header).Text;
        break;
    }
    case TMultiImportRoad::Mis: {
        const TExtensionImportResult outcome = ImportFileByExtension(request);
        file.Result = outcome.Text;
        file.Problems = outcome.Problems;
        break;
    }
    case TMultiImportRoad::Engine: {
        TImportRequest engine;
        engine.WorkspacePath = request.WorkspacePath;
        engine.ImportType = kind.ImportType;
        engine.FileName = file.FileName;
        engine.StationSensor = file.Target;
        engine.Definition = &definition;
        engine.Progress = progress;
        const TImportResult outcome = ImportFile(engine);
        file.Result = outcome.Text;
        file.Problems = outcome.Problems;
        // The engine fills its own request; copying the target back lets the shared last line
        // store it as for the other roads.
        request.StationSensor = engine.StationSensor;
        break;
    }
    }
    file.Target = request.StationSensor;
}
