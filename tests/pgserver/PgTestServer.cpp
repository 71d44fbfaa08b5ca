#include "tests/pgserver/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int StartSeconds = 120;
constexpr int StopSeconds = 30;
constexpr int PollMs = 20;

// Debian keeps initdb and postgres outside PATH, one folder per server version.
QString ServerBinFolder()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!onPath.isEmpty() && QFileInfo::exists(QFileInfo(onPath).dir().filePath(QStringLiteral("postgres"))))
        return QFileInfo(onPath).absolutePath();
    QString best;
    QVersionNumber bestVersion;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(v + QStringLiteral("/bin"));
        const QVersionNumber version = QVersionNumber::fromString(v);
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")) &&
            QFileInfo::exists(bin + QStringLiteral("/postgres")) &&
            (best.isEmpty() || version > bestVersion)) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

QString OdbcDriverPath()
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                               "/usr/lib/odbc", "/usr/local/lib"}) {
        const QString path = QString::fromLatin1(folder) + QStringLiteral("/psqlodbcw.so");
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// A port nobody listens on now; the caller retries with another when the server cannot take it.
int FreeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

class TCluster {
public:
    TPgTestServer Server;
    QString Failure;

    TCluster(const QString& bin, const QString& driver) : bin(bin)
    {
        Server.DataSource = QStringLiteral("VantorTest");
        Server.User = QStringLiteral("vantor_test");
        Server.Password = QStringLiteral("pw;with}specials");
        started = folder.isValid() && Prepare() && Initialise() && Start() && WriteOdbcFiles(driver);
        if (!started && Failure.isEmpty())
            Failure = QStringLiteral("The test server's folder cannot be made");
    }

    ~TCluster() { Stop(); }

    bool Started() const { return started; }

private:
    QString dataFolder() const { return folder.filePath(QStringLiteral("data")); }

    // As root the server runs as the postgres user, which then owns the folder.
    bool Prepare()
    {
        if (geteuid() != 0)
            return true;
        const passwd* user = getpwnam("postgres");
        if (user == nullptr) {
            Failure = QStringLiteral("Running as root, but there is no postgres user to run the test server");
            return false;
        }
        asUser = true;
        uid = user->pw_uid;
        gid = user->pw_gid;
        return chown(QFile::encodeName(folder.path()).constData(), user->pw_uid, user->pw_gid) == 0;
    }

    // Runs a server tool to its end, its output in output. Not through QProcess: on Linux it starts
    // children with a raw clone that shares this process's memory, unseen by ThreadSanitizer, and
    // the child's library calls then spoil the sanitizer's record of the calling thread, so that it
    // misses that thread's locks for the rest of the process and reports races that are none.
    bool Run(const QString& tool, const QStringList& arguments, QString* output = nullptr)
    {
        QList<QByteArray> argv{QFile::encodeName(bin + QLatin1Char('/') + tool)};
        for (const QString& a : arguments)
            argv.push_back(QFile::encodeName(a));
        const QString logPath = folder.filePath(tool + QStringLiteral(".log"));
        const pid_t pid = Launch(argv, QFile::encodeName(logPath));
        int status = 0;
        const bool finished = pid > 0 && WaitForExit(pid, StartSeconds * 1000 + 10000, &status);
        if (pid > 0 && !finished) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        QFile log(logPath);
        if (output != nullptr && log.open(QIODevice::ReadOnly))
            *output = QString::fromLocal8Bit(log.readAll());
        return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Whether pid ended within ms; its wait status in status.
    static bool WaitForExit(pid_t pid, int ms, int* status = nullptr)
    {
        for (int waited = 0; waited < ms; waited += PollMs) {
            if (waitpid(pid, status, WNOHANG) == pid)
                return true;
            usleep(PollMs * 1000);
        }
        return false;
    }

    bool Initialise()
    {
        const QString passwordFile = folder.filePath(QStringLiteral("password"));
        QString output;
        if (!WriteText(passwordFile, Server.Password + QLatin1Char('\n')) ||
            !Run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), Server.User,
                  QStringLiteral("--pwfile"), passwordFile, QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--no-sync"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C")},
                 &output)) {
            Failure = QStringLiteral("initdb failed: ") + output;
            return false;
        }
        return true;
    }

    // The server runs as a child of the test process and is told to quit when the test process
    // ends, also when it crashes, so no cluster outlives its test.
    bool Start()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Server.Port = FreeLoopbackPort();
            serverPid = Spawn();
            if (serverPid > 0 && WaitUntilReady()) {
                Server.ProcessId = serverPid;
                return true;
            }
            Stop();
            QFile log(folder.filePath(QStringLiteral("log")));
            Failure = QStringLiteral("The test server did not start: ") +
                      (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
        }
        return false;
    }

    pid_t Spawn()
    {
        return Launch({QFile::encodeName(bin + QStringLiteral("/postgres")), "-D", QFile::encodeName(dataFolder()),
                       "-p", QByteArray::number(Server.Port), "-k", QFile::encodeName(folder.path()), "-c",
                       "listen_addresses=127.0.0.1", "-c", "fsync=off"},
                      QFile::encodeName(folder.filePath(QStringLiteral("log"))));
    }

    // Starts the program arguments[0] as the server's user, its output into the file at log.
    pid_t Launch(const QList<QByteArray>& arguments, const QByteArray& log)
    {
        std::vector<char*> argv;
        for (const QByteArray& a : arguments)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        // The child: only async-signal-safe calls until exec.
        const int logFile = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (logFile >= 0) {
            dup2(logFile, STDOUT_FILENO);
            dup2(logFile, STDERR_FILENO);
        }
        if (asUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(127);
        // Set after the change of user, which clears it; SIGQUIT is the server's immediate stop.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        if (getppid() != parent)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }

    // The server tells in postmaster.pid when it accepts connections.
    bool WaitUntilReady()
    {
        const QString pidFile = folder.filePath(QStringLiteral("data/postmaster.pid"));
        for (int waited = 0; waited < StartSeconds * 1000; waited += PollMs) {
            if (waitpid(serverPid, nullptr, WNOHANG) == serverPid) {
                serverPid = 0;
                return false;
            }
            QFile file(pidFile);
            if (file.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> lines = file.readAll().split('\n');
                if (lines.size() > 7 && lines[7].trimmed() == "ready")
                    return true;
            }
            usleep(PollMs * 1000);
        }
        return false;
    }

    void Stop()
    {
        if (serverPid <= 0)
            return;
        kill(serverPid, SIGQUIT);
        if (!WaitForExit(serverPid, StopSeconds * 1000)) {
            kill(serverPid, SIGKILL);
            waitpid(serverPid, nullptr, 0);
        }
        serverPid = 0;
    }

    bool WriteOdbcFiles(const QString& driver)
    {
        const QString odbcinst = QStringLiteral("[VantorTestDriver]\nDriver=%1\n").arg(driver);
        Server.RelayDataSource = Server.DataSource + QStringLiteral("Relay");
        Server.RelayPort = FreeLoopbackPort();
        QString odbc;
        for (const auto& [name, port] : {std::pair{Server.DataSource, Server.Port},
                                         std::pair{Server.RelayDataSource, Server.RelayPort}})
            odbc += QStringLiteral("[%1]\nDriver=VantorTestDriver\nServername=127.0.0.1\nPort=%2\n"
                                   "Database=postgres\nSSLmode=disable\n")
                        .arg(name)
                        .arg(port);
        if (!WriteText(folder.filePath(QStringLiteral("odbcinst.ini")), odbcinst) ||
            !WriteText(folder.filePath(QStringLiteral("odbc.ini")), odbc)) {
            Failure = QStringLiteral("The ODBC files of the test server cannot be written");
            return false;
        }
        qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
        qputenv("ODBCINI", QFile::encodeName(folder.filePath(QStringLiteral("odbc.ini"))));
        return true;
    }

    QString bin;
    QTemporaryDir folder;
    bool asUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t serverPid = 0;
    bool started = false;
};

} // namespace

