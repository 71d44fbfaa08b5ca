#pragma once

// The pages that walk the station database in a browser: workspaces, the regions of a
// workspace, the stations of a region, the sensors of a station, the navigation bar of the left
// frame, and the station tree drawn as one picture with its image map. Hidden stations and
// sensors never appear. A workspace number outside 1..99, a station or region the workspace does
// not have gives a page without entries; no table outside the workspace folder is opened.
// Every link carries the session id as "sid".

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// A station or sensor the workspace lists (hidden ones never are): its number and name.
struct TWebListed {
    QString Number;
    QString Name;
};
QList<TWebListed> WebListedStations(int workspace);
// Sensors only of a station the workspace lists, so a station parameter never names a folder of
// its own making.
QList<TWebListed> WebListedSensors(int workspace, const QString& station);

// The head, title and workspace heading that the pages of one workspace begin with.
QByteArray TreePageTop(int titleId, int workspace);
// "Station: name [number]", or "Station: number" for a station the workspace does not list.
QByteArray StationHeading(int workspace, const QString& station);
// The sensor is listed under a listed station of the workspace.
bool IsListedSensor(int workspace, const QString& station, const QString& sensor);

QByteArray BuildWorkspacesPage(const QByteArray& sid);
// A workspace with only the all-stations region gives its stations page.
QByteArray BuildRegionsPage(int workspace, const QByteArray& sid);
// region: the member table name of one of the workspace's regions, or the all-stations key.
QByteArray BuildStationsPage(int workspace, const QString& region, const QByteArray& sid);
// station: 10 digits.
QByteArray BuildSensorsPage(int workspace, const QString& station, const QByteArray& sid);
// The bar of links back up the tree; station may be empty.
QByteArray BuildTreeLinkBar(int workspace, const QString& station, const QByteArray& sid);

// For script pages: "<Table>", one row per listed sensor of the station with a link to
// link + "?workspace=...&station=...&sensor=...&sid=..." showing the sensor's name, rows
// separated by CR LF, "</Table>"; empty when the station's sensors cannot be listed.
QByteArray BuildSensorLinkTable(const QString& link, int workspace, const QString& station, const QByteArray& sid);

struct TNavigationBarOptions {
    bool LoginRequired = false;
    QString PluginFolder;  // script pages listed under "Plugins"; missing: none
    QString ComputerName;
    bool AliveCheck = false;  // the alive check watches a peer
};
QByteArray BuildNavigationBar(const QByteArray& sid, const TNavigationBarOptions& options);
// Adds the file name of every "*.v3s" file in the folder (the extension in any case), hidden ones
// included, in name order.
void ListPluginPages(const QString& folder, QStringList& list);

// The listed stations of the workspace, the given one (may be empty) unfolded to its sensors.
QImage DrawStationTreePicture(int workspace, const QString& station);
// The image map "TREEMAP" over that picture.
QByteArray BuildStationTreeMap(int workspace, const QString& station, const QByteArray& sid);
