/*
 * Lists, deletes, packs and copies single rows of a raw-data pool and reads raw files from
 * outside. The functions that open the index take RawDataFileLock first and open it afresh, and
 * they use a record number only while they hold that lock. Deleting marks a row, and PackRawPool
 * takes it out later. Both copy functions only collect numbers, days and source path and leave
 * storing and registering to StoreRawDataFile.
 */
#include "intake/pool/RawPoolEntries.h"

#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationTree.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RohDatReader.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QFile>
#include <algorithm>
#include <mutex>

namespace {

// The first three are compared with the reader's KCode; the last is the number inside a NumberItem
// that tells an event log.
constexpr int DateItem = 30;
constexpr int DotDateItem = 32;
constexpr int NumberItem = 85;
constexpr int EventLogNumber = 12;

QString IndexPath(const QString& poolFolder)
{
    return FindFileCaseInsensitive(poolFolder, RawIndexFileName);
}

// The pool's own file of a row; empty for a name that is not one plain file name, so a row never
// reaches outside its pool.
QString EntryPath(const QString& poolFolder, const QString& file)
{
    return PathNameProblem(file, 255).isEmpty() ? WithTrailingSlash(poolFolder) + file : QString();
}

void WidenPeriod(TExternalRawFile& found, double day)
{
    if (day <= 0)
        return;
    // A From of 0 means no date yet, and a plain minimum would stay 0 for good. Days 105, 100 and
    // 110 give From 100 and To 110.
    found.From = found.From == 0 ? day : std::min(found.From, day);
    found.To = std::max(found.To, day);
}

} // namespace

// Takes no lock itself: the number is good only as long as the caller holds RawDataFileLock, since
// a pack may move the rows. The first match wins.
std::optional<int> FindRawPoolRecord(const TDbfFile& index, const QString& file)
{
    for (int record = 0; record < index.RecordCount(); ++record)
        if (!index.IsDeleted(record) &&
            index.Text(record, QStringLiteral("ED_DDATEI")).trimmed().compare(file, Qt::CaseInsensitive) == 0)
            return record;
    return std::nullopt;
}

std::vector<TRawPoolEntry> ReadRawPoolEntries(const QString& poolFolder)
{
    std::vector<TRawPoolEntry> entries;
    const QString path = IndexPath(poolFolder);
    if (path.isEmpty())
        return entries;
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    const TDbfFile index(path);
    for (int record = 0; record < index.RecordCount(); ++record) {
        if (index.IsDeleted(record))
            continue;
        // The values follow the field order of TRawPoolEntry.
        entries.push_back({index.Date(record, QStringLiteral("ED_VONDAT")),
                           index.Date(record, QStringLiteral("ED_BISDAT")),
                           index.Text(record, QStringLiteral("ED_MSNR")).toUpper(),
                           index.Text(record, QStringLiteral("ED_GBNR")).toUpper(),
                           index.Text(record, QStringLiteral("ED_UBRNM_J")).trimmed(),
                           index.Text(record, QStringLiteral("ED_FEHLER")).trimmed(),
                           index.Text(record, QStringLiteral("ED_DDATEI")).trimmed()});
    }
    return entries;
}

bool DeleteRawPoolEntry(const QString& poolFolder, const QString& file)
{
    const QString path = IndexPath(poolFolder);
    if (path.isEmpty())
        return false;
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    TDbfFile index(path);
    const std::optional<int> record = FindRawPoolRecord(index, file);
    if (!record)
        return false;
    // The row's own spelling names the file on disk.
    const QString filePath = EntryPath(poolFolder, index.Text(*record, QStringLiteral("ED_DDATEI")).trimmed());
    // The file goes before the row, so a file that cannot be deleted stays listed. A missing file,
    // or a name that gives no path, does not keep the row from being deleted.
    if (!filePath.isEmpty() && QFile::exists(filePath) && !QFile::remove(filePath)) {
        LogProgramLine(QStringLiteral("Raw data pool: %1 cannot be deleted; its row stays").arg(filePath));
        return false;
    }
    index.Delete(*record);
    return true;
}

