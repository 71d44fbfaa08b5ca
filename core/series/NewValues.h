#pragma once

// The new-value road: every newly read value of a sensor (logger readings, imports, values pushed
// over the command interface, the map's refresh from the summary table) passes through
// ProcessNewValue. It keeps the sensor's newest stored and instantaneous value in its tree
// object, evaluates the sensor's alarm levels for stored values, reports crossed levels to the
// alarm and message list, raises the scripts' OnNewValue event and recomputes the current value
// of the live formula and table virtual sensors that use the sensor.
//
// Alarm levels: up to six per sensor, upper levels (LevelType 0) first, lower levels after them.
// Level 1 is the outermost limit and the most severe; 0 means none is reached. An upper level is
// reached at or above its limit, a lower level at or below it.

#include <QString>
#include <vector>

class TSensor;
class TTreeNode;
struct TSsParameter;

// The one road of a new value. Station and sensor may come without leading zeros. quiet
// suppresses the alarm-list entries, the alarm-level browser refresh and the map refresh. Runs in
// the user-interface thread: called from another thread it hands the call over and waits until
// it has run (so values of one sensor are processed in the order read) or the hand-over closes
// (below, the value is then left for the closing thread); that thread must then be free to run
// its event loop, and the caller must not hold
// AlarmListLock. A value for a workspace whose content is not loaded yet loads it first; a value
// for an unknown workspace, station or sensor is dropped with a line in the program log. Never
// raises.
void ProcessNewValue(int workspace, const QString& station, const QString& sensor, float value, double time,
                     bool instantaneous, bool quiet);

// Whether the user-interface thread takes values handed over by other threads (from the start).
// The program closes the hand-over once the workers had their time to end: a worker's value then
// waits for ProcessLeftNewValues, and a worker waiting for one goes on, so that closing never
// waits on a worker that waits on the closing thread. Called in the user-interface thread.
void SetNewValueHandoverOpen(bool open);

// Takes the values that reached the closed hand-over through the road, in the order they came,
// so that a value stored on the way out gets its alarm levels like any other. Called in the
// user-interface thread while the station tree and the alarm list are still there.
void ProcessLeftNewValues();

// Evaluates the levels of the sensor node for a new stored value (also after the sensor's levels
// were changed in its dialog). The station's current-values window shows the value, whether the
// sensor has levels or not.
void EvaluateAlarmLevels(int workspace, TTreeNode* sensorNode, bool hadPrevious, double time, float newValue,
                         float oldValue, bool rising, bool quiet);

// The smallest non-zero AlarmLevel among the node's children; 0 when none has a level.
int GetMostSevereChildLevel(const TTreeNode* stationNode);

// The displayed value of a raw value: raw conversion, reference value, output conversion, each
// step in single precision.
float ApplySensorScaling(const TSensor& sensor, float raw);

// The text of one alarm-list entry for level position (1-based) of the sensor's parameters.
QString FormatAlarmMessage(const TSensor& sensor, const TSsParameter& p, double time, bool upward, bool upperLevel,
                           int position, float newValue, float limit);

// Runs OnNewValue in every registered script whose registration matches; kind 0 stored value,
// 1 instantaneous value.
void FireOnNewValueEvent(int workspace, const QString& station, const QString& sensor, float value, double time,
                         int kind);

// Whether a registration text (workspace in characters 1-2, station 3-12, sensor 13-16) matches.
// Numbers are compared in their full-length form.
bool NewValueHandlerMatches(const QString& registration, int workspace, const QString& station,
                            const QString& sensor);

// ---- The evaluation itself, without the tree and the notifications

struct TAlarmLevelResult {
    int Level = 0;       // 0 none, 1 most severe
    int Direction = 0;   // 0 upper, 1 lower
    bool HitUpper = false;
    float HitLimit = 0;  // the limit of the level in force
    int UpperCount = 0;  // U: the levels of type 0
    // Limits crossed between the old and the new value, in ascending position order.
    std::vector<float> Crossed;
};

// levels and types are the sensor's Level and LevelType positions 1..count (index 0 = position 1).
TAlarmLevelResult EvaluateLevels(const float* levels, const int* types, int count, bool hadPrevious,
                                 float newValue, float oldValue, bool rising);
