#include "sonde/download/LogFileDownload.h"

#include <QDir>

TLogDownload DownloadLogFile(TQuorvaneSonde& sonde, int n, int style, TDateTime startTime,
                             const std::atomic<bool>& abort, const std::function<void(int, int)>& progress)
{
    TLogDownload result;
    style = ClampLogStyle(style);
    if (style > LogStyleRaw)
        result.Lines = LogFileHeaderLines(sonde, n, style);
    // Without the file's information its identifier and record count are unknown.
    if (n < 1 || n > SondeMaxLogFiles || sonde.LogFiles[size_t(n - 1)].Info.isEmpty())
        return result;
    const int id = sonde.LogFileId(n);
    int index = sonde.FindLogRecordByTime(n, startTime);
    // The count is the sonde's word: the lists grow only with the records that arrive.
    const int count = sonde.LogFileScans(n);
    if (count > 0 && (index < 0 || index == 65536))
        index = 0;
    const int expected = DataRecordLength(sonde.LogParameterCount(n));
    // The next record is asked for before this one is stored. Every request has its reply
    // collected: none is left on the line at the end.
    bool asked = index >= 0 && index < count && !abort;
    if (asked)
        sonde.RequestLogRecord(id, index);
    while (asked) {
        const QByteArray record = sonde.AwaitLogRecord();
        if (record.size() != AnnotationRecordLength && record.size() != expected)
            break;  // no reply, an exception or a broken record
        asked = index + 1 < count && !abort;
        if (asked)
            sonde.RequestLogRecord(id, index + 1);
        result.Raw << record;
        ++index;
        if (progress)
            progress(index, count);
    }
    result.Complete = index == count;
    // The text is made once the records are in: work between a reply and the next wait made each
    // exchange wait for the line's wake-up on another processor, several times the text's own cost.
    if (style != LogStyleRaw) {
        bool firstData = true;
        for (const QByteArray& record : std::as_const(result.Raw))
            AppendLogRecordLines(sonde, n, style, record, firstData, result.Lines);
        result.Raw.clear();
    }
    return result;
}

TLogFileDownloadManager::TLogFileDownloadManager(TLogDownloadOptions options, TEventSink sink)
    : options(std::move(options)), sink(std::move(sink))
{
}

TLogFileDownloadManager::~TLogFileDownloadManager()
{
    Abort();
    for (auto& [port, job] : jobs)
        if (job->Worker.joinable())
            job->Worker.join();
}

void TLogFileDownloadManager::SetSpeed(int port, const QString& speed)
{
    auto& job = jobs[port];
    if (!job)
        job = std::make_unique<TPortJob>();
    job->Speed = speed;
}

void TLogFileDownloadManager::AddRequest(int port, const TLogFileRequest& request)
{
    auto& job = jobs[port];
    if (!job)
        job = std::make_unique<TPortJob>();
    job->Requests << request;
}

void TLogFileDownloadManager::Start()
{
    for (auto& [port, job] : jobs)
        if (!job->Requests.isEmpty() && !job->Worker.joinable())
            job->Worker = std::thread([this, port = port, raw = job.get()] { Run(port, *raw); });
        else if (job->Requests.isEmpty())
            job->Done = true;
}

void TLogFileDownloadManager::Abort() { abort = true; }

bool TLogFileDownloadManager::Idle() const
{
    for (const auto& [port, job] : jobs)
        if (!job->Done)
            return false;
    return true;
}

void TLogFileDownloadManager::Report(int port, int row, TLogFileState state, int done, int total, const QString& file)
{
    if (sink)
        sink(TLogFileEvent{port, row, state, done, total, file});
}

bool TLogFileDownloadManager::Download(TQuorvaneSonde& sonde, int port, const TLogFileRequest& request)
{
    const int n = request.LogFile;
    if (!sonde.LogFiles[size_t(qMin(n, SondeMaxLogFiles) - 1)].SetupLoaded) {
        Report(port, request.Row, TLogFileState::ReadingSetup);
        sonde.ReadLogFileInfo(n);
        sonde.ReadLogFileSetup(n);
    }
    const auto progress = [&](int done, int total) {
        Report(port, request.Row, TLogFileState::Reading, done, total);
    };
    const TLogDownload download = DownloadLogFile(sonde, n, options.Style, 0, abort, progress);
    // Named as requested: a file whose information cannot be read has no name in the sonde.
    const QString name = request.Name.trimmed().isEmpty() ? sonde.LogFileName(n) : request.Name;
    const QString path = options.Folder + LogTextFileName(name, sonde.SondeText());
    // Even an incomplete file is kept, as what the sonde gave before it failed, but it replaces no
    // earlier file: the sonde still holds its records for another try.
    const bool written =
        download.Complete ? SaveLogText(path, download.Lines) : SaveNewLogText(path, download.Lines);
    const bool saved = written && download.Complete;
    const QString file = written ? path : QString();
    Report(port, request.Row, saved ? TLogFileState::Saved : TLogFileState::Failed, 0, 0, file);
    return saved;
}

void TLogFileDownloadManager::Run(int port, TPortJob& job)
{
    TQuorvaneSonde sonde(port, {}, job.Speed.isEmpty() ? QStringLiteral("19200") : job.Speed);
    int level = 0;
    bool loggedIn = false;
    try {
        loggedIn = !sonde.Login(level, options.Password).isEmpty() && sonde.ReadLogFileInfo(0);
    } catch (...) {
        // A worker lets nothing escape its thread: what it could not do fails.
    }
    QList<TLogFileRequest> saved;
    for (const TLogFileRequest& request : job.Requests) {
        if (!loggedIn || abort || request.LogFile < 1) {
            Report(port, request.Row, TLogFileState::Failed);
            continue;
        }
        try {
            if (Download(sonde, port, request))
                saved << request;
        } catch (...) {
            Report(port, request.Row, TLogFileState::Failed);
        }
    }
    // Only files whose text is complete and saved are deleted in the sonde.
    if (options.DeleteAfter && loggedIn && !abort)
        for (const TLogFileRequest& request : saved) {
            Report(port, request.Row, TLogFileState::Deleting);
            const bool deleted = sonde.DeleteLogFileById(sonde.LogFileId(request.LogFile));
            Report(port, request.Row, deleted ? TLogFileState::Deleted : TLogFileState::DeleteFailed);
        }
    if (sonde.Link.PortOpen())
        sonde.Logout();
    job.Done = true;
}
