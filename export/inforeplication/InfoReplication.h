#pragma once

// Copies the information entries (notes, pictures, events) of a time range from the station and
// sensor information tables of one workspace into the same tables of another, mirrored one. An
// entry with the same time stamp in the destination is overwritten field by field; entries
// outside the range are left alone. The source is only ever read.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TInfoReplicationRequest {
    QString SourceFolder;
    int SourceWorkspace = 0;
    QString DestinationFolder;
    // Every sensor of the source's sensor summary, or the listed ids ("station/sensor").
    bool WholeWorkspace = false;
    QStringList SensorIds;
    double Start = 0;
    double End = 0;
};

// Which control a refused request points at.
enum class TReplicationField { None, End, Destination };

struct TReplicationCheck {
    TReplicationField Field = TReplicationField::None;
    QString Message;
};

// Refuses a range whose start is not before its end, a destination that is the source folder
// (compared as resolved folders, so two spellings of one folder are caught) and a destination
// without a workspace.
TReplicationCheck CheckInfoReplication(const TInfoReplicationRequest& request);

struct TInfoReplicationOutcome {
    // "station: table" of every table that could not be copied, and whatever stopped the run.
    QStringList Failed;
    bool Cancelled = false;
    bool Complete() const { return Failed.isEmpty() && !Cancelled; }
};

// The table being copied ("station: table"), and empty at the end.
using TReplicationStatus = std::function<void(const QString& text)>;
// Asked before each sensor; true stops the run there.
using TReplicationCancelled = std::function<bool()>;

// Copies the station table of each sensor's station (once per station) and the sensor's table
// where the destination has the sensor. A missing destination table is created.
TInfoReplicationOutcome ReplicateInfoEntries(const TInfoReplicationRequest& request,
                                             const TReplicationStatus& showStatus = {},
                                             const TReplicationCancelled& cancelled = {});

// The ids ("station/sensor") of the sensors in a workspace's sensor summary, of one station
// when station is given; none when the summary cannot be read.
QStringList WorkspaceSensorIds(const QString& workspaceFolder, int workspace, const QString& station = {});

// Appends the ids not yet in list, in their order.
void AddSensorIds(QStringList& list, const QStringList& ids);

// The last destination and the end of the last complete run, as stored for the user.
struct TInfoReplicationSettings {
    QString Destination;
    std::optional<double> LastEnd;
};
TInfoReplicationSettings LoadInfoReplicationSettings();
// Stores the destination, and the end only when given (a run that left tables out keeps the
// previous end, so the next run starts before the entries that were not copied).
void StoreInfoReplicationSettings(const QString& destination, std::optional<double> end);