namespace {

// The processes whose parent is pid, read from /proc.
std::vector<pid_t> ChildProcesses(pid_t pid)
{
    std::vector<pid_t> children;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t child = pid_t(entry.toInt(&number));
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after its end.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            children.push_back(child);
    }
    return children;
}

// Waits (at most 5 s) until the process has taken its stop signal: a signal is sent at once but
// taken only when the process next runs, and until then it may still start a backend.
void WaitUntilStopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    for (int tries = 0; tries < 5000; ++tries) {
        if (!stat.open(QIODevice::ReadOnly))
            return; // gone
        const QByteArray text = stat.readAll();
        stat.close();
        const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
        if (state == "T" || state == "t" || state == "Z" || state == "X")
            return; // stopped, or ended and never to run again
        usleep(1000);
    }
}

} // namespace

// The main process first, so it starts no new process while the others are stopped; its children
// are listed once it has stopped, so none it was still starting is missed.
TFrozenServer::TFrozenServer(const TPgTestServer& server)
{
    const pid_t main = pid_t(server.ProcessId);
    kill(main, SIGSTOP);
    WaitUntilStopped(main);
    pids = ChildProcesses(main);
    pids.insert(pids.begin(), main);
    for (size_t i = 1; i < pids.size(); ++i)
        kill(pids[i], SIGSTOP);
    for (size_t i = 1; i < pids.size(); ++i)
        WaitUntilStopped(pids[i]);
}

TFrozenServer::~TFrozenServer()
{
    for (auto pid = pids.rbegin(); pid != pids.rend(); ++pid)
        kill(*pid, SIGCONT);
}

const TPgTestServer* SharedPgTestServer(QString& skipReason, QString& failure)
{
    static const QString bin = ServerBinFolder();
    static const QString driver = OdbcDriverPath();
    if (bin.isEmpty()) {
        skipReason =
            QStringLiteral("PostgreSQL server binaries (initdb, postgres) not found: install postgresql "
                           "(scripts/install-deps.sh)");
        return nullptr;
    }
    if (driver.isEmpty()) {
        skipReason =
            QStringLiteral("The PostgreSQL ODBC driver psqlodbcw.so not found: install odbc-postgresql "
                           "(scripts/install-deps.sh)");
        return nullptr;
    }
    static const std::unique_ptr<TCluster> cluster = std::make_unique<TCluster>(bin, driver);
    failure = cluster->Failure;
    return cluster->Started() ? &cluster->Server : nullptr;
}
