#pragma once

// The script functions that read sensors value by value: workspace and sensor selection, values,
// interpolated values and flags at times, the cursor's steps and state, transforms, sums, means
// and value ranges, and the number formatting of FormatFloat and ToStr.
void RegisterSensorFunctions();
