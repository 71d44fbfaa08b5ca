#include "KvrStationRead.h"

#include "KvrRegistry.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportInfo.h"

#include <QDir>
#include <QFileInfo>

namespace {

// How the import reads a data line: "dd.mm.yyyy;hh:nn;value"; no flags, stored values are not
// overwritten and there is no raw-value test (the definition's defaults).
TImportInfo DataLineDefinition()
{
    TImportInfo definition;
    definition.Separator = QStringLiteral(";");
    definition.DateOrder = 2;
    definition.DateColumn = 1;
    definition.TimeColumn = 2;
    definition.ValueColumn = 3;
    definition.TwoDigitYearMode = 1;
    return definition;
}

QString ImportLines(const QStringList& lines, int workspace, const QString& workspacePath)
{
    TImportInfo definition = DataLineDefinition();
    TExtensionImportRequest request;
    request.WorkspacePath =
        workspacePath.endsWith(QLatin1Char('/')) ? workspacePath : workspacePath + QLatin1Char('/');
    request.Workspace = workspace;
    // The name only chooses the block reader and names the source in import notices.
    request.FileName = QFileInfo(KvrImportFile()).absolutePath() + QStringLiteral("/KVR.MIS");
    request.Definition = &definition;
    request.Lines = lines;
    return ImportFileByExtension(request).Text;
}

} // namespace

QString KvrImportFile()
{
    return KvrFolder() + QStringLiteral("/import.txt");
}

TKvrStationRead ApplyKvrCollection(const TKvrCollection& collection, int workspace,
                                   const QString& workspacePath)
{
    TKvrStationRead read;
    read.Collection = collection;
    // The description's station and sensor numbers reach the workspace only through the
    // checks of the description import.
    if (!collection.Xml.isEmpty()) {
        if (IStationXmlService* stations = TService<IStationXmlService>::Get())
            read.StationResult =
                stations->AddStationFromXml(workspace, collection.Xml.join(QLatin1Char('\n')));
    }
    if (collection.Lines.isEmpty())
        return read;
    read.ImportResult = ImportLines(collection.Lines, workspace, workspacePath);
    // The kept lines are those of the last import that stored them.
    if (read.ImportResult.startsWith(QLatin1Char('+'))) {
        QDir().mkpath(QFileInfo(KvrImportFile()).absolutePath());
        ReplaceKvrTextFile(KvrImportFile(), collection.Lines);
    }
    return read;
}

TKvrStationRead ReadKvrStation(TPexaPort& port, const TKvrCollectRequest& request,
                               const QString& workspacePath)
{
    return ApplyKvrCollection(CollectKvrStation(port, request, KvrStatusDisplay()), request.Workspace,
                              workspacePath);
}
