// What the table layer holds open: the connections of open tables by the folder they lie in, and
// the live sessions.

#include "platform/table/TableImpl.h"

#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <mutex>

namespace {

std::atomic<int> LiveSessions{0};

struct TOpenConnections {
    std::mutex Mutex;
    int Count = 0;
    QHash<QString, int> ByFolder; // the folder of each open table file, with its count
};

TOpenConnections& OpenConnections()
{
    static TOpenConnections connections;
    return connections;
}

} // namespace

TSession::TSession(const QString& name) : SessionName(name)
{
    ++LiveSessions;
}

TSession::~TSession()
{
    --LiveSessions;
}

void TableInternal::NoteConnectionOpened(const QString& file)
{
    TOpenConnections& open = OpenConnections();
    const std::lock_guard lock(open.Mutex);
    ++open.Count;
    ++open.ByFolder[QFileInfo(file).absolutePath()];
}

void TableInternal::NoteConnectionClosed(const QString& file)
{
    TOpenConnections& open = OpenConnections();
    const std::lock_guard lock(open.Mutex);
    const QString folder = QFileInfo(file).absolutePath();
    --open.Count;
    if (--open.ByFolder[folder] <= 0)
        open.ByFolder.remove(folder);
}

TTableEngineInfo TableEngineInfo()
{
    TOpenConnections& open = OpenConnections();
    const std::lock_guard lock(open.Mutex);
    TTableEngineInfo info;
    info.Clients = open.Count;
    info.Sessions = LiveSessions.load();
    info.Databases = int(open.ByFolder.size());
    return info;
}
