/*
 * Builds the pages that lead from workspaces through regions and stations to sensors, together
 * with the navigation bar and the clickable station tree. The stations and sensors come from text
 * lines of the form "number=name", which SplitListLines turns into TWebListed pairs; numbers go
 * into the links, names are what the reader sees. Links carry the session id on to the next page.
 * The tree exists twice, as a picture and as an image map laid over it, and DrawStationTreePicture
 * and BuildStationTreeMap must walk the same rows in the same order.
 */
#include "automation/web/WebTreePages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebLoginPages.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationLists.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <optional>

namespace {

constexpr int WorkspacesTextId = 133;
constexpr int RegionsTextId = 134;
constexpr int StationsTextId = 135;
constexpr int SensorsTextId = 136;
constexpr int WorkspaceTextId = 129;
constexpr int StationTextId = 131;
constexpr int DatabaseOverviewTextId = 1154;
// One pitch for the rows of the tree picture and of its image map: a browser finds a clicked
// row by the map, so both must step alike. The rows' text is two pixels less.
constexpr int TreeRowPitch = 13;

QList<TWebListed> SplitListLines(const QStringList& lines)
{
    QList<TWebListed> listed;
    for (const QString& line : lines) {
        // "12=Main pump" gives number "12" and name "Main pump", and only the first equals sign
        // splits. A line without one gives -1, with which left and mid both return the whole line,
        // so it serves as number and name alike.
        const int equals = line.indexOf('=');
        listed.append({line.left(equals), line.mid(equals + 1)});
    }
    return listed;
}

struct TRegionRow {
    QString Text;
    QString MemberTable;  // the all-stations key for a blank one
};

// The rows of GB_DATEI in table order; nothing when the table does not open.
std::optional<QList<TRegionRow>> ReadRegionRows(int workspace)
{
    // An empty optional means the table could not be read, while an empty list means it has no
    // rows. BuildRegionsPage shows its "not found" text only for the first.
    if (!ValidWorkspace(workspace))
        return std::nullopt;
    auto table = OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("GB_DATEI"), workspace,
                                    TOpenMode::ReadOnly, false);
    if (!table)
        return std::nullopt;
    QList<TRegionRow> rows;
    for (table->First(); !table->Eof(); table->Next()) {
        // Trimmed here and again in RegionNumberOfMemberTable, so that the value put into a link
        // matches when it comes back from the browser.
        const QString member = table->FieldByName("GB_MDATEI").AsString().trimmed();
        rows.append({table->FieldByName("GB_TEXT").AsString(),
                     member.isEmpty() ? QString::fromLatin1(AllStationsRegionNumber) : member});
    }
    return rows;
}

// The GB_NR of the region whose member table is given; empty when the workspace has none.
QString RegionNumberOfMemberTable(int workspace, const QString& memberTable)
{
    // The all-stations key stands for itself and is answered without opening the table.
    if (memberTable == QLatin1String(AllStationsRegionNumber))
        return memberTable;
    auto table = ValidWorkspace(workspace) ? OpenWorkspaceTable(WorkspaceFolder(workspace), QStringLiteral("GB_DATEI"),
                                                                workspace, TOpenMode::ReadOnly, false)
                                           : nullptr;
    // An empty name must stop here, or it would match the first region whose member table is
    // blank.
    if (!table || memberTable.isEmpty())
        return {};
    for (table->First(); !table->Eof(); table->Next())
        if (table->FieldByName("GB_MDATEI").AsString().trimmed() == memberTable)
            return table->FieldByName("GB_NR").AsString();
    return {};
}

QByteArray SidArg(const QByteArray& sid)
{
    return "sid=" + UrlValue(sid);
}

QByteArray WorkspaceArg(int workspace)
{
    return "workspace=" + QByteArray::number(workspace);
}

// A centred one-column table of links under a heading cell.
QByteArray LinkTable(const QString& heading, const QList<QByteArray>& links)
{
    QByteArray html = "<TABLE align=\"center\">";
    if (!heading.isEmpty())
        html += "<TR><TH>" + Html(heading) + "</TH></TR>";
    html += "\r\n";
    for (const QByteArray& link : links)
        html += "<TR><TD>" + link + "</TD></TR>\r\n";
    return html + "</TABLE>\r\n";
}

const QByteArray PageEnd = "</BODY></HTML>\r\n";

// With an empty station the argument is left out and the link asks for the overview of the whole
// workspace.
QByteArray DatabaseOverviewLink(int workspace, const QString& station, const QByteArray& sid)
{
    const QByteArray stationArg = station.isEmpty() ? QByteArray() : "&station=" + UrlValue(station);
    return "<P align=\"center\">" +
           HtmlLink("DBOverview.htm?" + WorkspaceArg(workspace) + stationArg + "&" + SidArg(sid),
                LangText(DatabaseOverviewTextId)) +
           "</P>\r\n";
}

