/*
 * Sorts out the files that enter and leave a graph window. A dropped folder is first flattened
 * into a file list, each file's extension then picks its import road, and a file of bare values
 * also gets a checked start and step. For saved pictures one small table links format, extension
 * and the dialog's filter number.
 */
#include "graph/window/GraphFiles.h"

#include "core/base/DateHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

TDroppedFileRoad DroppedFileRoad(const QString& fileName, bool aperiodic, bool withDate, bool withTime)
{
    // Only the part after the last dot counts, in either case: data.old.txt gives TXT. A name
    // ending in a dot has an empty suffix and goes the raw file road.
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension == QLatin1String("TXT"))
        return withDate || withTime ? TDroppedFileRoad::Text : TDroppedFileRoad::TextValuesOnly;
    if (extension == QLatin1String("UVF"))
        return TDroppedFileRoad::Uvf;
    if (extension == QLatin1String("EXP"))
        return TDroppedFileRoad::Gw1Text;
    if (extension == QLatin1String("DVWK"))
        return aperiodic ? TDroppedFileRoad::Dvwk : TDroppedFileRoad::Skip;
    if (extension.isEmpty() || extension == QLatin1String("ZUV"))
        return TDroppedFileRoad::RawFile;
    return TDroppedFileRoad::Skip;
}

namespace {

double WholeSeconds(double days)
{
    // Times are in days: 0.500004 is 43200.35 seconds, which becomes 43200 and so 0.5.
    return std::round(days * 86400) / 86400;
}

} // namespace

std::optional<TValuesOnlyTimes> ValuesOnlyTimes(double date, double timeOfDay, double chosenStep,
                                                int intervalTenths)
{
    // A time of day contained in date is cut off, so it is not added to timeOfDay.
    const double start = std::trunc(date) + WholeSeconds(timeOfDay);
    if (intervalTenths <= 0)
        return TValuesOnlyTimes{start, WholeSeconds(chosenStep)};
    // A day has 864000 tenths of a second: 9000 tenths are 15 minutes, so a start at 10:15 passes
    // and one at 10:20 gives no times. The chosen step is ignored here.
    const double interval = RoundToMilliseconds(intervalTenths / 864000.0);
    if (!IsOnTimeGrid(start, interval, 0))
        return std::nullopt;
    return TValuesOnlyTimes{start, interval};
}

namespace {

void CollectFolderFiles(const QDir& folder, int depthLeft, QStringList& files)
{
    // Linked files are read like the others; only linked folders could lead the walk away.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files << entry.absoluteFilePath();
    // Tested after the files are listed, so a folder at the depth limit still gives its own files;
    // a limit of 0 reads the dropped folder alone.
    if (depthLeft <= 0)
        return;
    for (const QFileInfo& sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        if (!sub.fileName().startsWith(QLatin1Char('.')))
            CollectFolderFiles(QDir(sub.absoluteFilePath()), depthLeft - 1, files);
}

} // namespace

QStringList DroppedFolderFiles(const QString& folder, int maxDepth)
{
    QStringList files;
    CollectFolderFiles(QDir(folder), maxDepth, files);
    return files;
}

namespace {

// The order must match the filters in PictureFileFilter: entry i belongs to filter i + 1, and the
// code below counts on exactly three entries.
const struct {
    TPictureFormat Format;
    const char* Extension;
} pictureFormats[] = {{TPictureFormat::Bmp, "bmp"}, {TPictureFormat::Gif, "gif"}, {TPictureFormat::Png, "png"}};

} // namespace

QString PictureFileFilter()
{
    return QStringLiteral("Bitmap (*.bmp);;GIF (*.gif);;Portable Network Graphics (*.png)");
}

TPictureFormat PictureFormatOf(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    for (const auto& format : pictureFormats)
        if (extension.compare(QLatin1String(format.Extension), Qt::CaseInsensitive) == 0)
            return format.Format;
    return TPictureFormat::None;
}

int PictureFilterIndexOf(const QString& fileName)
{
    const TPictureFormat format = PictureFormatOf(fileName);
    for (int i = 0; i < 3; ++i)
        if (pictureFormats[i].Format == format)
            return i + 1;
    return 1;
}

QString PictureFileName(const QString& fileName, int filterIndex)
{
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    // Filter numbers outside 1 to 3 are pulled to the nearest one: plot with filter 3 becomes
    // plot.png, with filter 0 plot.bmp.
    const int index = std::clamp(filterIndex, 1, 3) - 1;
    return fileName + QLatin1Char('.') + QLatin1String(pictureFormats[index].Extension);
}
