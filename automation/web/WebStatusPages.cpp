/*
 * Builds the monitoring pages as complete HTML documents in memory. Each Build function reads its
 * data afresh on every call, from the alarm rows, the station tree, the redundant sensor list or
 * the alive check's peers, and turns it into table rows with the shared Html helpers. Where a page
 * links to further pages of this server, the session id travels along as the sid argument. A
 * source that is absent, such as no station tree or no command socket service, leaves the page
 * with its headings but without rows.
 */
#include "automation/web/WebStatusPages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebLoginPages.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "shell/AlarmArchive.h"
#include "shell/AlarmLevels.h"
#include "shell/AlarmList.h"
#include "shell/admin/RedundantSensorList.h"

#include <algorithm>

namespace {

constexpr int AlarmMessagesTextId = 893;
constexpr int NoAlarmsTextId = 892;
constexpr int AlarmArchiveTextId = 769;
constexpr int SpanTextId = 200;
constexpr int ShowTextId = 192;
constexpr int TimestampTextId = 1003;
constexpr int MessageTextId = 670;
constexpr int AlarmLevelsTextId = 873;
constexpr int LevelTextId = 965;
constexpr int AllLevelsTextId = 1029;
constexpr int StationTextId = 131;
constexpr int SensorTextId = 132;
constexpr int LastValueTextId = 1034;
constexpr int RedundantSensorsTextId = 796;
constexpr int AliveCheckTitleTextId = 936;
// The order here is the order in the form list, and the digits before the D are read as the number
// of days, so a new entry must keep that shape.
constexpr const char* SpanNames[] = {"1D", "3D", "7D", "14D", "30D", "60D", "90D"};

QString ProgramDataFolder()
{
    // The alarm files are looked for where the alarm list keeps its folder; without an alarm list
    // the program folder stands in.
    return AlarmList ? AlarmList->Folder() : ProgramDir();
}

// With linked, the time becomes the link to MSGACK.htm that carries the row's id; without it the
// time is plain text on grey. The open alarms use the first form, the archive the second. A
// workspace of 0 gives an empty cell.
QByteArray AlarmRows(const std::vector<TAlarmArchiveRow>& rows, const QByteArray& sid, bool linked)
{
    QByteArray html;
    for (const TAlarmArchiveRow& row : rows) {
        const QString time = WebDateTimeText(row.Time);
        html += "<TR>" +
                (linked ? HtmlCell(HtmlLink("MSGACK.htm?id=" + QByteArray::number(row.Id) + "&sid=" + UrlValue(sid), time))
                        : HtmlTextCell(time, "bgcolor=\"#F0F0F0\"")) +
                HtmlTextCell(row.Workspace ? QString::number(row.Workspace) : QString()) + HtmlTextCell(row.Station) +
                HtmlTextCell(row.Sensor) + HtmlTextCell(row.Message) + "</TR>\r\n";
    }
    return html;
}

// "#rrggbb" of a colour kept as 0x00bbggrr.
QByteArray ColorToHtml(int colour)
{
    // The lowest byte is red and is written first: 0x00a85f1f becomes "#1f5fa8". The padding keeps
    // two digits for a small part, so 5 becomes "05".
    return "#" + QByteArray::number(colour & 0xFF, 16).rightJustified(2, '0') +
           QByteArray::number((colour >> 8) & 0xFF, 16).rightJustified(2, '0') +
           QByteArray::number((colour >> 16) & 0xFF, 16).rightJustified(2, '0');
}

QByteArray LevelRow(const TAlarmLevelRow& row, const QByteArray& sid)
{
    // The clamp keeps the index within 0 to 6: a level of 9 takes the colour of 6, a negative one
    // the colour of 0.
    const int colour = AlarmLevelColors[size_t(std::clamp(row.Level, 0, 6))];
    const QByteArray link = "SENSOR.HTM?workspace=" + QByteArray::number(row.WorkspaceNumber) +
                            "&station=" + UrlValue(row.StationNumber) + "&sensor=" + UrlValue(row.SensorNumber) +
                            "&sid=" + UrlValue(sid);
    // The value's cell has the level's colour as background, so its text turns white on a dark
    // colour and black on a light one.
    return "<TR>" + HtmlTextCell(row.Station) + HtmlCell(HtmlLink(link, row.Sensor)) +
           HtmlCell("<FONT color=\"" + QByteArray(IsDarkColor(colour) ? "#ffffff" : "#000000") + "\">" +
                    Html(row.LastValue) + "</FONT>",
                "bgcolor=\"" + ColorToHtml(colour) + "\"") +
           "</TR>\r\n";
}

}  // namespace

TWebSpan WebSpanOfName(const QString& name, double today)
{
    // These values stay when the name matches no entry. The comparison minds case, so "7d" also
    // ends up as "1D".
    int days = 1;
    QString known = QStringLiteral("1D");
    for (const char* span : SpanNames)
        if (name == QLatin1String(span)) {
            known = name;
            days = name.chopped(1).toInt();
        }
    // The end is the start of tomorrow, so today counts as a full day: "7D" with today 46000 runs
    // from 45994 to 46001. The returned name is the matched one, which lets SpanChoice mark the
    // span really used.
    return {known, today + 1 - days, today + 1};
}

