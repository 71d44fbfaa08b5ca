#pragma once

// The time-correction virtual sensor: every value of source 1 moves to a time corrected by the
// seconds that source 2 gives at that time (times a factor), either shifted by them or with the
// time of day set to them, optionally moved by the station's time-zone offset.

#include "intake/virtual/VirtualSensor.h"

class TVirtualTimeCorrectionSensor : public TVirtualSensor {
public:
    // Reads the station's time zone when the definition asks for its offset.
    TVirtualTimeCorrectionSensor(const TSsParameter& params, int workspace,
                                 std::unique_ptr<TBinSensorData> ownSeries, const QString& station,
                                 const QString& workspaceFolder);

    bool OpenSources(QString& error) override;
    void CalcAvailableRange() override;
    void CalcValue(float value) override;
    void Calculate(double start, double end) override;

    // The value of source 1 at t and its corrected time; ResultValue and ResultFlags are set.
    double CorrectStep(double t);

private:
    double stationOffset = 0; // days
};
