#pragma once

// The windows of virtual-sensor updates: each update that computes something gets a progress
// window, and the question before a full recomputation is asked in a box. Updates call from
// their worker threads; the windows are made and the box shown in the user-interface thread,
// which the calls wait for.

#include "intake/virtual/VSUpdate.h"

class TVSUpdateView : public IVSUpdateView {
public:
    IVSProgress* ShowProgress(const QString& station, const QString& sensor) override;
    void ReleaseProgress(IVSProgress* progress) override;
    bool ConfirmFullRecompute(const QString& sensorId) override;
};

// Registers the windows for the updates of the program.
void RegisterVirtualSensorViews();
