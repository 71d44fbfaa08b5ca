#include "export/engine/HzbTarget.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

bool GetHzbTarget(const QString& workspacePath, const QString& key, QString& folder, QString& extension)
{
    const QString tableText = WithTrailingSlash(workspacePath) + QStringLiteral("HZBMSGBC");
    const QString path = FindFileCaseInsensitive(workspacePath, QStringLiteral("HZBMSGBC.DBF"));
    if (path.isEmpty()) {
        ShowMessage(LangText1(484, tableText));
        return false;
    }
    try {
        const TDbfFile table(path);
        for (int record = 0; record < table.RecordCount(); ++record) {
            if (table.IsDeleted(record) ||
                table.Text(record, QStringLiteral("HZB_MSGBNR")).compare(key, Qt::CaseInsensitive) != 0)
                continue;
            folder = table.Text(record, QStringLiteral("HZB_PFAD"));
            extension = table.Text(record, QStringLiteral("HZB_FILEXT"));
            return true;
        }
    } catch (const EDbfError& e) {
        ShowMessage(LangText1(485, tableText) + QChar(13) + QString::fromStdString(e.what()));
        return false;
    }
    ShowMessage(QStringLiteral("Zu diesem Sensor ist keine Konfiguration eingetragen!"));
    return false;
}