QByteArray SpanChoice(const QString& current)
{
    QByteArray html = "<SELECT name=\"range\">";
    // When current matches none of the names no option is marked, and a browser then shows the
    // first one, 1D.
    for (const char* span : SpanNames)
        html += "<OPTION" + QByteArray(current == QLatin1String(span) ? " selected" : "") + ">" + span + "</OPTION>";
    return html + "</SELECT>";
}

QByteArray BuildAlarmsPage(const QByteArray& sid)
{
    std::vector<TAlarmArchiveRow> rows;
    ReadAlarmRows(ProgramDataFolder(), false, {}, rows, false);
    // The page reloads itself every 30 seconds. The refresh address carries the sid, encoded first
    // as a URL value and then escaped for the attribute it stands in.
    QByteArray html = "<HTML><HEAD><TITLE>VANTOR 3 Alarms</TITLE><META charset=\"utf-8\">"
                      "<META http-equiv=\"expires\" content=\"0\"><META http-equiv=\"pragma\" content=\"no_cache\">"
                      "<META http-equiv=\"refresh\" content=\"30; URL=ALARMS.HTM?sid=" +
                      HtmlEscape(UrlValue(sid)) + "\"></HEAD>\r\n<BODY><H2 align=\"center\">" +
                      Html(LangText(AlarmMessagesTextId)) +
                      "</H2>\r\n<TABLE width=\"100%\" border=\"1\">\r\n" +
                      HtmlHeaderRow({QStringLiteral("Zeitstempel"), QStringLiteral("AB"), QStringLiteral("Station"),
                                 QStringLiteral("Sensor"), QStringLiteral("Meldung")},
                                "#E0E0E0") +
                      AlarmRows(rows, sid, true) + "</TABLE>\r\n";
    if (rows.empty())
        html += "<H3 align=\"center\">" + Html(LangText(NoAlarmsTextId)) + "</H3>\r\n";
    return html + "</BODY></HTML>\r\n";
}

QByteArray BuildAlarmArchivePage(const QString& spanName, const QByteArray& sid)
{
    const TWebSpan span = WebSpanOfName(spanName, TodayDate());
    TAlarmArchiveFilter filter;
    filter.ByTime = true;
    filter.Start = span.Start;
    filter.End = span.End;
    std::vector<TAlarmArchiveRow> rows;
    ReadAlarmRows(ProgramDataFolder(), true, filter, rows, false);
    const QString title = LangText(AlarmArchiveTextId);
    // The sid goes into a hidden field because a form sent with "get" replaces the query of its
    // action address with its own fields.
    return PageHead(QStringLiteral("VANTOR 3 - ") + title) + "<BODY><H2 align=\"center\">" + Html(title) +
           "</H2>\r\n<FORM action=\"ALARMSARCHIVE.htm\" method=\"get\">" + Html(LangText(SpanTextId) + ':') +
           "<INPUT type=\"hidden\" name=\"sid\" value=\"" + Html(QString::fromUtf8(sid)) + "\">" +
           SpanChoice(span.Name) + "<INPUT type=\"submit\" value=\"" + Html(LangText(ShowTextId)) +
           "\"></FORM>\r\n<TABLE width=\"100%\" border=\"1\">\r\n" +
           HtmlHeaderRow({LangText(TimestampTextId), QStringLiteral("AB"), QStringLiteral("Station"),
                      QStringLiteral("Sensor"), LangText(MessageTextId)},
                     "#E0E0E0") +
           AlarmRows(rows, sid, false) + "</TABLE></BODY></HTML>\r\n";
}

QByteArray BuildAlarmLevelsPage(int level, const QByteArray& sid)
{
    const QString title = LangText(AlarmLevelsTextId);
    const QString heading = level == 0 ? title + QStringLiteral(" (") + LangText(AllLevelsTextId) + ')'
                                       : title + QStringLiteral(" (") + LangText(LevelTextId) + ' ' +
                                             QString::number(level) + ')';
    QByteArray html = PageHead(QStringLiteral("VANTOR 3 - ") + title) + "<BODY><H2 align=\"center\">" +
                      Html(heading) + "</H2>\r\n";
    // Rows in tree order; each workspace gets its own table.
    std::vector<TAlarmLevelRow> rows;
    // Without a station tree rows stays empty, and the page shows only its heading and the bar of
    // levels.
    if (const TStationTree* tree = MainStationTree())
        rows = CollectAlarmLevelRows(*tree, {level == 0 ? TLevelOperator::Any : TLevelOperator::Equal, level}, false);
    // One pass of the outer loop takes a run of neighbouring rows with the same workspace.
    // Workspaces 1, 1, 3 give a table of two rows, then one of one row. The inner loop accepts at
    // least the row at first, so first moves on each time.
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        QByteArray tableRows;
        for (; last < rows.size() && rows[last].WorkspaceNumber == rows[first].WorkspaceNumber; ++last)
            tableRows += LevelRow(rows[last], sid);
        html += HtmlHeading(3, rows[first].Workspace) + "<TABLE width=\"100%\" border=\"1\">\r\n" +
                HtmlHeaderRow({LangText(StationTextId), LangText(SensorTextId), LangText(LastValueTextId)}, "#E0E0E0",
                          "33%") +
                tableRows + "</TABLE>\r\n";
        first = last;
    }
    html += "<HR><TABLE width=\"100%\"><TR bgcolor=\"#dddddd\">" +
            HtmlCell(HtmlLink("ALARMLEVELS.HTM?sid=" + UrlValue(sid), LangText(AllLevelsTextId)));
    for (int n = 1; n <= 6; ++n)
        html += HtmlCell(HtmlLink("ALARMLEVELS.HTM?level=" + QByteArray::number(n) + "&sid=" + UrlValue(sid),
                              LangText(LevelTextId) + ' ' + QString::number(n)));
    return html + "</TR></TABLE><HR></BODY></HTML>\r\n";
}

