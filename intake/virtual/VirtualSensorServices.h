#pragma once

// The services through which lower libraries reach the virtual sensors: readers bring a virtual
// sensor up to date before they read it (IVirtualSensorUpdateService), the new-value road asks
// for live values (ILiveVirtualSensorService), and SUM and INTEGRATE of the formula language read
// a formula sensor's inputs (IFormulaSeriesService). The program registers them at start-up.
void RegisterVirtualSensorServices();
