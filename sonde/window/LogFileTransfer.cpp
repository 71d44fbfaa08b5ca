/*
 * Passes the lines of a downloaded log to the multi-column import by way of a temporary folder
 * that lasts just as long as the call.
 */
#include "sonde/window/LogFileTransfer.h"

#include "core/base/StationNumbers.h"

#include <QTemporaryDir>

TMultiColumnOutcome ImportDownloadedLog(int workspace, const QString& station, const QStringList& logLines,
                                        const QMap<QString, int>& sondeParameterKeys, const TSondeParameterLookup& sondeParameters)
{
    // Checked first, so a bad number raises before a folder is made.
    const QString checked = CheckedStationNumber(station);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        TMultiColumnOutcome failed;
        failed.Protocol << QStringLiteral("-") + folder.errorString();
        return failed;
    }
    return ImportSondeLog(workspace, checked, folder.path(), logLines, sondeParameterKeys, sondeParameters);
}
