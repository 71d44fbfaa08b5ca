#include "automation/web/WebPageService.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebDataPages.h"
#include "automation/web/WebBase.h"
#include "automation/web/WebLogin.h"
#include "automation/web/WebLoginPages.h"
#include "automation/web/WebMultigraphPicture.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebStatusPages.h"
#include "automation/web/WebTreePages.h"
#include "automation/web/WebUsers.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/picture/GifWriter.h"
#include "graph/draw/SensorGraphRenderer.h"
#include "shell/AlarmList.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSysInfo>
#include <algorithm>
#include <cctype>

namespace {

// A refusal does not tell whether the name exists.
constexpr int LoginRefusedTextId = 9471;
constexpr int LoginLockedTextId = 9472;
constexpr int LoginLaterTextId = 9478;
// When a login that found no turn soon is told to try again, where the turns do not tell when its
// own is likely to come.
constexpr int LoginRetrySeconds = 5;
constexpr int LoggedOutTextId = 939;

constexpr int TableTextId = 312;
constexpr int GraphicTextId = 118;
// Pixels per side of a graph picture a browser may ask for: larger ones cost seconds of drawing and
// encoding for one request.
constexpr int LargestPicture = 2048;

// The request's values, checked: a workspace outside 1..99 is 0, a station that is not all digits
// or a sensor that is not all letters and digits is empty, so neither can name a folder.
struct TPageParameters {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    QString Region;
    QByteArray Start;
    QByteArray End;
    QByteArray Sid;
};

QString PaddedNumber(const QByteArray& text, int width)
{
    if (text.isEmpty() || text.size() > width || !IsDigits(text))
        return {};
    return QString::fromLatin1(text).rightJustified(width, '0');
}

TPageParameters ReadPageParameters(const QByteArray& query)
{
    TPageParameters parameters;
    QByteArray workspace = QueryParameter(query, "workspace");
    if (workspace.isEmpty())
        workspace = QueryParameter(query, "ws");
    const int64_t number = DigitsOr0(workspace);
    parameters.Workspace = number >= 1 && number <= MaxWorkspaces ? int(number) : 0;
    parameters.Station = PaddedNumber(QueryParameter(query, "station"), 10);
    const QByteArray sensor = QueryParameter(query, "sensor");
    const bool plainSensor = !sensor.isEmpty() && sensor.size() <= 4 &&
                             std::all_of(sensor.begin(), sensor.end(), [](char c) { return std::isalnum(uchar(c)); });
    parameters.Sensor = plainSensor ? QString::fromLatin1(sensor).toUpper().rightJustified(4, '0') : QString();
    parameters.Start = QueryParameter(query, "start");
    parameters.End = QueryParameter(query, "end");
    parameters.Region = QString::fromUtf8(UrlDecodeValue(QueryParameter(query, "region")));
    parameters.Sid = QueryParameter(query, "sid");
    return parameters;
}

TWebPageReply HtmlReply(const QByteArray& body)
{
    return {"text/html", body};
}

// The texts a login may answer with.
struct TLoginTexts {
    QString Refused;
    QString Locked;
    QString Later; // "~" stands for the seconds to wait
    QString For(const TWebLogin& login) const
    {
        switch (login.Outcome) {
        case TWebLoginOutcome::Locked: return Locked;
        case TWebLoginOutcome::Later: return QString(Later).replace(u'~', QString::number(login.WaitSeconds));
        case TWebLoginOutcome::Accepted:
        case TWebLoginOutcome::Refused: break;
        }
        return Refused;
    }
};

TWebPageReply CheckLogPage(const TWebLogin& login, const TLoginTexts& texts)
{
    // One told to wait sees the login page again once the wait is over.
    const int returnSeconds = std::max(3, login.WaitSeconds);
    return HtmlReply(login.Sid.isEmpty() ? BuildReturnToLoginPage(texts.For(login), returnSeconds)
                                         : BuildFramePage(login.Sid));
}

TWebPageReply GetSidPage(const TWebLogin& login, const TLoginTexts& texts)
{
    return {"text/plain", login.Sid.isEmpty() ? "ERROR: " + texts.For(login).toUtf8() : "SID:" + login.Sid};
}

using TLoginPage = TWebPageReply (*)(const TWebLogin& login, const TLoginTexts& texts);

TLoginTexts LoginTexts()
{
    return {LangText(LoginRefusedTextId), LangText(LoginLockedTextId), LangText(LoginLaterTextId)};
}

// The check with its password hash and the session run once the login has its turn. The hash of
// an address that failed lately (or, while
// failures run high, of one that has not logged in rightly lately) waits behind the work of others,
// so a crowd of guessing addresses does not hold up other users; when it finds no turn soon its
// client is told when to try again, when its address's turn is likely to come.
TWebPageReply LoginReply(const TWebPageRequest& request, TLoginPage page)
{
    const TLoginTexts texts = LoginTexts();
    TWebPageReply reply;
    reply.OutsideYields = WebLoginThrottle().Yields(request.RemoteAddress);
    // Counted until the login is checked or told to come back: the reply holds the only copies.
    const std::shared_ptr<void> expected = WebLoginThrottle().Expect(request.RemoteAddress);
    reply.Outside = [body = request.Body, address = request.RemoteAddress, texts, page,
                     expected]() -> std::optional<TWebPageReply> { return page(LogInWithWebForm(body, address), texts); };
    reply.OutsideLater = [texts, page, expected](int seconds) {
        const int wait = seconds > 0 ? seconds : LoginRetrySeconds;
        TWebPageReply later = page(TWebLogin{TWebLoginOutcome::Later, {}, wait}, texts);
        later.RetryAfterSeconds = wait;
        return later;
    };
    return reply;
}

TWebPageReply LogoutReply(const QByteArray& sid)
{
    EndWebSession(sid);
    return HtmlReply(BuildReturnToLoginPage(LangText(LoggedOutTextId), 2));
}

QString WebRootFolder()
{
    return ProgramDir() + QStringLiteral("/INetPub");
}

TWebPageReply NavigationBarReply(const QByteArray& sid)
{
    TNavigationBarOptions options;
    options.LoginRequired = WebLoginRequired();
    options.PluginFolder = WebRootFolder() + QStringLiteral("/Plugins/Navigation");
    options.ComputerName = QSysInfo::machineHostName();
    if (auto* commands = TService<ICommandSocketService>::Get())
        options.AliveCheck = !commands->AlivePeerStates().isEmpty();
    return HtmlReply(BuildNavigationBar(sid, options));
}

TWebPageReply TreeViewReply(const TPageParameters& p)
{
    const QByteArray query = "workspace=" + QByteArray::number(p.Workspace) + "&station=" + p.Station.toLatin1() +
                             "&sid=" + UrlValue(p.Sid);
    return HtmlReply("<HTML><HEAD><TITLE>VANTOR 3</TITLE><META http-equiv=\"expires\" content=\"0\"></HEAD><BODY>"
                     "<IMG src=\"TREEVIEW.GIF?" + HtmlEscape(query) + "\" border=\"0\" usemap=\"#TREEMAP\">" +
                     BuildStationTreeMap(p.Workspace, p.Station, p.Sid) + "</BODY></HTML>\r\n");
}

TWebPageReply TreePictureReply(const TPageParameters& p)
{
    QBuffer gif;
    gif.open(QIODevice::WriteOnly);
    SaveGraphicAsGifStream(DrawStationTreePicture(p.Workspace, p.Station), gif);
    return {"image/gif", gif.data()};
}

// A station's picture file, sent with the content type of its real format; nothing when neither
// file exists.
std::optional<TWebPageReply> StationPictureReply(const TPageParameters& p, const char* jpg, const char* bmp)
{
    if (p.Workspace == 0 || p.Station.isEmpty() || WorkspaceFolder(p.Workspace).isEmpty())
        return std::nullopt;
    const QString folder = BuildStationDir(WorkspaceFolder(p.Workspace), p.Station);
    for (const char* name : {jpg, bmp}) {
        QFile file(StoredFilePath(folder, QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray format = QImageReader::imageFormat(file.fileName());
        const QByteArray type = format == "jpeg" ? "image/jpeg"
                                : format.isEmpty() ? "application/octet-stream"
                                                   : "image/" + format;
        return TWebPageReply{type, file.readAll()};
    }
    return std::nullopt;
}

// A picture side a browser asks for: the default when not given, else bounded.
int PictureSide(const QByteArray& text, int fallback)
{
    const int64_t side = DigitsOr0(text);
    return side == 0 ? fallback : int(std::clamp<int64_t>(side, 16, LargestPicture));
}

double DecimalOr0(const QByteArray& text)
{
    double value = 0;
    return TryStrToFloatLocal(UrlDecodeNumber(text), value) ? value : 0;
}

TWebMultigraph ReadMultigraphParameters(const TPageParameters& p, const QByteArray& query)
{
    TWebMultigraph graph;
    graph.Workspace = p.Workspace;
    graph.Name = QString::fromUtf8(UrlDecodeValue(QueryParameter(query, "cfg_name")));
    graph.Width = PictureSide(QueryParameter(query, "width"), 640);
    graph.Height = PictureSide(QueryParameter(query, "height"), 480);
    graph.Start = ParseYYYYMMDD(QString::fromLatin1(p.Start));
    graph.End = ParseYYYYMMDD(QString::fromLatin1(p.End));
    graph.YMin = DecimalOr0(QueryParameter(query, "ymin"));
    graph.YMax = DecimalOr0(QueryParameter(query, "ymax"));
    return graph;
}

// The configuration's series are opened here; the picture is drawn by the connection.
std::optional<TWebPageReply> MultigraphPictureReply(const TPageParameters& p, const QByteArray& query)
{
    if (p.Workspace == 0)
        return std::nullopt;
    std::shared_ptr<TOpenMultigraph> opened = OpenMultigraph(ReadMultigraphParameters(p, query));
    if (!opened)
        return std::nullopt;
    TWebPageReply reply;
    reply.Outside = [opened]() -> std::optional<TWebPageReply> {
        if (std::optional<QByteArray> gif = DrawMultigraphGif(*opened))
            return TWebPageReply{"image/gif", *gif};
        return std::nullopt;
    };
    return reply;
}

QString DecodedParameter(const QByteArray& query, const QByteArray& name)
{
    return QString::fromUtf8(UrlDecodeValue(QueryParameter(query, name)));
}

// A page that walks a period: the walk is left to the connection, and one that runs out of time
// gives the time-out reply.
TWebPageReply PeriodWalkReply(const QByteArray& contentType, std::function<std::optional<QByteArray>()> walk)
{
    TWebPageReply reply;
    reply.Outside = [contentType, walk = std::move(walk)]() -> std::optional<TWebPageReply> {
        std::optional<QByteArray> body = walk();
        return body ? TWebPageReply{contentType, std::move(*body)} : TWebPageReply::OutOfTime();
    };
    return reply;
}

// The data page that the decoded submit value asks for; nothing for a value no page has.
std::optional<TWebPageReply> DataReply(const TPageParameters& p, const QByteArray& query, TPageDeadline deadline)
{
    const QByteArray rawSubmit = QueryParameter(query, "submit");
    const QString submit = QString::fromUtf8(UrlDecodeValue(rawSubmit));
    // "GR%E1FICA": the Spanish button's text as browsers send it.
    if (submit.isEmpty() || submit == LangText(GraphicTextId) || rawSubmit.toUpper() == "GR%E1FICA")
        return HtmlReply(BuildDataGraphPage(
            p.Workspace, p.Station, p.Sensor, p.Sid, ParseYYYYMMDD(QString::fromLatin1(p.Start)),
            ParseYYYYMMDD(QString::fromLatin1(p.End)), DecodedParameter(query, "res"),
            DecodedParameter(query, "ymin"), DecodedParameter(query, "ymax")));
    const double start = ParseYYYYMMDD(QString::fromLatin1(p.Start));
    const double end = ParseYYYYMMDD(QString::fromLatin1(p.End));
    if (submit == LangText(TableTextId))
        return PeriodWalkReply("text/html", [p, start, end, deadline] {
            return BuildDataTablePage(p.Workspace, p.Station, p.Sensor, start, end, deadline);
        });
    if (submit == QLatin1String("XML"))
        return PeriodWalkReply("text/xml; charset=utf-8",
                               [p, stylesheet = DecodedParameter(query, "stylesheet"), start, end, deadline] {
                                   return BuildDataXml(p.Workspace, p.Station, p.Sensor, stylesheet, start, end,
                                                       deadline);
                               });
    if (submit == QLatin1String("text"))
        return PeriodWalkReply("text/plain", [p, deadline] {
            return BuildDataTextListing(p.Workspace, p.Station, p.Sensor, QString::fromLatin1(p.Start),
                                        QString::fromLatin1(p.End), deadline);
        });
    if (submit == QLatin1String("multigraph"))
        return HtmlReply(BuildMultigraphPage(ReadMultigraphParameters(p, query), p.Sid));
    return std::nullopt;
}

// "id" given: the open alarm of that number (-1 when it is not one) is acknowledged and leaves the
// main window's list.
void AcknowledgeWebAlarm(const QByteArray& query)
{
    const QByteArray id = QueryParameter(query, "id");
    if (id.isEmpty() || !AlarmList)
        return;
    bool number = false;
    const int value = id.toInt(&number);
    AlarmList->AcknowledgeAlarm(number ? value : -1, true);
}

// The value range of a graph picture: 0 and 0 (automatic) unless both are given, read in turn
// until the first that is not a number.
void ReadValueRange(const QByteArray& query, float& min, float& max)
{
    min = 0;
    max = 0;
    const QString minText = UrlDecodeNumber(QueryParameter(query, "ymin"));
    const QString maxText = UrlDecodeNumber(QueryParameter(query, "ymax"));
    if (minText.isEmpty() || maxText.isEmpty())
        return;
    float readMin = 0;
    if (!TryStrToSingleLocal(minText, readMin))
        return;
    min = readMin;
    TryStrToSingleLocal(maxText, max);
}

// The sensor's graph as a GIF picture; nothing for a sensor that is not listed or cannot be drawn.
// The sensor is chosen here; drawing and encoding need nothing of the user-interface thread and are
// left to the connection.
std::optional<TWebPageReply> GraphPictureReply(const TPageParameters& p, const QByteArray& query)
{
    const QString folder = p.Workspace == 0 ? QString() : WorkspaceFolder(p.Workspace);
    if (folder.isEmpty() || !IsListedSensor(p.Workspace, p.Station, p.Sensor))
        return std::nullopt;
    TSensorGraphRequest request;
    request.Station = p.Station;
    request.Sensor = p.Sensor;
    request.Width = int(std::clamp<int64_t>(DigitsOr0(QueryParameter(query, "width")), 16, LargestPicture));
    request.Height = int(std::clamp<int64_t>(DigitsOr0(QueryParameter(query, "height")), 16, LargestPicture));
    request.Start = ParseYYYYMMDD(QString::fromLatin1(p.Start));
    request.End = ParseYYYYMMDD(QString::fromLatin1(p.End));
    ReadValueRange(query, request.Min, request.Max);
    TWebPageReply reply;
    reply.Outside = [folder, request]() -> std::optional<TWebPageReply> {
        const TSensorGraphResult graph = RenderSensorGraphToImage(folder, request);
        if (!graph.Ok)
            return std::nullopt;
        return TWebPageReply{"image/gif", graph.Gif};
    };
    return reply;
}

// A job page; nothing while the job side has not registered them.
template <typename Build> std::optional<TWebPageReply> JobReply(Build build)
{
    IWebJobPages* jobs = TService<IWebJobPages>::Get();
    return jobs ? std::optional(HtmlReply(build(*jobs))) : std::nullopt;
}

QString JobId(const TWebPageRequest& request)
{
    return DecodedParameter(request.Query, "job_id");
}

// The pages that log in are answered before (AnswerAtOnce); they are outside the gate too.
bool OutsideSessionGate(const QByteArray& path)
{
    return path == "/LOGIN.HTM";
}

// The pages that log in, by path (upper case).
const std::pair<const char*, TLoginPage> LoginPages[] = {{"/GETSID.HTM", GetSidPage},
                                                         {"/CHECKLOG.HTM", CheckLogPage}};

using TRequest = const TWebPageRequest&;
using TParameters = const TPageParameters&;
using TReply = std::optional<TWebPageReply>;

struct TBuiltInPage {
    const char* Path; // upper case
    TReply (*Build)(TRequest request, TParameters p);
};

const TBuiltInPage BuiltInPages[] = {
    {"/LOGIN.HTM", [](TRequest, TParameters) -> TReply { return HtmlReply(BuildLoginPage()); }},
    {"/LOGOUT.HTM", [](TRequest, TParameters p) -> TReply { return LogoutReply(p.Sid); }},
    {"/VANTOR3.HTM", [](TRequest, TParameters p) -> TReply { return HtmlReply(BuildFramePage(p.Sid)); }},
    {"/NAVBAR.HTM", [](TRequest, TParameters p) -> TReply { return NavigationBarReply(p.Sid); }},
    {"/WORKSPACES.HTM",
     [](TRequest, TParameters p) -> TReply { return HtmlReply(BuildWorkspacesPage(p.Sid)); }},
    {"/REGIONS.HTM",
     [](TRequest, TParameters p) -> TReply { return HtmlReply(BuildRegionsPage(p.Workspace, p.Sid)); }},
    {"/STATIONS.HTM",
     [](TRequest, TParameters p) -> TReply {
         return HtmlReply(BuildStationsPage(p.Workspace, p.Region, p.Sid));
     }},
    {"/SENSORS.HTM",
     [](TRequest, TParameters p) -> TReply {
         return HtmlReply(BuildSensorsPage(p.Workspace, p.Station, p.Sid));
     }},
    {"/SENSOR.HTM",
     [](TRequest, TParameters p) -> TReply {
         return HtmlReply(BuildSensorPage(p.Workspace, p.Station, p.Sensor, p.Sid));
     }},
    {"/DATA.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return DataReply(p, r.Query, {r.Deadline, r.Stop});
     }},
    {"/GRAPH.HTM", [](TRequest r, TParameters p) -> TReply { return GraphPictureReply(p, r.Query); }},
    {"/MULTIGRAPH.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return HtmlReply(BuildMultigraphPage(ReadMultigraphParameters(p, r.Query), p.Sid));
     }},
    {"/MULTIGRAPH.GIF",
     [](TRequest r, TParameters p) -> TReply { return MultigraphPictureReply(p, r.Query); }},
    {"/DBOVERVIEW.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return HtmlReply(
             BuildDatabaseOverview(p.Workspace, DecodedParameter(r.Query, "range"), p.Station, p.Sid));
     }},
    {"/TREEVIEW.HTM", [](TRequest, TParameters p) -> TReply { return TreeViewReply(p); }},
    {"/TREEVIEW.GIF", [](TRequest, TParameters p) -> TReply { return TreePictureReply(p); }},
    {"/STATION.JPG",
     [](TRequest, TParameters p) -> TReply { return StationPictureReply(p, "station.jpg", "station.bmp"); }},
    {"/STATIONMAP.JPG",
     [](TRequest, TParameters p) -> TReply { return StationPictureReply(p, "map.jpg", "map.bmp"); }},
    {"/ALARMS.HTM", [](TRequest, TParameters p) -> TReply { return HtmlReply(BuildAlarmsPage(p.Sid)); }},
    {"/MSGACK.HTM",
     [](TRequest r, TParameters p) -> TReply {
         AcknowledgeWebAlarm(r.Query);
         return HtmlReply(BuildAlarmsPage(p.Sid));
     }},
    {"/ALARMSARCHIVE.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return HtmlReply(BuildAlarmArchivePage(DecodedParameter(r.Query, "range"), p.Sid));
     }},
    {"/ALARMLEVELS.HTM",
     [](TRequest r, TParameters p) -> TReply {
         // Sensors have levels 1 to 6; any other level asks for all of them, as no level does.
         const int64_t asked = DigitsOr0(QueryParameter(r.Query, "level"));
         const int level = asked >= 1 && asked <= 6 ? int(asked) : 0;
         return HtmlReply(BuildAlarmLevelsPage(level, p.Sid));
     }},
    {"/REDSENSORS.HTM",
     [](TRequest, TParameters) -> TReply { return HtmlReply(BuildRedundantSensorsPage()); }},
    {"/ALIVECHECK.HTM", [](TRequest, TParameters) -> TReply { return HtmlReply(BuildAliveCheckPage()); }},
    {"/JOBS.HTM",
     [](TRequest, TParameters p) -> TReply {
         return JobReply([&](IWebJobPages& jobs) { return jobs.BuildJobsPage(p.Sid); });
     }},
    {"/JOBPROTOCOL.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return JobReply([&](IWebJobPages& jobs) { return jobs.BuildJobProtocolPage(JobId(r), p.Sid); });
     }},
    {"/EDITJOB.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return JobReply([&](IWebJobPages& jobs) { return jobs.BuildEditJobPage(JobId(r), p.Sid); });
     }},
    {"/SETJOBCONFIG.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return JobReply([&](IWebJobPages& jobs) {
             jobs.SetWebJobCycle(DecodedParameter(r.Query, "type"), DecodedParameter(r.Query, "cycle"),
                                 JobId(r));
             return jobs.BuildJobsPage(p.Sid);
         });
     }},
    {"/TRIGGERJOB.HTM",
     [](TRequest r, TParameters p) -> TReply {
         return JobReply([&](IWebJobPages& jobs) {
             jobs.TriggerWebJob(JobId(r));
             return jobs.BuildJobsPage(p.Sid);
         });
     }},
};

}  // namespace