bool PackRawPool(const QString& poolFolder)
{
    // Exceptions end here because packing is only tidying up: ConvertRows calls it after its rows
    // are done and must still return their counts. A folder without an index counts as packed.
    try {
        std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
        if (const QString path = IndexPath(poolFolder); !path.isEmpty())
            TDbfFile(path).Pack();
        return true;
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Raw data pool %1 cannot be packed: %2")
                           .arg(poolFolder, QString::fromUtf8(error.what())));
        return false;
    }
}

QString CopyRawPoolEntry(const QString& poolFolder, const TRawPoolEntry& entry, const QString& targetFolder)
{
    // Empty for a name with a path in it, which is then treated like a missing file.
    const QString source = EntryPath(poolFolder, entry.File);
    if (source.isEmpty() || !QFile::exists(source))
        return QString();
    TRawFileToStore file;
    file.Station = entry.Station;
    file.Sensor = entry.Sensor;
    file.From = entry.From;
    file.To = entry.To;
    file.CopyFrom = source;
    return StoreRawDataFile(targetFolder, file);
}

TExternalRawFile ReadExternalRawFile(const QString& path)
{
    TExternalRawFile found;
    TRohDatReader reader;
    reader.LoadFromFile(path);
    bool eventLog = false;
    while (reader.ReadNext(TRohDatReader::KItem)) {
        // Latin-1 gives one character per byte, so the fixed positions hold: the dotted date is in
        // characters 5 to 12, the number in 5 to 8.
        const QString item = QString::fromLatin1(reader.ItemText);
        if (reader.KCode == DateItem)
            WidenPeriod(found, reader.Date);
        else if (reader.KCode == DotDateItem)
            WidenPeriod(found, ParseDotDate(item.mid(4, 8)));
        else if (reader.KCode == NumberItem && item.mid(4, 4).trimmed().toInt() == EventLogNumber)
            eventLog = true;
    }
    // Taken after the loop, when the reader has gone through the items. The period stays 0 when no
    // date item was met.
    found.Station = reader.StationNumber.trimmed();
    found.Sensor = eventLog ? EventLogSensor : reader.SensorNumber.trimmed();
    // "12345678" becomes "0012345678". Other lengths are left alone, and CopyExternalRawFile turns
    // them down.
    if (found.Station.size() == StationNumberLength - 2)
        found.Station.prepend(QStringLiteral("00"));
    return found;
}

QString CopyExternalRawFile(const QString& poolFolder, const QString& path)
{
    const TExternalRawFile found = ReadExternalRawFile(path);
    // Checked before anything is written. An event log passes the sensor check because "INFO" has
    // four characters.
    if (found.From == 0 || found.Station.size() != StationNumberLength ||
        found.Sensor.size() != SensorNumberLength)
        return QString();
    TRawFileToStore file;
    file.Station = MakeIdentifierText(found.Station, StationNumberLength);
    file.Sensor = MakeIdentifierText(found.Sensor, SensorNumberLength);
    file.From = found.From;
    file.To = found.To;
    file.CopyFrom = path;
    return StoreRawDataFile(poolFolder, file);
}

QString RawPoolEntryNames(const TStationTree& tree, int workspace, const TRawPoolEntry& entry)
{
    const QString station = MakeIdentifierText(entry.Station, StationNumberLength);
    const TTreeNode* stationNode = FindStationNode(tree, workspace, station);
    const TTreeNode* sensorNode =
        FindSensorNode(tree, workspace, station, MakeIdentifierText(entry.Sensor, SensorNumberLength));
    // A node not found, one without data and one with an empty name all give "-", so the status
    // bar always gets both parts.
    const auto nameOf = [](const TTreeNode* node) {
        return node && node->Data() && !node->Data()->Name.isEmpty() ? node->Data()->Name : QStringLiteral("-");
    };
    return nameOf(stationNode) + QStringLiteral("  /  ") +
           (entry.Sensor == EventLogSensor ? EventLogSensor : nameOf(sensorNode));
}
