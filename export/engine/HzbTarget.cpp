/*
 * Looks up one sensor's row in a workspace's dBase table and hands its texts to the caller.
 * GetHzbTarget runs ReadHzbConfig, shows the error text when that fails and otherwise passes on
 * only the folder and the extension. Nothing is kept between calls: the table is opened and
 * scanned from its first record each time.
 */
#include "export/engine/HzbTarget.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

bool ReadHzbConfig(const QString& workspacePath, const QString& key, THzbConfig& config, QString& errorText)
{
    const QString tableText = WithTrailingSlash(workspacePath) + QStringLiteral("HZBMSGBC");
    const QString path = FindFileCaseInsensitive(workspacePath, QStringLiteral("HZBMSGBC.DBF"));
    if (path.isEmpty()) {
        errorText = LangText1(484, tableText);
        return false;
    }
    try {
        const TDbfFile table(path);
        for (int record = 0; record < table.RecordCount(); ++record) {
            // The first row not marked deleted whose key matches, case ignored, wins; later
            // duplicates are never reached.
            if (table.IsDeleted(record) ||
                table.Text(record, QStringLiteral("HZB_MSGBNR")).compare(key, Qt::CaseInsensitive) != 0)
                continue;
            // A column the table lacks gives an empty text instead of a failed read.
            auto text = [&](const char* column) {
                return table.FieldIndex(QLatin1String(column)) < 0
                           ? QString()
                           : table.Text(record, QLatin1String(column));
            };
            // Filled by position, so this order must stay that of the fields in THzbConfig.
            config = {text("HZB_PFAD"),   text("HZB_FILEXT"), text("HZB_GBCODE"), text("HZB_ENTART"),
                      text("HZB_MESMET"), text("HZB_DIMENS"), text("HZB_MSNR2"),  text("HZB_DSTELL"),
                      text("HZB_ARBGEB"), text("HZB_COMMEN")};
            return true;
        }
    } catch (const EDbfError& e) {
        errorText = LangText1(485, tableText) + QChar(13) + QString::fromStdString(e.what());
        return false;
    }
    errorText = QStringLiteral("Zu diesem Sensor ist keine Konfiguration eingetragen!");
    return false;
}

bool GetHzbTarget(const QString& workspacePath, const QString& key, QString& folder, QString& extension)
{
    THzbConfig config;
    QString errorText;
    if (!ReadHzbConfig(workspacePath, key, config, errorText)) {
        ShowMessage(errorText);
        return false;
    }
    folder = config.Folder;
    extension = config.Extension;
    return true;
}
