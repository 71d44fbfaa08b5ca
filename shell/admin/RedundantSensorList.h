#pragma once

// The monitored sensors of all workspaces in the tree as the redundant-sensors window lists them,
// and the changes the window makes to a sensor's RED_SENS row: comparison on or off, the
// partner's data shown or not, unlocking. A RED_SENS that cannot be opened shows its message and
// leaves its workspace out, or the change undone (false).

#include <QString>
#include <functional>
#include <vector>

// Flags of a listed sensor.
enum TRedundantItemFlag { riLocked = 1, riPartnerShort = 2, riMonitoredShort = 4 };

struct TRedundantListItem {
    int Workspace = 0;
    QString Station;
    QString Sensor;
    QString PartnerStation;
    QString PartnerSensor;
    bool CheckOn = true;
    bool DataFromPartner = false;
    double LockTime = 0;
    double LastCheck = 0;
    int Flags = 0;

    // " 1 / 0000000001 / 0001": the workspace right-aligned in two characters.
    QString Caption() const;
    // "<-- " when the monitored sensor shows the partner's data, else six blanks, then the
    // partner as "station / sensor".
    QString PartnerText() const;
};

std::vector<TRedundantListItem> ReadRedundantSensorList();

bool SetRedundantCheckOff(int workspace, const QString& station, const QString& sensor, bool off);
// Toggles DATAFROM between 0 and 1; taking the partner's data also switches the comparison off.
bool ToggleRedundantDataSource(int workspace, const QString& station, const QString& sensor);
// Clears the lock and archives the unlock in the alarm archive naming user (an archive failure
// is ignored: the unlock stands).
bool UnlockRedundantSensor(int workspace, const QString& station, const QString& sensor, const QString& user);

// The text of a window's difference label: text 765 with the window length as hh:mm:ss, the
// last difference and the limit.
QString RedundantDifferenceText(int windowSeconds, float difference, float limit);

// Opens the monitored sensor's graph window with the partner as a second curve; a locked sensor
// shows the days from six days before its lock day to the day after. False when either cannot
// be opened (its message has been shown).
bool ShowRedundantSensorGraph(const TRedundantListItem& item);

// The redundant-sensors window registers how its open windows fill their lists again (empty:
// none); RefreshRedundantSensorWindows runs it. User-interface thread.
void SetRedundantSensorWindowRefresh(std::function<void()> refresh);
void RefreshRedundantSensorWindows();
