#pragma once

// The sensor's entry in the workspace's live_map.txt: "<station>/<sensor>=<TEXT>template</TEXT>".
// The template is escaped inside its tags, so "</TEXT>" or a line break in it cannot break the
// file; other lines stay as they are.

#include <QString>

// Sets (non-empty template) or removes the entry; the file is deleted when no line is left.
// Returns whether the file still has entries (live values are then drawn in the map). error is
// empty on success, else why the file was left as it was (it cannot be read, written or deleted);
// the result then means nothing.
bool WriteLiveMapTemplate(const QString& workspaceFolder, const QString& station, const QString& sensor,
                          const QString& templateText, QString& error);

// A renumbered station's entries name its new number. False with error when the file cannot be
// read or written; it is then left as it was.
bool RenameStationInLiveMap(const QString& workspaceFolder, const QString& oldNumber, const QString& newNumber,
                            QString& error);
