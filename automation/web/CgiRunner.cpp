/*
 * Turns a request path into a program run and the program's output into a reply entity.
 * LocateCgiScript finds the file, CgiCommand builds its argument list and BuildCgiEnvironment its
 * variables; RunCgiProgram takes such a list and environment, spawns the program with three pipes
 * and serves them all from one poll loop on the calling thread. Output passes through
 * CollectCgiOutput into a collector and an entity, which the outcome receives only on success.
 * Early returns rely on destructors to kill the process group and close the pipes.
 */
#include "automation/web/CgiRunner.h"

#include "automation/web/StaticFiles.h"
#include "automation/web/WebBase.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool IsDirectory(const QByteArray& path)
{
    struct stat info {};
    return stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A pipe whose ends close on exec; the child gets them through dup2 only.
struct TPipe {
    int Read = -1;
    int Write = -1;
    bool Open() { return pipe2(&Read, O_CLOEXEC) == 0; }
    static void Close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        // The -1 makes a second Close harmless, and poll skips negative descriptors, so a closed
        // pipe can keep its place in the watched array.
        fd = -1;
    }
    ~TPipe()
    {
        Close(Read);
        Close(Write);
    }
};

// BuildCgiEnvironment pairs these names with its values by position, so both lists must keep the
// same order and length.
const char* const CgiVariableNames[] = {
    "PATH_INFO",        "PATH_TRANSLATED",      "REMOTE_HOST",          "REMOTE_ADDR",     "GATEWAY_INTERFACE",
    "SCRIPT_NAME",      "REQUEST_METHOD",       "HTTP_ACCEPT",          "HTTP_ACCEPT_CHARSET",
    "HTTP_ACCEPT_ENCODING", "HTTP_ACCEPT_LANGUAGE", "HTTP_FROM",        "HTTP_HOST",       "HTTP_REFERER",
    "HTTP_USER_AGENT",  "HTTP_COOKIE",          "QUERY_STRING",         "SERVER_SOFTWARE", "SERVER_NAME",
    "SERVER_PROTOCOL",  "SERVER_PORT",          "CONTENT_TYPE",         "CONTENT_LENGTH",  "USER_NAME",
    "USER_PASSWORD",    "AUTH_TYPE"};

}  // namespace

std::optional<TCgiScript> LocateCgiScript(const QByteArray& webRoot, const QByteArray& requestPath)
{
    const QByteArray cgiFolder = webRoot + "/cgi-bin";
    if (!IsDirectory(cgiFolder))
        return std::nullopt;
    // Drops the nine characters of "/cgi-bin/". For "/cgi-bin/tools/report/a/b", where tools is a
    // folder and report a file, the document is tools/report and the path information "/a/b".
    const QList<QByteArray> components = requestPath.mid(9).split('/');
    QByteArray current = cgiFolder;
    int taken = 0;
    while (taken < components.size() && IsDirectory(current + '/' + components[taken]))
        current += '/' + components[taken++];
    // The whole path names folders, so there is no file to run; "/cgi-bin/" itself ends here too.
    if (taken == components.size())
        return std::nullopt;
    current += '/' + components[taken++];
    // The walk follows ".." and symbolic links, so only the canonical paths tell whether the file
    // still lies inside the folder.
    if (!IsRegularFile(current) || !PathInside(CanonicalPath(current), CanonicalPath(cgiFolder)))
        return std::nullopt;
    TCgiScript script;
    script.Document = current;
    for (int i = taken; i < components.size(); ++i)
        script.PathInfo += '/' + components[i];
    return script;
}

QList<QByteArray> CgiCommand(const QByteArray& document, QByteArray& error)
{
    if (access(document.constData(), X_OK) == 0)
        return {document};
    QFile file(QString::fromUtf8(document));
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    QByteArray firstLine;
    // A file that cannot be opened leaves firstLine empty and ends in the last error below.
    if (file.open(QIODevice::ReadOnly))
        firstLine = file.readLine(4096).trimmed();
    if (firstLine.startsWith("#!")) {
        const QList<QByteArray> words = firstLine.mid(2).simplified().split(' ');
        const QByteArray interpreter = words.value(0);
        if (!interpreter.startsWith('/') || access(interpreter.constData(), X_OK) != 0) {
            error = name + ": the interpreter " + interpreter + " cannot be run";
            return {};
        }
        QList<QByteArray> command{interpreter};
        // As the system's program loader does: the rest of the line is one argument.
        const QByteArray argument = firstLine.mid(2).trimmed().mid(interpreter.size()).trimmed();
        if (!argument.isEmpty())
            command << argument;
        return command << document;
    }
    error = name + " is neither an executable program nor a script with a \"#!\" line";
    return {};
}

