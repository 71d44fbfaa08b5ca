#pragma once

// The ETA virtual sensor: a level from source 1 and a factor from source 2, converted through
// dated tables of a minimum and a maximum per level (SETATV0 lists from which date table n
// applies; SETAT<n> holds WLEVEL, QMIN, QMAX). Factor 0 gives the maximum, 1 the minimum.

#include "intake/virtual/DatedTableSensor.h"

class TVirtualETASensor : public TDatedTableSensor {
public:
    TVirtualETASensor(const TSsParameter& params, int workspace, std::unique_ptr<TBinSensorData> ownSeries,
                      const QString& station, const QString& workspaceFolder);

    bool OpenSources(QString& error) override;
    void CalcAvailableRange() override;
    void CalcValue(float value) override;
    void Calculate(double start, double end) override;

    void LookupStep(double t);
};
