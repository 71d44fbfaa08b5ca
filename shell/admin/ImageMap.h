#pragma once

// The HTML image map of the map view: a page that shows the map picture with one clickable
// circle per station, linking to the web server's sensor page of that station.

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>

struct TImageMapStation {
    QString Name;
    QString Number;
    double X = 0;  // pixel position on the picture
    double Y = 0;
};

// The page's lines. Stations with both coordinates at or below 0 are left out; names are
// escaped, so no station name can change the page.
QStringList BuildImageMapPage(const QString& workspaceName, int workspace, const QString& pictureFileName,
                              const QList<TImageMapStation>& stations);

// The file name of the page: the chosen name with the extension ".htm".
QString ImageMapPageFileName(const QString& chosenFileName);

// Every station of the workspace's all-stations region in tree order, placed by toPixel (the
// map view's conversion of map coordinates to pixels of its picture).
class TStationTree;
QList<TImageMapStation> ImageMapStations(const TStationTree& tree, int workspace,
                                         const std::function<QPointF(double x, double y)>& toPixel);

// Writes the picture beside the page and the page; "" or the error text.
QString WriteImageMapFiles(const QString& chosenFileName, const QImage& picture, const QString& workspaceName,
                           int workspace, const QList<TImageMapStation>& stations);