std::optional<QByteArray> CgiIndexArgument(const QByteArray& argument)
{
    const bool plain = std::none_of(argument.begin(), argument.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would count as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127 || QByteArrayView("\"&|<>^").contains(c);
    });
    if (!plain)
        return std::nullopt;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype first = 0, end = argument.size();
    while (first < end && blank(argument[first]))
        ++first;
    while (end > first && blank(argument[end - 1]))
        --end;
    if (first == end)
        return std::nullopt;
    // Only the ends are trimmed: "  a b " becomes "a b", still a single argument.
    return argument.mid(first, end - first);
}

QList<QByteArray> BuildCgiEnvironment(const TCgiRequest& request)
{
    // With web root "/srv/www" and path information "/a/b" this is "/srv/www/a/b"; without path
    // information it stays empty, not the bare root.
    const QByteArray pathTranslated = request.PathInfo.isEmpty() ? QByteArray() : request.WebRoot + request.PathInfo;
    // In the order of CgiVariableNames. The last three, USER_NAME, USER_PASSWORD and AUTH_TYPE,
    // are passed on empty.
    const QByteArray values[] = {request.PathInfo,
                                 pathTranslated,
                                 request.RemoteHost,
                                 request.RemoteAddress,
                                 "CGI/1.1",
                                 request.RequestPath,
                                 request.Method,
                                 request.Accept,
                                 request.AcceptCharset,
                                 request.AcceptEncoding,
                                 request.AcceptLanguage,
                                 request.From,
                                 request.Host,
                                 request.Referer,
                                 request.UserAgent,
                                 request.Cookie,
                                 request.Query,
                                 WebServerName,
                                 "localhost",
                                 request.Version,
                                 QByteArray::number(request.Port),
                                 request.ContentType,
                                 QByteArray::number(request.Body.size()),
                                 {},
                                 {},
                                 {}};
    QList<QByteArray> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray variable(*entry);
        const QByteArray name = variable.left(variable.indexOf('='));
        // Inherited variables with a CGI name are left out, since the loop below adds each of
        // those names itself; otherwise a name could appear twice and the program might read the
        // server's value.
        if (std::none_of(std::begin(CgiVariableNames), std::end(CgiVariableNames),
                         [&](const char* cgiName) { return name == cgiName; }))
            environment << variable;
    }
    for (size_t i = 0; i < std::size(CgiVariableNames); ++i)
        environment << QByteArray(CgiVariableNames[i]) + '=' + values[i];
    return environment;
}

bool CollectCgiOutput(TCollector& collector, TEntityHeader& entity, const char* bytes, int64_t count)
{
    if (!collector.Collect(bytes, count))
        return false;
    // The header may arrive over several reads; Parsed makes sure its lines are taken once, and
    // later chunks only feed the collector.
    if (collector.HeaderComplete && !collector.Parsed) {
        collector.Parsed = true;
        while (collector.HasLines()) {
            QByteArray name, value;
            if (!ParseHeaderLine(collector.TakeLine(), name, value))
                return false;
            entity.SetField(name, value);
        }
        // The collector learns the announced body length here; RunCgiProgram replaces it at the
        // end when the field is missing or not a number.
        collector.SetContentLength(DigitsOr0(entity.Field("Content-Length")));
    }
    return true;
}

