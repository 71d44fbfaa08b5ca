/*
 * Turns the tagged lines of a workspace's presence log into user records for display.
 * ReadWorkspaceUsers skips blank lines and hands the others to ParseUserListLine, which formats
 * the time through ShownTime.
 */
#include "shell/admin/UserPresence.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/DateHelpers.h"

#include <QRegularExpression>

namespace {

QString ShownTime(const QString& value)
{
    static const QRegularExpression separators(QStringLiteral("[:./]"));
    // A value with a separator counts as already readable; one that cannot be parsed, or parses to
    // 0, is also shown as it stands.
    if (value.isEmpty() || value.contains(separators))
        return value;
    try {
        const TDateTime time = ParseYYYYMMDDHHNNSS(value);
        return time == 0 ? value : FormatDateUser(time) + QLatin1Char(' ') + FormatTimeUser(time);
    } catch (const EConvertError&) {
        return value;
    }
}

}  // namespace

TWorkspaceUser ParseUserListLine(const QString& line)
{
    TWorkspaceUser user;
    user.Name = GetTagValue(QStringLiteral("USER"), line, true);
    if (user.Name.isEmpty())
        user.Name = QStringLiteral("[anonymous]");
    // Without a STATUS tag the user counts as not active.
    user.Active = GetTagValue(QStringLiteral("STATUS"), line, true).compare(QLatin1String("ACTIVE"), Qt::CaseInsensitive) == 0;
    // A missing tag still gives its line, such as "PC: ", so Details keeps six entries in this
    // order.
    for (const char* tag : {"PC", "IP", "KEY", "TIME", "VERSION", "NETDIR"}) {
        QString value = GetTagValue(QString::fromLatin1(tag), line, true);
        if (qstrcmp(tag, "TIME") == 0)
            value = ShownTime(value);
        user.Details << QString::fromLatin1(tag) + QStringLiteral(": ") + value;
    }
    return user;
}

QList<TWorkspaceUser> ReadWorkspaceUsers(const QString& workspaceFolder)
{
    QList<TWorkspaceUser> users;
    if (!StoredFileExists(workspaceFolder, QStringLiteral("Userlist.Log")))
        return users;
    for (const QString& line : ReadSystemTextFile(StoredFilePath(workspaceFolder, QStringLiteral("Userlist.Log"))))
        if (!line.trimmed().isEmpty())
            users << ParseUserListLine(line);
    return users;
}