// The station becomes part of a folder path, so the caller passes only a station found in the
// workspace's list, as BuildSensorsPage does. The result is empty when the folder holds neither
// picture.
QByteArray StationPictureCells(int workspace, const QString& station, const QByteArray& sid)
{
    const QString folder = BuildStationDir(WorkspaceFolder(workspace), station);
    // Found in any case, as a station folder copied from another system names them.
    auto exists = [&](const char* jpg, const char* bmp) {
        return StoredFileExists(folder, QLatin1String(jpg)) || StoredFileExists(folder, QLatin1String(bmp));
    };
    QList<QByteArray> paths;
    // A bitmap alone is enough to offer the picture; the link asks for the JPG name in either
    // case.
    if (exists("station.jpg", "station.bmp"))
        paths << "STATION.JPG";
    if (exists("map.jpg", "map.bmp"))
        paths << "STATIONMAP.JPG";
    if (paths.isEmpty())
        return {};
    // Two pictures share the row at half its width each; a single one takes all of it.
    const QByteArray width = paths.size() == 2 ? "50%" : "100%";
    QByteArray html = "<TABLE align=\"center\" width=\"100%\"><TR>";
    for (const QByteArray& path : paths) {
        // Written into A and IMG by hand instead of through HtmlLink, so the whole address, with
        // its "&" separators, is escaped here.
        const QByteArray href = HtmlEscape(path + "?" + WorkspaceArg(workspace) + "&station=" + UrlValue(station) +
                                           "&" + SidArg(sid));
        html += "<TD width=\"" + width + "\" align=\"center\"><A href=\"" + href + "\"><IMG src=\"" + href +
                "\" width=\"300\" height=\"240\" border=\"0\"></A></TD>";
    }
    return html + "</TR></TABLE>\r\n";
}

// The default target opens the page in the frame named RIGHT_, so the bar itself stays in view.
QByteArray NavigationRow(const QByteArray& href, const QString& text, const QByteArray& target = "RIGHT_")
{
    return "<TR><TD bgcolor=\"#dddddd\">" + HtmlLink(href, text, target) + "</TD></TR>\r\n";
}

// The text is inserted unescaped, so it has to be ready HTML.
QByteArray NavigationHeadRow(const QByteArray& text)
{
    return "<TR><TD bgcolor=\"#aaaaaa\"><B>" + text + "</B></TD></TR>\r\n";
}

}  // namespace

// An invalid workspace gives an empty list, which the callers treat like a workspace without
// stations.
QList<TWebListed> WebListedStations(int workspace)
{
    QStringList lines;
    if (ValidWorkspace(workspace))
        ListStations(WorkspaceFolder(workspace), lines, workspace, QString());
    return SplitListLines(lines);
}

QList<TWebListed> WebListedSensors(int workspace, const QString& station)
{
    // The station must be in the workspace's own list before its sensors are read, so an unknown
    // number from a request yields an empty list and never reaches ListStationSensors.
    const QList<TWebListed> stations = WebListedStations(workspace);
    if (std::none_of(stations.begin(), stations.end(), [&](const TWebListed& s) { return s.Number == station; }))
        return {};
    QStringList lines;
    ListStationSensors(WorkspaceFolder(workspace), station, lines, workspace);
    return SplitListLines(lines);
}

QByteArray TreePageTop(int titleId, int workspace)
{
    const QString name = WorkspaceName(workspace);
    return PageHead(QStringLiteral("VANTOR 3 ") + LangText(titleId)) + "<BODY><H2 align=\"center\">" +
           Html(LangText(WorkspaceTextId) + QStringLiteral(" : ") + name) + "</H2>\r\n";
}

QByteArray StationHeading(int workspace, const QString& station)
{
    const QList<TWebListed> stations = WebListedStations(workspace);
    const auto found =
        std::find_if(stations.begin(), stations.end(), [&](const TWebListed& s) { return s.Number == station; });
    // A station that isn't listed still gets a heading, made of the number as given, since there
    // is no name to show.
    const QString text = found == stations.end() ? QStringLiteral("Station: ") + station
                                                 : LangText(StationTextId) + QStringLiteral(": ") + found->Name +
                                                       QStringLiteral(" [") + station + ']';
    return HtmlHeading(3, text);
}