namespace {

// A program that ends without reading all its input must not end this process with SIGPIPE:
// the signal is blocked in this thread while the run writes, and a pending one is taken back.
class TSigPipeBlock {
public:
    TSigPipeBlock()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    }
    ~TSigPipeBlock()
    {
        const timespec none{};
        // The zero timeout makes this a check without waiting. It must come before the old mask
        // returns, or a pending signal would be delivered at that moment.
        while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t pipeSignal;
    sigset_t previous;
};

// The running program: its process group is killed and reaped when the run ends early.
class TChildProcess {
public:
    explicit TChildProcess(pid_t pid) : pid(pid) {}
    ~TChildProcess()
    {
        if (pid > 0) {
            // The negative number addresses the whole process group, whose id equals the pid
            // because SpawnCgi starts the program in a group of its own.
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Whether it ended (and was reaped).
    bool Reap(bool wait)
    {
        // Once reaped, pid is -1, so further calls return true at once and the destructor does not
        // signal a number the system may have given to another process.
        if (pid <= 0)
            return true;
        if (waitpid(pid, nullptr, wait ? 0 : WNOHANG) == pid) {
            kill(-pid, SIGKILL);  // what it left running in its group goes with it
            pid = -1;
            return true;
        }
        return false;
    }

private:
    pid_t pid;
};

// A descriptor that becomes readable when the process ends; -1 where the system gives none, and
// the run then looks for the end between short waits.
class TExitWatch {
public:
    explicit TExitWatch(pid_t pid) : fd(int(syscall(SYS_pidfd_open, pid, 0))) {}
    ~TExitWatch() { TPipe::Close(fd); }
    TExitWatch(const TExitWatch&) = delete;
    TExitWatch& operator=(const TExitWatch&) = delete;
    int Fd() const { return fd; }

private:
    int fd;
};

// Reads what a pipe holds now, without waiting for writers that are still around.
template <typename Take> void DrainPipe(int& fd, char* buffer, size_t size, Take take)
{
    if (fd < 0)
        return;
    // A background process may still hold the write end, and a blocking read would then wait for
    // it.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    ssize_t n = 0;
    while ((n = read(fd, buffer, size)) > 0)
        if (!take(n))
            return;
    // EAGAIN means that a writer is still there, so the pipe stays open. n is tested first because
    // errno says nothing after a read that returned 0.
    if (n == 0 || errno != EAGAIN)
        TPipe::Close(fd);
}

pid_t SpawnCgi(const QList<QByteArray>& command, const QByteArray& folder, const QList<QByteArray>& environment,
               TPipe& input, TPipe& output, TPipe& errors, QByteArray& error)
{
    // The pointers refer to the data of the byte arrays in command and environment, which must
    // stay unchanged until posix_spawn returns.
    std::vector<char*> argv;
    for (const QByteArray& word : command)
        argv.push_back(const_cast<char*>(word.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& variable : environment)
        envp.push_back(const_cast<char*>(variable.constData()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child. The copies made by dup2 do not carry the
    // close-on-exec flag, so 0, 1 and 2 survive the exec.
    posix_spawn_file_actions_adddup2(&actions, input.Read, 0);
    posix_spawn_file_actions_adddup2(&actions, output.Write, 1);
    posix_spawn_file_actions_adddup2(&actions, errors.Write, 2);
    // Also closes descriptors that other parts of the process opened without close-on-exec; it has
    // to follow the dup2 actions, which still need the pipe ends.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    // A blocked or ignored signal stays so across exec, and the calling thread has SIGPIPE blocked
    // during the run. The program therefore gets the default action and an empty mask.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first word has to be a path.
    const int failure = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        error = QByteArray(std::strerror(failure)) + " (" + command.value(0) + ")";
        return -1;
    }
    return pid;
}

}  // namespace

TCgiOutcome RunCgiProgram(const QList<QByteArray>& command, const QByteArray& folder,
                          const QList<QByteArray>& environment, const QByteArray& body, const TCgiLimits& limits,
                          const std::atomic<bool>& stop)
{
    TCgiOutcome outcome;
    const TSigPipeBlock sigPipeBlock;
    TPipe input, output, errors;
    if (!input.Open() || !output.Open() || !errors.Open()) {
        outcome.Error = std::strerror(errno);
        return outcome;
    }
    const pid_t pid = SpawnCgi(command, folder, environment, input, output, errors, outcome.Error);
    if (pid < 0)
        return outcome;
    // Declared after the pipes and therefore destroyed before them: on an early return the program
    // is killed and reaped first.
    TChildProcess child(pid);
    const TExitWatch exitWatch(pid);
    // The child's ends must be closed here. With output.Write still open in this process, reading
    // would never see the end of the output, and with input.Read open, a program that closed its
    // input would go unnoticed.
    TPipe::Close(input.Read);
    TPipe::Close(output.Write);
    TPipe::Close(errors.Write);
    // Without a body the program sees the end of its input at once. Otherwise writing must not
    // block, since a program waiting to get rid of its output would then leave both sides stuck.
    if (body.isEmpty())
        TPipe::Close(input.Write);
    else
        fcntl(input.Write, F_SETFL, O_NONBLOCK);

    TCollector collector(limits.HeaderBytes, true);
    auto entity = std::make_unique<TEntityHeader>();
    bool refused = false;
    int64_t written = 0;
    int64_t outputBytes = 0;
    QByteArray errorText;
    char buffer[8192];
    // One deadline covers both the poll loop and the wait for the exit after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.TimeoutMs);
    // Output and error text; false when the output is too large.
    auto takeOutput = [&](ssize_t n) {
        outputBytes += n;
        if (outputBytes > limits.OutputBytes)
            return false;
        // After a refusal the output is still read and counted, so the program can finish instead
        // of hanging on a full pipe; the outcome then stays Failed.
        if (!refused && !CollectCgiOutput(collector, *entity, buffer, n))
            refused = true;
        return true;
    };
    auto takeErrors = [&](ssize_t n) {
        // Text beyond this is read and dropped. The size is tested before appending, so the last
        // read of up to 8192 bytes may carry it past 65536.
        if (errorText.size() < 65536)
            errorText.append(buffer, qsizetype(n));
        return true;
    };
    // The run is over when the program ends, also while a child it left running in the
    // background still holds copies of its pipes: what they hold then is the output.
    bool ended = false;
    while (!ended && (output.Read >= 0 || errors.Read >= 0)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast cuts fractions off, so less than a millisecond left counts as timed out.
        if (left.count() <= 0 || stop) {
            outcome.State = TCgiOutcome::TState::TimedOut;
            return outcome;
        }
        pollfd watched[4] = {{output.Read, POLLIN, 0},
                             {errors.Read, POLLIN, 0},
                             {input.Write, POLLOUT, 0},
                             {exitWatch.Fd(), POLLIN, 0}};
        // Short slices, so that a stopping server is noticed (and the end, without an exit watch).
        const int slice = exitWatch.Fd() >= 0 ? 200 : 20;
        // After EINTR the revents fields are still zero, so the round passes without touching a
        // pipe.
        if (poll(watched, 4, int(std::min<int64_t>(left.count(), slice))) < 0 && errno != EINTR)
            break;
        ended = exitWatch.Fd() >= 0 ? watched[3].revents != 0 : child.Reap(false);
        if (watched[2].revents) {
            // A write may take only part of the body; written remembers where the next round goes
            // on.
            const ssize_t n = write(input.Write, body.constData() + written, size_t(body.size() - written));
            if (n > 0)
                written += n;
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                written = body.size();  // the program does not read its input
            // Closing is what tells the program that its input has ended.
            if (written >= body.size())
                TPipe::Close(input.Write);
        }
        if (watched[0].revents) {
            const ssize_t n = read(output.Read, buffer, sizeof buffer);
            if (n <= 0) {
                // Zero means that the last writer has closed its end; a read error is treated the
                // same way.
                TPipe::Close(output.Read);
            } else if (!takeOutput(n)) {
                outcome.State = TCgiOutcome::TState::TooLarge;
                return outcome;
            }
        }
        if (watched[1].revents) {
            const ssize_t n = read(errors.Read, buffer, sizeof buffer);
            if (n <= 0)
                TPipe::Close(errors.Read);
            else
                takeErrors(n);
        }
    }
    if (ended) {
        // The loop reads at most one buffer per pipe and round, so more than 8192 bytes can still
        // be waiting when the program ends.
        DrainPipe(output.Read, buffer, sizeof buffer, takeOutput);
        // DrainPipe does not report that takeOutput stopped it, so the limit is checked again
        // here.
        if (outputBytes > limits.OutputBytes) {
            outcome.State = TCgiOutcome::TState::TooLarge;
            return outcome;
        }
        DrainPipe(errors.Read, buffer, sizeof buffer, takeErrors);
    }
    // A program may close its output and error text and go on running. It still has to end before
    // the deadline, and its exit is checked every 10 ms.
    while (!child.Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline || stop) {
            outcome.State = TCgiOutcome::TState::TimedOut;
            return outcome;
        }
        poll(nullptr, 0, 10);
    }
    // Kept on success too, so error text alone does not mean that the run failed.
    outcome.Error = errorText.trimmed();
    // State is still Failed from its default; a header or body left incomplete ends here.
    if (refused || !collector.HeaderComplete || !collector.Complete)
        return outcome;
    // Without a usable length from the program, everything collected after the header is the body.
    if (entity->Field("Content-Length").isEmpty() || !IsDigits(entity->Field("Content-Length")))
        collector.SetContentLength(collector.Body.size());
    entity->ContentLength = collector.ExpectedLength;
    entity->Set("Content-Length", QByteArray::number(collector.ExpectedLength));
    // Bytes beyond the announced length are cut off: with Content-Length 10 and 12 bytes of body,
    // the first 10 remain.
    entity->Body = collector.Body.left(collector.ExpectedLength);
    outcome.State = TCgiOutcome::TState::Ok;
    outcome.Entity = std::move(entity);
    return outcome;
}
