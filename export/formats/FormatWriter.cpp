/*
 * Runs a writer's body against a target file and decides whether the result is kept.
 * WriteFormatFile resolves the path, opens the file, hands body a TFormatLines and commits only
 * when neither reports an error. Since TFormatLines keeps its first write error, a body may ignore
 * what Put returns.
 */
#include "export/formats/FormatWriter.h"

#include "core/base/LangTexts.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportTemplates.h"
#include "export/engine/ExportTextFile.h"

#include <QFileInfo>
#include <stdexcept>

bool TFormatLines::Put()
{
    if (!error.isEmpty())
        return false;
    const bool written = writer.WriteLine(line, error);
    line.clear();
    return written;
}

bool TFormatLines::Put(const std::string& text)
{
    line = text;
    return Put();
}

QString WriteFormatFile(const TExportInfo& info, bool append,
                        const std::function<QString(TFormatLines&)>& body,
                        const std::function<QString(const QString& path)>& openError)
{
    QString pathError;
    const QString path = DescriptionTargetPath(info, pathError);
    if (path.isEmpty())
        return pathError;
    TExportTextFile file;
    if (QString error = file.Open(path, append); !error.isEmpty())
        return openError ? openError(path) : error;
    try {
        TFormatLines lines(file.Writer());
        QString error = body(lines);
        // An error of body's own comes first; a write failure it passed over is picked up here,
        // before Commit.
        if (error.isEmpty())
            error = lines.Error();
        if (!error.isEmpty())
            return error;
    } catch (const std::runtime_error& e) { // store, table, template, raw-pool and dBase errors
        return QString::fromStdString(e.what());
    }
    return file.Commit();
}

QString DescriptionTargetPath(const TExportInfo& info, QString& error)
{
    QString path;
    if (!ExportPathInsideFolder(info.ExportPath, info.FileName, path)) {
        error = LangText1(7705, info.FileName);
        return QString();
    }
    return path;
}

QString WriteTargetFile(const QString& targetPath, bool append,
                        const std::function<QString(TFormatLines&)>& body)
{
    // Splitting the path sends it through the same path check as a description's; the other fields
    // of info keep their defaults.
    const QFileInfo target(targetPath);
    TExportInfo info;
    info.ExportPath = target.absolutePath();
    info.FileName = target.fileName();
    return WriteFormatFile(info, append, body);
}
