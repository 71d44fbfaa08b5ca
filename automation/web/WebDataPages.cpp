/*
 * Builds the web server's sensor data pages as byte strings: the query form, graph page, value
 * table, XML, plain listing, multigraph page and database overview. Builders that need stored
 * values go through OpenSeries, which admits listed sensors and yields a cursor;
 * ForEachValueOfPeriod then moves that cursor while a lambda appends one piece of text per value.
 * The cursor is shared between the walk and the lambda, so a lambda that moves it must put it
 * back. The table, XML and listing builders return nullopt when the deadline passed and an empty
 * array when the series could not be opened. The two graph pages read no values: they write a
 * picture address that the browser requests separately.
 */
#include "automation/web/WebDataPages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebLoginPages.h"
#include "automation/web/WebStatusPages.h"
#include "automation/web/WebTreePages.h"
#include "core/base/DateHelpers.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "graph/draw/PeriodStatistics.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"

#include <QRegularExpression>
#include <functional>
#include <memory>

namespace {

// Numbers handed to LangText for the labels of the pages below, so the wording follows the
// program's language tables and not this code.
constexpr int SensorTextId = 132;
constexpr int NameTextId = 177;
constexpr int StartTextId = 51;
constexpr int EndTextId = 52;
constexpr int GraphicTextId = 118;
constexpr int TableTextId = 312;
constexpr int DateTextId = 143;
constexpr int TimeTextId = 144;
constexpr int ValueTextId = 54;
// Days between the start and end dates that the sensor form proposes; the end is the day of the
// sensor's newest value.
constexpr int DefaultFormDays = 7;
constexpr int ShowTextId = 192;
constexpr int SpanTextId = 200;
constexpr int LastValueTextId = 1034;
constexpr int DatabaseOverviewTextId = 1154;

// Parameters and cursor of one sensor, kept together because formatting a value needs the decimals
// or unit from Params. Test Cursor before using either: when it is null, Params may not have been
// read.
struct TOpenSeries {
    TSsParameter Params;
    std::unique_ptr<TBinSensorData> Cursor;
};

// The listing is checked before the folder path is built, so station and sensor texts that come
// with a request are not turned into a path unless they name a listed sensor. A read that throws
// counts as a failed read, which lets callers handle one kind of failure.
bool ReadListedSensorParams(int workspace, const QString& station, const QString& sensor, TSsParameter& p)
{
    if (!IsListedSensor(workspace, station, sensor))
        return false;
    try {
        return ReadSensorParams(nullptr, BuildStationDir(WorkspaceFolder(workspace), station), sensor, workspace, p);
    } catch (const std::exception&) {
        return false;
    }
}

// The series of a listed sensor; no cursor when it cannot be opened.
TOpenSeries OpenSeries(int workspace, const QString& station, const QString& sensor)
{
    // Starts with a null cursor, so the early return for an unlisted or unreadable sensor and the
    // reset after an exception look the same to the caller.
    TOpenSeries series;
    if (!ReadListedSensorParams(workspace, station, sensor, series.Params))
        return series;
    QString folder = BuildStationDir(WorkspaceFolder(workspace), station);
    QString stationNumber = station;
    QString sensorNumber = sensor;
    try {
        series.Cursor = TBinSensorData::CreateFromParams(folder, stationNumber, sensorNumber, series.Params, workspace);
    } catch (const std::exception&) {
        series.Cursor.reset();
    }
    return series;
}

// Every value with start < time <= end, in time order; false when the deadline passed first.
bool ForEachValueOfPeriod(TSensorData& cursor, double start, double end, const TPageDeadline& deadline,
                          const std::function<void()>& visit)
{
    // The clock is read once per so many values: cheap beside them, often enough to end in time.
    constexpr unsigned ValuesPerClockRead = 256;
    unsigned sinceClockRead = 0;
    // The added tenth of a second skips a value stamped exactly at start, while one stamped at end
    // is included. Two periods that meet at one time therefore do not both show the value at that
    // time.
    cursor.Locate(start + TenthOfSecond);
    while (!cursor.AtEnd && TimeNotAfter(cursor.CurTime, end)) {
        // The clock is read at the 256th value, the 512th and so on; a shorter period ends without
        // reading it. When the deadline has passed, the current value is not visited but the
        // earlier ones were, so the caller holds a partial text and has to drop it.
        if (++sinceClockRead == ValuesPerClockRead) {
            sinceClockRead = 0;
            if (deadline.Passed())
                return false;
        }
        // The step that follows counts from the cursor's position after the visit. A visitor that
        // leaves the cursor elsewhere would make the walk skip or repeat values.
        visit();
        cursor.MoveBy(1);
    }
    return true;
}

// The label is escaped here, but input goes in as it stands because it is ready markup, usually
// from Input.
QByteArray FormRow(const QString& label, const QByteArray& input)
{
    return "<TR><TD>" + Html(label) + "</TD><TD>" + input + "</TD></TR>\r\n";
}

// Only value is escaped. Type and name are written unchanged, so pass fixed words for them and put
// text from requests or station data in value.
QByteArray Input(const char* type, const QByteArray& name, const QString& value, bool checked = false)
{
    return "<INPUT type=\"" + QByteArray(type) + "\" name=\"" + name + "\" value=\"" + Html(value) + "\"" +
           (checked ? " checked" : "") + ">";
}

// "0.##": at most two decimals, none shown when they are zero.
QString TwoDecimalsAtMost(double value)
{
    // Formatting with two decimals guarantees a point, so the pattern removes zeros of the
    // fraction and cannot reach those of the whole number: 12.50 becomes 12.5, 100.00 becomes 100
    // and 12.05 stays.
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// Escapes the angle brackets, the ampersand and the double quote, which suits both element content
// and attributes in double quotes. The result is UTF-8, the encoding XML readers assume when the
// declaration names none, as in BuildDataXml.
QByteArray Xml(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The content is escaped, the attributes are not: they must arrive escaped and with their own
// leading space, as DateAttribute delivers them. Indent is a number of spaces.
QByteArray XmlLine(int indent, const char* element, const QByteArray& attributes, const QString& content)
{
    return QByteArray(indent, ' ') + "<" + element + attributes + ">" + Xml(content) + "</" + element + ">\r\n";
}

QByteArray DateAttribute(double t)
{
    return " date=\"" + FormatYYYYMMDD(t).toLatin1() + "\"";
}

// The year's (valueType 3) or month's (2) statistics as XML lines; the cursor is put back on its
// value afterwards.
QByteArray PeriodFigures(TSensorData& cursor, const TSsParameter& p, int valueType, double periodStart, int indent)
{
    // Without a registered statistics service the year and month elements carry no figures, but
    // the values below them are still written.
    IPeriodStatisticService* statistics = TService<IPeriodStatisticService>::Get();
    if (!statistics)
        return {};
    // BuildDataXml calls this in the middle of its walk. The time is kept so that the cursor can
    // return to the value being visited; otherwise the walk would go on from wherever the
    // statistics left it.
    const double current = cursor.CurTime;
    TIntervalExtremes ext;
    const TIntervalRecord record = statistics->IntervalRecord(cursor, p, valueType, 0, periodStart, 0, ext);
    cursor.Locate(current);
    const bool year = valueType == 3;
    // The year's day extremes are its second pair, the month's its first; the month's second pair
    // is its stored values. A period without a usable day has no figure to give: its elements
    // stay empty.
    const TExtremePair days = ext.Pair(year ? 2 : 1);
    // Writes one extreme with the time it occurred. An invalid pair gives an element with neither
    // content nor attributes, so the caller's set of elements stays the same whether or not the
    // period has data.
    auto figure = [&](const char* element, const TExtremePair& pair, bool maximum, auto&& attributes) {
        if (!pair.Valid)
            return XmlLine(indent, element, {}, {});
        return XmlLine(indent, element, attributes(maximum ? pair.MaxTime : pair.MinTime),
                       TwoDecimalsAtMost(maximum ? pair.Max : pair.Min));
    };
    QByteArray xml = XmlLine(indent, "mean", {}, days.Valid ? TwoDecimalsAtMost(record.Mean) : QString()) +
                     figure("daymin", days, false, DateAttribute) + figure("daymax", days, true, DateAttribute);
    if (!year) {
        auto timed = [](double t) {
            // The stamp is YYYYMMDDHHNNSS, so the time starts at position 8: 20240131235958 gives
            // 23:59:58.
            const QByteArray stamp = FormatYYYYMMDDHHNNSS(t).toLatin1();
            return DateAttribute(t) + " time=\"" + stamp.mid(8, 2) + ":" + stamp.mid(10, 2) + ":" + stamp.mid(12, 2) + "\"";
        };
        const TExtremePair stored = ext.Pair(2);
        xml += figure("min", stored, false, timed) + figure("max", stored, true, timed);
    }
    return xml;
}

}  // namespace

QString WebValueText(double value, std::uint16_t flags, int decimals, QChar decimalSeparator)
{
    // The flag decides before the number is looked at, so a missing value never shows whatever
    // number is stored with it. A status of 5 gives ---[5], a status of 0 just the dashes.
    if (flags & vfNoValue) {
        const int status = flags & vfStatusMask;
        return status == 0 ? QStringLiteral("---") : QStringLiteral("---[%1]").arg(status);
    }
    // QString::number writes a point whatever the system's locale, so a single replacement sets
    // the separator: 3.14159 with 2 decimals and a comma gives 3,14. A negative number of decimals
    // counts as 0.
    return QString::number(value, 'f', std::max(0, decimals)).replace('.', decimalSeparator);
}

// An unknown sensor still gets a complete page, without the name line and with dates counted from
// day 0. The two submit buttons share one name, so the label of the pressed button is what tells a
// graph request from a table request.
QByteArray BuildSensorPage(int workspace, const QString& station, const QString& sensor, const QByteArray& sid)
{
    TSsParameter p;
    const bool known = ReadListedSensorParams(workspace, station, sensor, p);
    QByteArray html = TreePageTop(SensorTextId, workspace) + StationHeading(workspace, station);
    if (known)
        html += "<P align=\"center\">" + Html(LangText(NameTextId) + QStringLiteral(" : ") + p.Name) + "</P>\r\n";
    const double newest = known ? p.DataTo : 0;
    QByteArray resolutions;
    // The radio values have the form ParseResolution reads, and the preselected one equals its
    // fallback. The QByteArray makes the comparison one of text; two plain char pointers would be
    // compared by address.
    for (const char* resolution : {"320x200", "640x480", "800x600", "1024x768"})
        resolutions += Input("radio", "res", resolution, QByteArray(resolution) == "640x480") + resolution + ' ';
    html += "<FORM action=\"DATA.HTM\" method=\"get\">" + Input("hidden", "workspace", QString::number(workspace)) +
            Input("hidden", "station", station) + Input("hidden", "sensor", sensor) +
            Input("hidden", "sid", QString::fromUtf8(sid)) + "\r\n<TABLE align=\"center\">\r\n" +
            FormRow(LangText(StartTextId) + QStringLiteral(" : "),
                    Input("text", "start", FormatYYYYMMDD(newest - DefaultFormDays))) +
            FormRow(LangText(EndTextId) + QStringLiteral(" : "), Input("text", "end", FormatYYYYMMDD(newest))) +
            FormRow(QStringLiteral("YMin : "), Input("text", "ymin", TwoDecimalsAtMost(SingleAsDecimal(p.YMin)))) +
            FormRow(QStringLiteral("YMax : "), Input("text", "ymax", TwoDecimalsAtMost(SingleAsDecimal(p.YMax)))) +
            FormRow(QStringLiteral("Resolution : "), resolutions) +
            FormRow({}, Input("submit", "submit", LangText(GraphicTextId)) + ' ' +
                            Input("submit", "submit", LangText(TableTextId))) +
            "</TABLE></FORM>\r\n";
    return html + BuildTreeLinkBar(workspace, station, sid) + "</BODY></HTML>\r\n";
}

// Width and height fall back separately: 800x600 gives 800 and 600, 800x gives 800 and 480, x600
// gives 640 and 600. Without a lower-case x the result is 640 by 480. At most five characters
// after the x are read for the height.
void ParseResolution(const QString& text, int& width, int& height)
{
    const qsizetype x = text.indexOf(QLatin1Char('x'));
    bool ok = false;
    width = x >= 0 ? text.left(x).toInt(&ok) : 0;
    if (!ok)
        width = 640;
    height = x >= 0 ? text.mid(x + 1, 5).toInt(&ok) : 0;
    if (x < 0 || !ok)
        height = 480;
}

QByteArray BuildDataGraphPage(int workspace, const QString& station, const QString& sensor,
                              const QByteArray& sid, double start, double end, const QString& resolution,
                              const QString& yMin, const QString& yMax)
{
    const QByteArray range = "&ymin=" + UrlValue(yMin) + "&ymax=" + UrlValue(yMax);
    int width = 640;
    int height = 480;
    ParseResolution(resolution, width, height);
    // Times are counted in days, so the difference is the length of the period and also the step
    // of the two arrows. From 20240108 to 20240115 the back arrow leads to 20240101 to 20240108.
    const double span = end - start;
    const QByteArray sensorArgs = "workspace=" + QByteArray::number(workspace) + "&station=" + UrlValue(station) +
                                  "&sensor=" + UrlValue(sensor);
    // Addresses carry whole dates, so a time of day in start or end is dropped from the links and
    // the picture address.
    auto period = [](double from, double to) {
        return "&start=" + FormatYYYYMMDD(from).toLatin1() + "&end=" + FormatYYYYMMDD(to).toLatin1();
    };
    // Keeps the resolution text as it was received, whereas the picture address below uses the
    // parsed numbers. The value range goes along unchanged, so paging does not alter the scale.
    auto shifted = [&](double by, const char* text) {
        return HtmlLink("DATA.HTM?" + sensorArgs + "&res=" + UrlValue(resolution) +
                            period(start + by, end + by) + range + "&sid=" + UrlValue(sid),
                        QLatin1String(text));
    };
    const QByteArray picture = "GRAPH.HTM?" + sensorArgs + "&width=" + QByteArray::number(width) +
                               "&height=" + QByteArray::number(height) + period(start, end) + range +
                               "&sid=" + UrlValue(sid);
    // The picture address contains ampersands between its arguments and is therefore escaped again
    // as an attribute; UrlValue has dealt with the single values only.
    return PageHead(QStringLiteral("VANTOR 3 ") + LangText(SensorTextId)) +
           "<BODY><H1 align=\"center\">VANTOR 3</H1>\r\n<TABLE align=\"center\"><TR><TD>" + shifted(-span, "<<") +
           "</TD><TD><IMG src=\"" + HtmlEscape(picture) + "\" width=\"" + QByteArray::number(width) +
           "\" height=\"" + QByteArray::number(height) + "\"></TD><TD>" + shifted(span, ">>") +
           "</TD></TR></TABLE>\r\n" + BuildTreeLinkBar(workspace, station, sid) + "</BODY></HTML>\r\n";
}

std::optional<QByteArray> BuildDataTablePage(int workspace, const QString& station, const QString& sensor,
                                             double start, double end, TPageDeadline deadline)
{
    // The empty array stands for a sensor that cannot be opened. A sensor that opens but has no
    // values in the period gives a table with just its heading row.
    TOpenSeries series = OpenSeries(workspace, station, sensor);
    if (!series.Cursor)
        return QByteArray();
    QByteArray html = PageHead(QStringLiteral("VANTOR3 Data")) + "<BODY><TABLE border=\"1\">\r\n<TR><TH>" +
                      Html(LangText(DateTextId)) + "</TH><TH>" + Html(LangText(TimeTextId)) + "</TH><TH>" +
                      Html(LangText(ValueTextId)) + "</TH></TR>\r\n";
    TBinSensorData& cursor = *series.Cursor;
    const QChar separator = FormatSettings().DecimalSeparator;
    const bool inTime = ForEachValueOfPeriod(cursor, start, end, deadline, [&] {
        html += "<TR><TD>" + Html(FormatYYYYMMDD(cursor.CurTime)) + "</TD><TD>" + Html(FormatTimeUser(cursor.CurTime)) +
                "</TD><TD>" +
                Html(WebValueText(cursor.CurValue, cursor.CurFlags, series.Params.Decimals, separator)) +
                "</TD></TR>\r\n";
    });
    // The rows collected so far are discarded: the caller gets no table instead of one that
    // silently ends early.
    if (!inTime)
        return std::nullopt;
    return html + "</TABLE></BODY></HTML>\r\n";
}

std::optional<QByteArray> BuildDataXml(int workspace, const QString& station, const QString& sensor,
                                       const QString& stylesheet, double start, double end, TPageDeadline deadline)
{
    TOpenSeries series = OpenSeries(workspace, station, sensor);
    if (!series.Cursor)
        return QByteArray();
    const TSsParameter& p = series.Params;
    auto oneDecimal = [](double value) { return QString::number(value, 'f', 1); };
    QByteArray xml = "<?xml version=\"1.0\"?>\r\n";
    // The request names the stylesheet without its extension, which is added here; the name is
    // escaped because it stands inside an attribute.
    if (!stylesheet.isEmpty())
        xml += "<?xml-stylesheet href=\"" + Xml(stylesheet + QStringLiteral(".xsl")) + "\" type=\"text/xsl\"?>";
    xml += "<data>\r\n" + XmlLine(0, "station_id", {}, station) + XmlLine(0, "sensor_id", {}, sensor) +
           XmlLine(0, "unit", {}, p.Unit.trimmed()) + XmlLine(0, "latitude", {}, oneDecimal(p.Easting)) +
           XmlLine(0, "longitude", {}, oneDecimal(p.Northing)) + XmlLine(0, "height", {}, oneDecimal(p.Height1)) +
           XmlLine(0, "software", {}, QStringLiteral("VANTOR3"));
    TBinSensorData& cursor = *series.Cursor;
    // State of the grouping, carried from one value to the next: the year, month and day whose
    // elements are open. They mean nothing until open is true, which the first value sets.
    int year = 0, month = 0;
    double day = 0;
    bool open = false;
    const bool inTime = ForEachValueOfPeriod(cursor, start, end, deadline, [&] {
        const double valueDay = DayOfTimeStamp(cursor.CurTime);
        if (!open || valueDay != day) {
            int valueYear = 0, valueMonth = 0, valueDayOfMonth = 0;
            DecodeDate(valueDay, valueYear, valueMonth, valueDayOfMonth);
            // A new year also forces a new month. Comparing month numbers alone would miss a step
            // from January of one year to January of a later one when no values lie between.
            const bool newYear = !open || valueYear != year;
            const bool newMonth = newYear || valueMonth != month;
            // Elements close from the inside out before new ones open. From 31 December 2024 to 1
            // January 2025 the day, month and year close, then year, month and day open; from 1 to
            // 2 January only the day changes.
            if (open) {
                xml += "   </day>\r\n";
                if (newMonth)
                    xml += "  </month>\r\n";
                if (newYear)
                    xml += " </year>\r\n";
            }
            if (newYear) {
                // Figures are asked for from the first day of the calendar year or month, not from
                // the start of the requested period, so they can cover values that the document
                // does not list.
                const double first = EncodeDate(valueYear, 1, 1);
                xml += " <year" + DateAttribute(first) + ">\r\n" + PeriodFigures(cursor, p, 3, first, 1);
            }
            if (newMonth) {
                const double first = EncodeDate(valueYear, valueMonth, 1);
                xml += "  <month" + DateAttribute(first) + ">\r\n" + PeriodFigures(cursor, p, 2, first, 2);
            }
            xml += "   <day" + DateAttribute(valueDay) + ">\r\n";
            open = true;
            day = valueDay;
            year = valueYear;
            month = valueMonth;
        }
        // Reads the cursor after PeriodFigures may have moved it, and so depends on the cursor
        // being back on the visited value.
        xml += XmlLine(5, "Value", " time=\"" + Xml(FormatTimeUser(cursor.CurTime)) + "\"",
                       TwoDecimalsAtMost(SingleAsDecimal(cursor.CurValue)));
    });
    if (!inTime)
        return std::nullopt;
    // The last day, month and year are still open after the walk, as elements close only when a
    // later day arrives. Without values nothing was opened and data holds just the sensor's
    // description.
    if (open)
        xml += "   </day>\r\n  </month>\r\n </year>\r\n";
    return xml + "</data>\r\n";
}

std::optional<QByteArray> BuildDataTextListing(int workspace, const QString& station, const QString& sensor,
                                               const QString& startText, const QString& endText,
                                               TPageDeadline deadline)
{
    double start = 0;
    double end = 0;
    // Both texts are parsed before the series is opened. A malformed time gives the same empty
    // array as a sensor that cannot be opened, and a period without values also ends in an empty
    // text.
    try {
        start = ParseYYYYMMDDHHNNSS(startText);
        end = ParseYYYYMMDDHHNNSS(endText);
    } catch (const EConvertError&) {
        return QByteArray();
    }
    TOpenSeries series = OpenSeries(workspace, station, sensor);
    if (!series.Cursor)
        return QByteArray();
    QByteArray text;
    TBinSensorData& cursor = *series.Cursor;
    const bool inTime = ForEachValueOfPeriod(cursor, start, end, deadline, [&] {
        // One line per value, such as 20240131120000;12.5 for a sensor with one decimal. The
        // separator is fixed to a point, unlike in the table page, so that programs can read the
        // listing under any regional setting.
        text += FormatYYYYMMDDHHNNSS(cursor.CurTime).toLatin1() + ';' +
                WebValueText(cursor.CurValue, cursor.CurFlags, series.Params.Decimals, '.').toUtf8() + "\r\n";
    });
    if (!inTime)
        return std::nullopt;
    return text;
}

QByteArray BuildMultigraphPage(const TWebMultigraph& graph, const QByteArray& sid)
{
    // The texts are made once and used for both the picture address and the form fields, so the
    // form shows exactly the period and scale of the picture beside it.
    const QString start = FormatYYYYMMDD(graph.Start);
    const QString end = FormatYYYYMMDD(graph.End);
    const QString ymin = TwoDecimalsAtMost(graph.YMin);
    const QString ymax = TwoDecimalsAtMost(graph.YMax);
    const QByteArray picture = "MULTIGRAPH.GIF?workspace=" + QByteArray::number(graph.Workspace) +
                               "&width=" + QByteArray::number(graph.Width) +
                               "&height=" + QByteArray::number(graph.Height) + "&ymin=" + UrlValue(ymin) +
                               "&ymax=" + UrlValue(ymax) + "&start=" + UrlValue(start) + "&end=" + UrlValue(end) +
                               "&cfg_name=" + UrlValue(graph.Name) + "&sid=" + UrlValue(sid);
    return PageHead(QStringLiteral("Multigraph")) +
           "<BODY><FORM action=\"DATA.HTM\" method=\"get\"><TABLE border=\"1\"><TR><TD><IMG src=\"" +
           HtmlEscape(picture) + "\" width=\"" + QByteArray::number(graph.Width) + "\" height=\"" +
           QByteArray::number(graph.Height) + "\"></TD>\r\n<TD>" +
           Input("hidden", "workspace", QString::number(graph.Workspace)) + Input("hidden", "cfg_name", graph.Name) +
           Input("hidden", "sid", QString::fromUtf8(sid)) + "\r\n<TABLE>\r\n" +
           FormRow(QStringLiteral("Start: "), Input("text", "start", start)) +
           FormRow(QStringLiteral("Ende : "), Input("text", "end", end)) +
           FormRow(QStringLiteral("YMin : "), Input("text", "ymin", ymin)) +
           FormRow(QStringLiteral("YMax : "), Input("text", "ymax", ymax)) +
           FormRow(QStringLiteral("Width : "), Input("text", "width", QString::number(graph.Width))) +
           FormRow(QStringLiteral("Height : "), Input("text", "height", QString::number(graph.Height))) +
           FormRow(QStringLiteral("VANTOR 3"), Input("submit", "submit", QStringLiteral("multigraph"))) +
           "</TABLE></TD></TR></TABLE></FORM></BODY></HTML>\r\n";
}

// Splits the bar by how far the last valid value reaches into the span; both parts add up to 98
// percent in every case. With 3 of 7 days covered, 42.86 rounds to 43, giving 42 green and 56 red.
TOverviewBar OverviewBar(double lastValidTime, double spanStart, double spanEnd)
{
    int percent = 0;
    if (lastValidTime >= spanEnd)
        percent = 100;
    else if (lastValidTime > spanStart)
        percent = int(std::lround((lastValidTime - spanStart) / (spanEnd - spanStart) * 100));
    TOverviewBar bar{percent, 100 - percent};
    // A mixed bar gives up one percent on each side: 1 percent becomes 0 green and 98 red, 99
    // percent becomes 98 green and 0 red. A bar of one colour gives up both percent itself.
    if (bar.Green > 0 && bar.Red > 0) {
        bar.Green = percent - 1;
        bar.Red = 99 - percent;
    } else if (percent == 100) {
        bar.Green = 98;
    } else {
        bar.Red = 98;
    }
    return bar;
}

namespace {

// A part of width 0 gets no image element, so a bar that is all green or all red consists of one
// picture.
QByteArray BarPicture(const char* file, int width)
{
    return width > 0 ? "<IMG src=\"" + QByteArray(file) + "\" height=\"8\" width=\"" + QByteArray::number(width) +
                           "%\">"
                     : QByteArray();
}

// The rows of one station: its name, then each of its sensors whose series opens.
QByteArray OverviewStationRows(int workspace, const TWebListed& station, const TWebSpan& span, const QByteArray& sid)
{
    QByteArray rows = "<TR><TD colspan=\"3\"><B>" + Html(station.Name) + "</B></TD></TR>\r\n";
    for (const TWebListed& sensor : WebListedSensors(workspace, station.Number)) {
        // Opens the series of each listed sensor to learn its last valid time, so the page's cost
        // grows with the number of sensors. The cursor closes at the end of the turn, and one
        // series at most is open here.
        const TOpenSeries series = OpenSeries(workspace, station.Number, sensor.Number);
        if (!series.Cursor)
            continue;
        const double last = series.Cursor->LastValidTime;
        const TOverviewBar bar = OverviewBar(last, span.Start, span.End);
        const QByteArray link = "SENSOR.HTM?workspace=" + QByteArray::number(workspace) +
                                "&station=" + UrlValue(station.Number) + "&sensor=" + UrlValue(sensor.Number) +
                                "&sid=" + UrlValue(sid);
        // A last time of 0 or below counts as no valid value: the date cell stays empty, and the
        // bar is all red for a span that starts later.
        rows += "<TR>" + HtmlCell(HtmlLink(link, series.Params.Name)) +
                HtmlCell(BarPicture("greenbar.bmp", bar.Green) + BarPicture("redbar.bmp", bar.Red), "width=\"50%\"") +
                HtmlTextCell(last > 0 ? WebDateTimeText(last) : QString()) + "</TR>\r\n";
    }
    return rows;
}

}  // namespace

QByteArray BuildDatabaseOverview(int workspace, const QString& spanName, const QString& station,
                                 const QByteArray& sid)
{
    // The span is resolved once against today's date, so all bars share the same borders. Its
    // resolved name, not the text from the request, goes into the choice in the form.
    const TWebSpan span = WebSpanOfName(spanName, TodayDate());
    const QString title = LangText(DatabaseOverviewTextId);
    QByteArray html = PageHead(QStringLiteral("VANTOR 3")) + "<BODY><H2 align=\"center\">" + Html(title) +
                      "</H2>\r\n<FORM action=\"DBOverview.htm\" method=\"get\">" + Html(LangText(SpanTextId) + ':') +
                      Input("hidden", "sid", QString::fromUtf8(sid)) +
                      Input("hidden", "workspace", QString::number(workspace)) + Input("hidden", "station", station) +
                      SpanChoice(span.Name) + Input("submit", "submit", LangText(ShowTextId)) +
                      "</FORM>\r\n<TABLE width=\"100%\" border=\"1\">\r\n";
    QList<int> workspaces;
    // Workspaces are numbered from 1, and 0 asks for all that are shown in the tree. A workspace
    // asked for by number is taken without the tree check; a number outside the range leaves the
    // table without rows.
    for (int w = 1; w <= MaxWorkspaces; ++w)
        if (workspace == 0 ? WorkspaceInTree[size_t(w)] : w == workspace)
            workspaces.append(w);
    // In the program's date format, as the last values below it.
    const QString spanText = FormatDateUser(span.Start) + QStringLiteral(" - ") + FormatDateUser(span.End);
    for (const int w : workspaces) {
        html += "<TR><TD colspan=\"3\"><B>" + Html(WorkspaceName(w)) + "</B></TD></TR>\r\n" +
                HtmlHeaderRow({QStringLiteral("Sensor"), spanText, LangText(LastValueTextId)}, "#E0E0E0");
        // An empty station text selects all stations. With a station given, workspaces that lack
        // it still show their name and heading row.
        for (const TWebListed& listed : WebListedStations(w))
            if (station.isEmpty() || listed.Number == station)
                html += OverviewStationRows(w, listed, span, sid);
    }
    return html + "</TABLE></BODY></HTML>\r\n";
}
