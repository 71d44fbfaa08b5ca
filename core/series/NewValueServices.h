#pragma once

// What the new-value road (core/series/NewValues.h) needs of higher subsystems. Each interface is
// registered in its TService<> slot (core/base/ServiceRegistry.h) by the library that implements it;
// the road skips an empty slot. All are called in the user-interface thread. The alarm and
// message list itself is IAlarmListService (core/base/Services.h).

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>
#include <vector>

class QObject;
class TSensor;
struct TSsParameter;

// ---- Script environment: registrations of scripts for new values.
struct TNewValueRegistration {
    // Workspace number in characters 1 to 2, station number in 3 to 12, sensor number in 13 to 16,
    // blank-padded; a blank station or sensor matches any.
    QString Text;
    // Runs the script's OnNewValue(station, sensor, value, time, kind) when the script declares
    // it, then closes the script windows it marked. kind 0 stored value, 1 instantaneous value.
    std::function<void(const QString& station, const QString& sensor, double value, double time, int kind)> Call;
};

class INewValueScriptService {
public:
    virtual ~INewValueScriptService() = default;
    // The registrations in list order, as they stand now.
    virtual std::vector<TNewValueRegistration> NewValueHandlers() = 0;
};

// ---- Data intake: the live value of a formula (kind 1) or table (kind 3) virtual sensor for one
// new input value. p is the virtual sensor's record; errors are raised as exceptions.
class ILiveVirtualSensorService {
public:
    virtual ~ILiveVirtualSensorService() = default;
    virtual float CalcLiveValue(const TSsParameter& p, int workspace, const QString& station,
                                const QString& workspaceFolder, float input) = 0;
};

// ---- Alarms (jobs, alarms, messaging): the open alarm-level browser.
class IAlarmLevelBrowserService {
public:
    virtual ~IAlarmLevelBrowserService() = default;
    // Refills the open browser from the sensors' alarm levels in the station tree.
    virtual void RefreshList() = 0;
};

// ---- Shell: the main window's map and the stations' current-values windows.
class INewValueViewService {
public:
    virtual ~INewValueViewService() = default;
    // Redraws the map after a station's alarm level changed.
    virtual void RefreshMap() = 0;
    // Updates the sensor's row in a station's current-values window.
    virtual void RefreshSensorValue(QObject* window, const TSensor& sensor) = 0;
};
