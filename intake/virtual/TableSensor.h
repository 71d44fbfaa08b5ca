#pragma once

// The table virtual sensor: one source converted through dated conversion tables (for example a
// rating curve from water level to discharge). STAB<sensor> lists from which date table n
// applies; STABT<n> maps INVAL to OUTVAL.

#include "intake/virtual/DatedTableSensor.h"

class TVirtualTableSensor : public TDatedTableSensor {
public:
    TVirtualTableSensor(const TSsParameter& params, int workspace, std::unique_ptr<TBinSensorData> ownSeries,
                        const QString& station, const QString& workspaceFolder);

    bool OpenSources(QString& error) override;
    void CalcAvailableRange() override;
    void CalcValue(float value) override;
    void Calculate(double start, double end) override;

    // One step at t with the table in force; the result in ResultValue and ResultFlags.
    void LookupStep(double t);

private:
    double lastValidValue = 0;
};
