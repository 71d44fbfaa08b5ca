#pragma once

// The pages of one sensor's data: the query form of the sensor page, the data table and the
// plain text listing of a period. A period covers the values after its start and up to and
// including its end. A sensor the workspace does not list, or whose series cannot be opened,
// gives an empty reply. The pages that walk a period (table, XML, listing) read nothing of the
// user-interface thread, so they are built outside it, and give nothing when the deadline
// passes before the walk ends.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>

// When a page's walk must end: its time has run out, or its server stops.
struct TPageDeadline {
    TPageDeadline(std::chrono::steady_clock::time_point at, std::stop_token stop = {})
        : At(at), Stop(std::move(stop))
    {
    }
    bool Passed() const { return Stop.stop_requested() || std::chrono::steady_clock::now() >= At; }

    std::chrono::steady_clock::time_point At;
    std::stop_token Stop;
};
inline const TPageDeadline NoPageDeadline{std::chrono::steady_clock::time_point::max()};

// "---" for a value without data, with "[status]" after it when the status byte is not 0;
// otherwise the value with the sensor's decimals and the given decimal separator.
QString WebValueText(double value, std::uint16_t flags, int decimals, QChar decimalSeparator);

QByteArray BuildSensorPage(int workspace, const QString& station, const QString& sensor, const QByteArray& sid);
std::optional<QByteArray> BuildDataTablePage(int workspace, const QString& station, const QString& sensor,
                                             double start, double end, TPageDeadline deadline = NoPageDeadline);
// The page around the sensor's graph picture ("GRAPH.HTM") with links one span back and forth;
// resolution as "640x480"; yMin and yMax the value range the form asked for, passed on as given.
QByteArray BuildDataGraphPage(int workspace, const QString& station, const QString& sensor,
                              const QByteArray& sid, double start, double end, const QString& resolution,
                              const QString& yMin, const QString& yMax);
// Width and height of a resolution text: the number before "x" (640 when unreadable) and the up
// to 5 characters after it (480 when unreadable).
void ParseResolution(const QString& text, int& width, int& height);
// The values of the period as an XML document grouped into year, month and day elements with
// their statistics, "." as decimal separator; stylesheet (may be empty) names an .xsl file.
std::optional<QByteArray> BuildDataXml(int workspace, const QString& station, const QString& sensor,
                                       const QString& stylesheet, double start, double end,
                                       TPageDeadline deadline = NoPageDeadline);
// start and end as "yyyymmdd" with an optional "hhnnss"; one "yyyymmddhhnnss;value" line per
// value, with "." as decimal separator.
std::optional<QByteArray> BuildDataTextListing(int workspace, const QString& station, const QString& sensor,
                                               const QString& startText, const QString& endText,
                                               TPageDeadline deadline = NoPageDeadline);

// A stored multigraph configuration's picture ("MULTIGRAPH.GIF", with the session id) beside a
// form that asks for it again with other dates, value range or size.
struct TWebMultigraph {
    int Workspace = 0;
    QString Name;
    int Width = 640;
    int Height = 480;
    double Start = 0;
    double End = 0;
    double YMin = 0;
    double YMax = 0;
};
QByteArray BuildMultigraphPage(const TWebMultigraph& graph, const QByteArray& sid);

// How far the data of a sensor reach into a span: green and red bar widths in percent (0: no
// bar). The share of the span before the last valid time, rounded; with both bars shown each
// gives up one percent, a lone bar is 98 wide.
struct TOverviewBar {
    int Green = 0;
    int Red = 0;
};
TOverviewBar OverviewBar(double lastValidTime, double spanStart, double spanEnd);
// Every listed sensor of the station (empty: of every listed station) of the workspace (0: of
// every workspace in the station tree) with its bar over the span and its last valid time.
QByteArray BuildDatabaseOverview(int workspace, const QString& spanName, const QString& station,
                                 const QByteArray& sid);
