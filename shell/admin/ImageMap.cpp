/*
 * Exports a map picture together with an HTML page that makes its stations clickable.
 * ImageMapStations collects the stations and their pixel positions, and WriteImageMapFiles saves
 * the picture, then the page built by BuildImageMapPage. The positions must belong to the same
 * picture that is saved, as nothing here rescales them.
 */
#include "shell/admin/ImageMap.h"

#include "core/base/FileWrites.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"

#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int AreaRadius = 5;

}  // namespace

QStringList BuildImageMapPage(const QString& workspaceName, int workspace, const QString& pictureFileName,
                              const QList<TImageMapStation>& stations)
{
    QStringList lines;
    lines << QStringLiteral("<html><head></head><body>")
          << QStringLiteral("<h1 align=\"center\">Map of workspace: %1</h1><hr>").arg(workspaceName.toHtmlEscaped())
          << QStringLiteral("<table align=\"center\"><tr><td><img src=\"%1\" usemap=\"#mymap\"></td></tr></table>")
                 .arg(pictureFileName.toHtmlEscaped())
          << QStringLiteral("<map name=\"mymap\">");
    for (const TImageMapStation& station : stations) {
        // One coordinate above 0 is enough to stay: 0,40 gets a circle, 0,0 does not.
        if (station.X <= 0 && station.Y <= 0)
            continue;
        // Fractions of a pixel are cut off, so 12.9 becomes 12. The station number is
        // percent-encoded for the link and filled in last, so its percent signs are not taken for
        // place markers.
        lines << QStringLiteral("<area shape=\"circle\" coords=\"%1,%2,%3\" alt=\"%4\" "
                                "href=\"sensors.htm?workspace=%5&amp;station=%6\">")
                     .arg(static_cast<int>(station.X))
                     .arg(static_cast<int>(station.Y))
                     .arg(AreaRadius)
                     .arg(station.Name.toHtmlEscaped())
                     .arg(workspace)
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(station.Number)));
    }
    lines << QStringLiteral("</map>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

QString ImageMapPageFileName(const QString& chosenFileName)
{
    const QFileInfo info(chosenFileName);
    // completeBaseName drops only the last extension: maps/site.v2.bmp gives maps/site.v2.htm.
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".htm");
}

QList<TImageMapStation> ImageMapStations(const TStationTree& tree, int workspace,
                                         const std::function<QPointF(double x, double y)>& toPixel)
{
    QList<TImageMapStation> stations;
    const TTreeNode* region = FindRegionNode(tree, workspace, QString::fromLatin1(AllStationsRegionNumber));
    // A workspace without that region gives an empty list, as the loop condition tests the pointer
    // first.
    for (int i = 0; region && i < region->Count(); ++i) {
        const auto* station = region->Item(i)->DataAs<TMS>();
        if (!station)
            continue;
        const QPointF pixel = toPixel(station->MapX[1], station->MapY[1]);
        stations.append({station->Name, station->Number, pixel.x(), pixel.y()});
    }
    return stations;
}

QString WriteImageMapFiles(const QString& chosenFileName, const QImage& picture, const QString& workspaceName,
                           int workspace, const QList<TImageMapStation>& stations)
{
    // The picture goes first, so no page is written when saving it fails. If the page fails
    // afterwards, the picture stays.
    if (const QString error = SaveImageFileSaying(picture, chosenFileName, "BMP"); !error.isEmpty())
        return error;
    // Only the bare file name goes into the page, so both files can be moved together to another
    // folder.
    const QStringList lines = BuildImageMapPage(workspaceName, workspace, QFileInfo(chosenFileName).fileName(), stations);
    return WriteTextLines(lines, ImageMapPageFileName(chosenFileName));
}
