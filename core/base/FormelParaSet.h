#pragma once

// The parameter set through which a formula virtual sensor hands its inputs, its previous result
// and the time of the value being computed to the expression tree of its formula.

#include "core/base/DateHelpers.h"

#include <array>
#include <cstdint>

class TVirtualSensor;

class TFormelParaSet {
public:
    explicit TFormelParaSet(TVirtualSensor* sensor) : Sensor(sensor) {}

    // Sets YDATETIME and, from the time rounded to whole milliseconds, YDATE (day number) and
    // YTIME (tenth of a second within the day), so the three always name the same instant.
    void SetValueTime(TDateTime t) { SetValueTime(t, RoundToMilliseconds(t)); }
    // The same for a caller that has the time rounded already (rounded = RoundToMilliseconds(t)):
    // a recompute sets the time of every value it computes.
    void SetValueTime(TDateTime t, TDateTime rounded);
    // The same with the day number and tenth of the rounded time known already.
    void SetValueTime(TDateTime t, int32_t day, int32_t tenth)
    {
        YDATETIME = t;
        YDATE = day;
        YTIME = tenth;
    }

    std::array<double, 6> X{};  // "X1".."X6": the inputs for the value being computed
    double Y = 0;               // "Y": result of the main formula for the current value
    double Y0 = 0;              // "Y0": the sensor's previous result
    double X0 = 0;              // "X0": a further value set by the sensor (previous live result)
    std::array<double, 6> LastValid{};  // last valid value of each input
    int32_t YDATE = 0;          // "YDATE": day number of the value's time
    int32_t YTIME = 0;          // "YTIME": tenth of a second within that day, 0..864000
    double YDATETIME = 0;       // "YDATETIME"
    int32_t COUNTER = 0;        // "COUNTER"
    int32_t DELTATIME = 0;      // "DELTATIME": tenths since the previous value of the run
    int32_t VALPOS = 0;         // "VALPOS": position of the value in the run, from 1
    TVirtualSensor* Sensor;     // the owning sensor; "SUM" and "INTEGRATE" reach its inputs
};