QByteArray BuildRedundantSensorsPage()
{
    const QString title = LangText(RedundantSensorsTextId);
    QByteArray html = PageHead(QStringLiteral("VANTOR3 ") + title) + "<BODY><H2 align=\"center\">" + Html(title) +
                      "</H2>\r\n<TABLE align=\"center\" border=\"1\" cellspacing=\"6\" cellpadding=\"6\">\r\n" +
                      HtmlHeaderRow({LangText(793), LangText(760), LangText(794), LangText(795)}, "#E0E0E0");
    for (const TRedundantListItem& item : ReadRedundantSensorList()) {
        // A pair is shown in red while it has a lock time or while its riMonitoredShort flag is
        // set; a time of 0 means none and is shown as a dash.
        const bool alarmed = item.LockTime != 0 || (item.Flags & riMonitoredShort);
        html += "<TR>" + HtmlTextCell(item.Caption(), alarmed ? "bgcolor=\"#ff0000\"" : QByteArray()) +
                HtmlCell("<PRE>" + Html(item.PartnerText()) + "</PRE>") +
                (item.LockTime != 0 ? HtmlCell("<FONT color=\"#ff0000\">" + Html(WebDateTimeText(item.LockTime)) + "</FONT>")
                                    : HtmlCell(" - ")) +
                (item.LastCheck != 0 ? HtmlTextCell(WebDateTimeText(item.LastCheck)) : HtmlCell(" - ")) + "</TR>\r\n";
    }
    return html + "</TABLE></BODY></HTML>\r\n";
}

QByteArray BuildAliveCheckPage()
{
    QList<ICommandSocketService::TAlivePeerState> peers;
    if (auto* commands = TService<ICommandSocketService>::Get())
        peers = commands->AlivePeerStates();
    // This refresh names no address, so the browser reloads the current one, query included, every
    // 10 seconds.
    QByteArray html = "<HTML><HEAD><TITLE>" + Html(QStringLiteral("VANTOR 3 ") + LangText(AliveCheckTitleTextId)) +
                      "</TITLE><META charset=\"utf-8\"><META http-equiv=\"expires\" content=\"0\">"
                      "<META http-equiv=\"refresh\" content=\"10\"></HEAD>\r\n"
                      "<BODY><H2 align=\"center\">Alive Check</H2>\r\n<TABLE width=\"100%\" border=\"1\">\r\n" +
                      HtmlHeaderRow({LangText(890), LangText(987), LangText(693), LangText(1155)}, "#E0E0E0", "25%");
    for (const ICommandSocketService::TAlivePeerState& peer : peers) {
        static const char* const states[] = {"UNKNOWN", "ALIVE", "DEAD"};
        // Keeps the index inside the three names: a state above 2 reads as DEAD, one below 0 as
        // UNKNOWN.
        const int state = std::clamp(peer.State, 0, 2);
        const QByteArray colour = state == 1 ? "bgcolor=\"#00ff00\"" : state == 2 ? "bgcolor=\"#ff0000\"" : "";
        // The link leads to another computer's start page; "_top" gives it the whole browser
        // window instead of one frame.
        html += "<TR>" + HtmlCell(HtmlLink("http://" + peer.Host.toUtf8() + "/vantor3.htm", peer.Host, "_top")) +
                HtmlTextCell(LangText(peer.Enabled ? 1030 : 1031)) + HtmlTextCell(QString::fromLatin1(states[state]), colour) +
                HtmlTextCell(peer.LastCheck > 0 ? WebDateTimeText(peer.LastCheck) : QString()) + "</TR>\r\n";
    }
    return html + "</TABLE></BODY></HTML>\r\n";
}

// The message goes through Html, so it is passed in as plain text, not as markup.
QByteArray BuildErrorPage(const QString& message)
{
    return PageHead(QStringLiteral("VANTOR 3")) + "<BODY><H2 align=\"center\">ERROR</H2><P align=\"center\">" +
           Html(message) + "</P></BODY></HTML>\r\n";
}
