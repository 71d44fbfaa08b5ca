/*
 * Writes result keys to a text file and turns them back into tree nodes in two steps.
 * ReadSearchList parses the text without needing the tree: the first line sets the mode, and
 * ParseKey cuts the later lines at fixed positions. FindSearchListNodes then looks the entries up,
 * relying on the workspace check that ParseKey has made. Lines and entries that fail drop out
 * without a report.
 */
#include "shell/search/SearchList.h"

#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "platform/files/FileReplace.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString ListTypeTag = QStringLiteral("LISTTYPE");
const QString SensorType = QStringLiteral("SENSOR");
const QString StationType = QStringLiteral("STATION");

// A key line as an entry; false for a line that names no usable workspace, station or sensor.
bool ParseKey(const QString& line, TResultMode mode, TSearchListEntry& entry)
{
    // The cuts mirror ResultKey: with 10 and 4 characters for the numbers, "0700000001230005"
    // splits into "07", "0000000123" and "0005". In station mode whatever follows the station
    // number is ignored.
    bool ok = false;
    entry.Workspace = line.left(2).toInt(&ok);
    if (!ok || !ValidWorkspace(entry.Workspace))
        return false;
    if (!TryStationNumber(line.mid(2, StationNumberLength), entry.Station))
        return false;
    return mode == TResultMode::Station ||
           TrySensorNumber(line.mid(2 + StationNumberLength, SensorNumberLength), entry.Sensor);
}

} // namespace

QString SearchListPath()
{
    return ProgramDir() + QStringLiteral("/SearchList.txt");
}

bool SaveSearchList(const QString& path, TResultMode mode, const QStringList& keys)
{
    // The mode must fit the keys, because sensor keys stored under the station type are read back
    // as stations.
    const QString type = mode == TResultMode::Sensor ? SensorType : StationType;
    QString text = '<' + ListTypeTag + '>' + type + "</" + ListTypeTag + ">\n";
    for (const QString& key : keys)
        text += key + '\n';
    return ReplaceFileContents(path, text.toUtf8()).isEmpty();
}

TSearchList ReadSearchList(const QString& path)
{
    TSearchList list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    QTextStream in(&file);
    // The first line is consumed as the type line whatever it holds; anything but SENSOR leaves
    // station mode.
    if (GetTagValue(ListTypeTag, in.readLine(), true) == SensorType)
        list.Mode = TResultMode::Sensor;
    while (!in.atEnd()) {
        TSearchListEntry entry;
        if (ParseKey(in.readLine(), list.Mode, entry))
            list.Entries.append(entry);
    }
    return list;
}

QList<TTreeNode*> FindSearchListNodes(const TStationTree& tree, const TSearchList& list)
{
    QList<TTreeNode*> nodes;
    for (const TSearchListEntry& entry : list.Entries) {
        if (!WorkspaceLoaded[static_cast<size_t>(entry.Workspace)])
            continue;
        TTreeNode* node = list.Mode == TResultMode::Sensor
                              ? FindSensorNode(tree, entry.Workspace, entry.Station, entry.Sensor)
                              : FindStationNode(tree, entry.Workspace, entry.Station);
        if (node)
            nodes.append(node);
    }
    return nodes;
}