std::optional<TWebPageReply> TBuiltInWebPages::BuildPage(const TWebPageRequest& request)
{
    const QByteArray path = request.Path.toUpper();
    const auto page = std::find_if(std::begin(BuiltInPages), std::end(BuiltInPages),
                                   [&](const TBuiltInPage& candidate) { return path == candidate.Path; });
    // A path no page has is a path nothing serves, with or without a session.
    if (page == std::end(BuiltInPages))
        return std::nullopt;
    const TPageParameters p = ReadPageParameters(request.Query);
    if (WebLoginRequired() && !OutsideSessionGate(path) && !IsValidWebSession(p.Sid))
        return HtmlReply(InvalidSessionPage(LanguageOffset()));
    return page->Build(request, p);
}

// Logins need nothing of the user-interface thread (the language table is read safely from any
// thread): they are answered here, in the connection's thread, so a crowd of guessing addresses
// takes no place in the page queue, and one refused for a while takes no slot either.
std::optional<TWebPageReply> TBuiltInWebPages::AnswerAtOnce(const TWebPageRequest& request)
{
    const QByteArray path = request.Path.toUpper();
    for (const auto& [loginPath, page] : LoginPages)
        if (path == loginPath)
            return WebLoginThrottle().Refuses(request.RemoteAddress)
                       ? page(TWebLogin{TWebLoginOutcome::Locked, {}}, LoginTexts())
                       : LoginReply(request, page);
    return std::nullopt;
}

void RegisterWebPageService(bool on)
{
    static TBuiltInWebPages pages;
    TService<IWebPageService>::Register(on ? &pages : nullptr);
}
