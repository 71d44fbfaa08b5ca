#pragma once

// The fixture workspace with one more sensor on station 0000000001: 0003, whose read-mode digit
// asks for mean values (the station's sensors 0001 and 0002 ask for single values).

#include "core/stations/StationParams.h"
#include "tests/core/WorkspaceFixture.h"

class TMeanValueWorkspace : public TWorkspaceFixture {
public:
    static constexpr char Station[] = "0000000001";
    static constexpr char MeanSensor[] = "0003";

    TMeanValueWorkspace()
    {
        TSsParameter means;
        InitSensorParams(MeanSensor, means);
        means.Name = "Abfluss Mittel";
        means.AuxInt3 = 1;  // the read-mode digit
        AddSensor(Station, means);
    }
};