bool IsListedSensor(int workspace, const QString& station, const QString& sensor)
{
    // This goes through WebListedSensors, so the answer is also false when the station itself
    // isn't listed.
    const QList<TWebListed> sensors = WebListedSensors(workspace, station);
    return std::any_of(sensors.begin(), sensors.end(), [&](const TWebListed& s) { return s.Number == sensor; });
}

QByteArray BuildWorkspacesPage(const QByteArray& sid)
{
    QList<QByteArray> links;
    // Numbers run from 1 to MaxWorkspaces, and those without a folder are left out, so the links
    // may skip numbers.
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace)
        if (!WorkspaceFolder(workspace).isEmpty())
            links << HtmlLink("REGIONS.htm?" + WorkspaceArg(workspace) + "&" + SidArg(sid),
                          WorkspaceName(workspace));
    const QString title = LangText(WorkspacesTextId);
    return PageHead(QStringLiteral("VANTOR 3 ") + title) + "<BODY><H2 align=\"center\">" + Html(title) +
           "</H2>\r\n" + LinkTable({}, links) + PageEnd;
}

QByteArray BuildRegionsPage(int workspace, const QByteArray& sid)
{
    const std::optional<QList<TRegionRow>> rows = ReadRegionRows(workspace);
    if (!rows)
        return PageHead(QStringLiteral("VANTOR 3 ") + LangText(RegionsTextId)) +
               "<BODY>Workspace data not found !!!</BODY></HTML>\r\n";
    // With a single region there is nothing to choose, so the stations page comes at once, asked
    // for with the all-stations key instead of that region's own member table. No rows at all
    // still gives the regions page, with an empty table.
    if (rows->size() == 1)
        return BuildStationsPage(workspace, QString::fromLatin1(AllStationsRegionNumber), sid);
    QList<QByteArray> links;
    for (const TRegionRow& row : *rows)
        links << HtmlLink("STATIONS.htm?" + WorkspaceArg(workspace) + "&region=" + UrlValue(row.MemberTable) + "&" +
                          SidArg(sid),
                      row.Text);
    return TreePageTop(RegionsTextId, workspace) + LinkTable(LangText(RegionsTextId) + ':', links) +
           BuildTreeLinkBar(workspace, {}, sid) + PageEnd;
}

QByteArray BuildStationsPage(int workspace, const QString& region, const QByteArray& sid)
{
    // The link carries the name of the region's member table, but ListStations wants the region's
    // number. A name found in no row leaves the number empty, and the page then has no station
    // links.
    const QString regionNumber = RegionNumberOfMemberTable(workspace, region);
    QStringList lines;
    if (!regionNumber.isEmpty())
        ListStations(WorkspaceFolder(workspace), lines, workspace, regionNumber);
    QList<QByteArray> links;
    for (const TWebListed& station : SplitListLines(lines))
        links << HtmlLink("SENSORS.htm?" + WorkspaceArg(workspace) + "&station=" + UrlValue(station.Number) + "&" +
                          SidArg(sid),
                      station.Name);
    // The overview link covers the whole workspace, so it is offered only on the page that shows
    // every station.
    const bool allStations = region == QLatin1String(AllStationsRegionNumber);
    return TreePageTop(StationsTextId, workspace) + LinkTable(LangText(StationsTextId) + ':', links) +
           (allStations ? DatabaseOverviewLink(workspace, {}, sid) : QByteArray()) +
           BuildTreeLinkBar(workspace, {}, sid) + PageEnd;
}

QByteArray BuildSensorsPage(int workspace, const QString& station, const QByteArray& sid)
{
    const QList<TWebListed> stations = WebListedStations(workspace);
    // Decides whether the picture folder is looked at. An unlisted station gives a page with the
    // plain heading, no pictures and no sensor links.
    const bool listed =
        std::any_of(stations.begin(), stations.end(), [&](const TWebListed& s) { return s.Number == station; });
    QList<QByteArray> links;
    for (const TWebListed& sensor : WebListedSensors(workspace, station))
        links << HtmlLink("SENSOR.htm?" + WorkspaceArg(workspace) + "&station=" + UrlValue(station) +
                          "&sensor=" + UrlValue(sensor.Number) + "&" + SidArg(sid),
                      sensor.Name);
    const QByteArray pictures = listed ? StationPictureCells(workspace, station, sid) : QByteArray();
    return TreePageTop(SensorsTextId, workspace) + StationHeading(workspace, station) + pictures + LinkTable(LangText(SensorsTextId) + ':', links) +
           DatabaseOverviewLink(workspace, station, sid) + BuildTreeLinkBar(workspace, station, sid) + PageEnd;
}

