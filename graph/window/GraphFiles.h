#pragma once

// The files a graph window takes and gives: which import road a dropped file goes (by its
// extension, the sensor's kind and the text import options), the files of a dropped folder, and
// the picture formats the window saves.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <QStringList>
#include <optional>

enum class TDroppedFileRoad {
    Skip,           // any other extension; a DVWK file on a periodic sensor
    Text,           // free text with date and/or time columns, imported at once
    TextValuesOnly, // free text of bare values: the start time and step are asked first
    Uvf,
    Gw1Text,        // ".EXP"
    Dvwk,
    RawFile,        // a logger raw file: no extension or ".ZUV"
    DeltairLevel,   // blank-separated lines, chosen through the Import menu only
    DeltairTemperature,
};

TDroppedFileRoad DroppedFileRoad(const QString& fileName, bool aperiodic, bool withDate, bool withTime);

// The folder's files, then those of its subfolders whose names do not begin with ".", each folder
// sorted by name. Symbolic links to folders are not followed (a link loop cannot hang the walk),
// and the walk stops maxDepth folders below the dropped one.
QStringList DroppedFolderFiles(const QString& folder, int maxDepth = 32);

// The times of a file of bare values: the start is the date plus the time of day in whole
// seconds; a sensor with a storage interval needs the start on its grid counted from midnight
// (none when it is off the grid) and steps by the interval, an aperiodic sensor by the chosen
// step in whole seconds. Times in days.
struct TValuesOnlyTimes {
    double Start = 0;
    double Step = 0;
};
std::optional<TValuesOnlyTimes> ValuesOnlyTimes(double date, double timeOfDay, double chosenStep,
                                                int intervalTenths);

// The graph window's import of one dropped file into its sensor; filled by the layer that owns
// the import engine and the raw transfer. It asks its own questions and shows its own messages.
struct TGraphImportTarget {
    int Workspace = 0;
    QString StationSensor; // station "/" sensor as stored
    QString StationFolder;
    int IntervalTenths = 0; // the storage interval; 0 for an aperiodic sensor
};

// The first and the last day (whole days) of the values an import stored.
struct TImportedDays {
    double First = 0;
    double Last = 0;
};

class IGraphFileImportService {
public:
    virtual ~IGraphFileImportService() = default;
    // The current user's import right: without it drops are ignored.
    virtual bool ImportAllowed() const = 0;
    // The days stored, when the import engine stored values; nothing otherwise (and for the raw
    // transfer, which shows its own days).
    virtual std::optional<TImportedDays>
    ImportDroppedFile(const TGraphImportTarget& target, const QString& fileName, TDroppedFileRoad road) = 0;
};

// Saved pictures: the save dialog's filters in order, the format a name's extension names, and the
// name with the filter's extension appended when it has none.
enum class TPictureFormat { None, Bmp, Gif, Png };

QString PictureFileFilter();
TPictureFormat PictureFormatOf(const QString& fileName);
// The filter (1 BMP, 2 GIF, 3 PNG) whose extension the file name has; 1 when none fits.
int PictureFilterIndexOf(const QString& fileName);
QString PictureFileName(const QString& fileName, int filterIndex);
