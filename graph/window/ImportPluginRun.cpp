/*
 * Imports a file by way of a script that converts it into a temporary text file, which the regular
 * importer then reads. The checks come before the script runs, and the temporary file is removed
 * afterwards on success and failure alike.
 */
#include "graph/window/ImportPluginRun.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "graph/window/PluginMenus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

bool RunImportPlugin(IGraphPluginService& scripts, IGraphFileImportService& importer, const QString& scriptFile,
                     const QString& importFile, const TGraphImportTarget& target, const QString& sensor)
{
    const QString output = ImportPluginOutputFile(importFile);
    // A chosen ".temp" file would be overwritten by its own output and removed after the import.
    const auto absolute = [](const QString& file) { return QDir::cleanPath(QFileInfo(file).absoluteFilePath()); };
    if (absolute(output) == absolute(importFile)) {
        ShowMessage(LangText(9184).replace(QLatin1Char('~'), QDir::toNativeSeparators(importFile)));
        return false;
    }
    if (QFile::exists(output) && !AskUser({.Text = QDir::toNativeSeparators(output) + QLatin1Char('\n') + LangText(430),
                                          .Icon = TQuestionIcon::Warning,
                                          .NoByDefault = true}))
        return false;
    // Set up only after the question, so that a refusal leaves the existing file alone.
    const auto removeOutput = qScopeGuard([&output] { QFile::remove(output); });
    const QString result = scripts.RunImportPlugin(scriptFile, importFile, target.Workspace, sensor);
    if (result.startsWith(QLatin1Char('-'))) {
        ShowMessage(result);
        return false;
    }
    // A run without an error text may still have produced no file; this ends without a message.
    if (!QFile::exists(output))
        return false;
    // The importer must have finished with the file when it returns, because the guard then
    // removes it.
    importer.ImportDroppedFile(target, output, TDroppedFileRoad::Text);
    return true;
}
