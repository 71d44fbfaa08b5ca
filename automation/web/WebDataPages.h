#pragma once

// The pages of one sensor's data: the query form of the sensor page, the data table and the
// plain text listing of a period. A period covers the values after its start and up to and
// including its end. A sensor the workspace does not list, or whose series cannot be opened,
// gives an empty reply.

#include <QByteArray>
#include <QString>
#include <cstdint>

// "---" for a value without data, with "[status]" after it when the status byte is not 0;
// otherwise the value with the sensor's decimals and the given decimal separator.
QString WebValueText(double value, std::uint16_t flags, int decimals, QChar decimalSeparator);

QByteArray BuildSensorPage(int workspace, const QString& station, const QString& sensor, const QByteArray& sid);
QByteArray BuildDataTablePage(int workspace, const QString& station, const QString& sensor, double start,
                              double end);
// The page around the sensor's graph picture ("GRAPH.HTM") with links one span back and forth;
// resolution as "640x480".
QByteArray BuildDataGraphPage(int workspace, const QString& station, const QString& sensor, const QByteArray& sid,
                              double start, double end, const QString& resolution);
// Width and height of a resolution text: the number before "x" (640 when unreadable) and the up
// to 5 characters after it (480 when unreadable).
void ParseResolution(const QString& text, int& width, int& height);
// The values of the period as an XML document grouped into year, month and day elements with
// their statistics, "." as decimal separator; stylesheet (may be empty) names an .xsl file.
QByteArray BuildDataXml(int workspace, const QString& station, const QString& sensor, const QString& stylesheet,
                        double start, double end);
// start and end as "yyyymmdd" with an optional "hhnnss"; one "yyyymmddhhnnss;value" line per
// value, with "." as decimal separator.
QByteArray BuildDataTextListing(int workspace, const QString& station, const QString& sensor,
                                const QString& startText, const QString& endText);