// Makes a bare table for a page of the caller's choice: link is the page's address without a
// query, and each sensor's arguments are added to it. The result is empty, without even the table
// tags, when the workspace is invalid or its sensors can't be listed.
QByteArray BuildSensorLinkTable(const QString& link, int workspace, const QString& station, const QByteArray& sid)
{
    QStringList lines;
    if (!ValidWorkspace(workspace) || !ListStationSensors(WorkspaceFolder(workspace), station, lines, workspace))
        return {};
    QList<QByteArray> rows;
    for (const TWebListed& sensor : SplitListLines(lines))
        rows << "<TR><TD>" +
                    HtmlLink(link.toUtf8() + '?' + WorkspaceArg(workspace) + "&station=" + UrlValue(station) +
                                 "&sensor=" + UrlValue(sensor.Number) + '&' + SidArg(sid),
                             sensor.Name) +
                    "</TD></TR>";
    return "<Table>" + rows.join("\r\n") + "</Table>";
}

QByteArray BuildTreeLinkBar(int workspace, const QString& station, const QByteArray& sid)
{
    auto cell = [](const QByteArray& content) {
        return "<TH bgcolor=\"#dddddd\"><FONT face=\"Verdana,Arial\" size=\"-1\">" + content + "</FONT></TH>";
    };
    const QByteArray ws = WorkspaceArg(workspace);
    // Without a station there is no sensors page to lead to, so the entry stays in the bar as
    // plain text.
    const QByteArray sensors =
        station.isEmpty() ? Html(LangText(SensorsTextId))
                          : HtmlLink("sensors.htm?" + ws + "&station=" + UrlValue(station) + "&" + SidArg(sid),
                                 LangText(SensorsTextId));
    return "<HR><TABLE width=\"100%\"><TR>" +
           cell(HtmlLink("workspaces.htm?" + SidArg(sid), LangText(WorkspacesTextId))) +
           cell(HtmlLink("regions.htm?" + ws + "&" + SidArg(sid), LangText(RegionsTextId))) +
           cell(HtmlLink("stations.htm?" + ws + "&region=" + AllStationsRegionNumber + "&" + SidArg(sid),
                     LangText(StationsTextId))) +
           cell(sensors) + "</TR></TABLE><HR>\r\n";
}

QByteArray BuildNavigationBar(const QByteArray& sid, const TNavigationBarOptions& options)
{
    // HtmlLink gets this query raw; the logo's address below is written by hand and so escapes it
    // itself.
    const QByteArray query = "?" + SidArg(sid);
    QByteArray html = PageHead(QStringLiteral("VANTOR 3")) + "<BODY><P align=\"center\">" + "<A href=\"VANTOR3.htm" +
                      HtmlEscape(query) + "\" target=\"_parent\"><IMG src=\"zuvlogo.png\" border=\"0\"></A></P>" +
                      "<HR><H2 align=\"center\">VANTOR 3</H2><HR>\r\n<TABLE width=\"100%\" cellspacing=\"5\">\r\n" +
                      NavigationHeadRow("Navigation") +
                      NavigationRow("WORKSPACES.htm" + query, LangText(WorkspacesTextId)) +
                      NavigationRow("ALARMSARCHIVE.htm" + query, LangText(769)) +
                      NavigationRow("ALARMS.htm" + query, LangText(891)) +
                      NavigationRow("ALARMLEVELS.htm" + query, LangText(873)) +
                      NavigationRow("REDSENSORS.htm" + query, LangText(796)) +
                      NavigationRow("JOBS.htm" + query, QStringLiteral("Jobs")) +
                      NavigationRow("DBOverview.htm" + query, LangText(DatabaseOverviewTextId));
    if (options.AliveCheck)
        html += NavigationRow("ALIVECHECK.htm" + query, QStringLiteral("Alive Check"));
    // Logging out targets "_parent", so the answer replaces the whole set of frames and not just
    // the right one.
    if (options.LoginRequired)
        html += NavigationRow("LOGOUT.htm" + query, LangText(945), "_parent");
    // The plugin heading and rows appear only when the folder has pages. The visible text drops
    // just the last extension: "Pump.old.v3s" is shown as "Pump.old".
    QStringList plugins;
    ListPluginPages(options.PluginFolder, plugins);
    if (!plugins.isEmpty()) {
        html += NavigationHeadRow("Plugins");
        // Linked by the file's own name: a page stored as "NAME.V3S" is found on a file system that
        // tells the cases apart.
        for (const QString& file : plugins)
            html += NavigationRow("/Plugins/Navigation/" + UrlValue(file) + query, QFileInfo(file).completeBaseName());
    }
    return html + "</TABLE><HR><P align=\"center\">" + Html(QStringLiteral("PC: ") + options.ComputerName.toUpper()) +
           "</P>" + PageEnd;
}

