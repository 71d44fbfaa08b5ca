#pragma once

// What SUM and INTEGRATE read: the stored series of an input of the formula sensor that owns the
// parameter set. The virtual-sensor library registers the implementation; without it (a formula
// checked in a dialog) the two functions fail to evaluate.

#include "core/base/ServiceRegistry.h"

class TVirtualSensor;

class IFormulaSeriesService {
public:
    virtual ~IFormulaSeriesService() = default;
    // SUM(input; tenths) of the sensor's current step: the sum of input's values over the window
    // of tenths of a second that ends at the step's time.
    virtual double FormulaSum(TVirtualSensor& sensor, int input, int tenths) = 0;
    // INTEGRATE(input; tenths; unit): the time integral over the same window, in value times
    // seconds divided by unitSeconds.
    virtual double FormulaIntegrate(TVirtualSensor& sensor, int input, int tenths, int unitSeconds) = 0;
};
