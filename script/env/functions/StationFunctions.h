#pragma once

// The script functions that read station and sensor settings: whether a sensor exists, how many
// sensors a station shows, station and sensor settings by key (with the alarm levels), a
// station's free name=value entries and the live state of a sensor in the station tree.
void RegisterStationFunctions();