void ListPluginPages(const QString& folder, QStringList& list)
{
    // QDir takes an empty path as the current directory, so without this check the pages of an
    // unrelated folder would be listed.
    if (folder.isEmpty())
        return;
    // Name filters ignore case unless QDir::CaseSensitive is given, so "NAME.V3S" is found as
    // well. Hidden files are included, and the order is by name without regard to case.
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.v3s")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // Appends to list without clearing it first.
    for (const QFileInfo& file : files)
        list << file.fileName();
}

QImage DrawStationTreePicture(int workspace, const QString& station)
{
    const QList<TWebListed> stations = WebListedStations(workspace);
    // Empty when the station isn't listed, so the height below counts sensor rows only if they
    // will be drawn.
    const QList<TWebListed> sensors = station.isEmpty() ? QList<TWebListed>() : WebListedSensors(workspace, station);
    QFont font;
    font.setPixelSize(TreeRowPitch - 2);
    const int h = TreeRowPitch;
    // One row of 13 pixels for each station and each sensor of the unfolded one: 3 stations and 4
    // sensors make 91 pixels. The minimum of 1 matters for an empty list, as an image of height 0
    // is a null image that can't be painted on.
    QImage picture(400, std::max<int>(1, int(stations.size() + sensors.size()) * h), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    auto text = [&](int x, int y, const QString& name) {
        painter.drawText(QRect(x, y, picture.width() - x, h), Qt::AlignLeft | Qt::AlignTop, name);
    };
    int y = 0;
    for (const TWebListed& s : stations) {
        painter.drawPolyline(QPolygon({QPoint(1, y + 1), QPoint(9, y + 1), QPoint(9, y + 9), QPoint(1, y + 9),
                                       QPoint(1, y)}));
        // The horizontal stroke alone reads as a minus, for the unfolded station; the vertical
        // stroke added below makes it a plus for the folded ones.
        painter.drawLine(3, y + 5, 8, y + 5);
        const bool unfolded = s.Number == station;
        if (!unfolded)
            painter.drawLine(5, y + 3, 5, y + 8);
        text(15, y, s.Name);
        y += h;
        // The sensors come directly below their station and push the later stations down, just as
        // in BuildStationTreeMap.
        if (unfolded)
            for (const TWebListed& sensor : sensors) {
                text(30, y, sensor.Name);
                y += h;
            }
    }
    return picture;
}

QByteArray BuildStationTreeMap(int workspace, const QString& station, const QByteArray& sid)
{
    const QByteArray ws = WorkspaceArg(workspace);
    // An area covers 10 pixels of the 13-pixel row, which leaves a small gap between neighbouring
    // rows. The address is escaped here, so callers pass it raw.
    auto area = [](int x1, int y, int x2, const QByteArray& href) {
        return "<AREA shape=\"rect\" coords=\"" + QByteArray::number(x1) + ',' + QByteArray::number(y) + ',' +
               QByteArray::number(x2) + ',' + QByteArray::number(y + 10) + "\" href=\"" + HtmlEscape(href) +
               "\">\r\n";
    };
    QByteArray html = "<MAP name=\"TREEMAP\">\r\n";
    int y = 0;
    // Follows the picture row by row. With the second station unfolded and holding two sensors,
    // the stations start at 0, 13 and 52 and the sensors at 26 and 39. Any change to the order or
    // the step must be made in both functions.
    for (const TWebListed& s : WebListedStations(workspace)) {
        const QByteArray stationArg = "&station=" + UrlValue(s.Number);
        const bool unfolded = s.Number == station;
        // The box toggles: for a folded station the link names it and so unfolds it, while for the
        // unfolded one the station is left out, which gives a tree with everything folded.
        html += area(1, y, 10, "TREEVIEW.HTM?" + ws + (unfolded ? QByteArray() : stationArg) + "&" + SidArg(sid));
        html += area(15, y, 80, "SENSORS.HTM?" + ws + stationArg + "&" + SidArg(sid));
        y += TreeRowPitch;
        if (unfolded)
            for (const TWebListed& sensor : WebListedSensors(workspace, station)) {
                // Starts at 30, where the picture puts the sensor names; the stations' areas start
                // at 15 for the same reason.
                html += area(30, y, 100,
                             "SENSOR.HTM?" + ws + stationArg + "&sensor=" + UrlValue(sensor.Number) + "&" + SidArg(sid));
                y += TreeRowPitch;
            }
    }
    return html + "</MAP>\r\n";
}
