/*
 * Looks up the effective user's account name in the system's user database and upper-cases it.
 */
#include "core/base/ProcessUser.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString ProcessUserName()
{
    const uid_t user = geteuid();
    passwd entry{};
    passwd* found = nullptr;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit, hence the 16384. The strings of entry lie in
    // this buffer, so it must outlive the copy into name.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    QString name = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
                       ? QString::fromLocal8Bit(found->pw_name)
                       : QString::number(user);
    for (QChar& c : name)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return name;
}
