#pragma once

// Stations and sensors created or updated from an XML station description: a STATION block with
// the station's tags and one SENSOR block per sensor (tags upper case; a tag's value is the text
// between its opening and closing tag). Used by the script function AddStation and by the import
// of .XML files (IStationXmlService).

#include <QString>

class TStationTree;

// The index 0..48 of a UTC offset text ("+01:00", "-12:00", "01:00" counts as "+01:00") in
// half-hour steps from minus twelve hours; -1 when it is none of them.
int UtcOffsetTextToIndex(const QString& text);

// Applies the description to the workspace whose content the tree holds. "+" when every step
// succeeded, else the text of the last failed step (beginning with "-"). A STATIONID of the
// description replaces number.
QString AddStationFromXml(TStationTree& tree, int workspace, const QString& number, const QString& xml);

// Registers the description import of .XML files (IStationXmlService) on the program's main
// station tree; false unregisters it.
void RegisterStationXmlService(bool on);
