#pragma once

// The script functions of evaluations and export bookkeeping: graph windows of up to six
// sensors, the redundant-sensor check, regression of one sensor on another, the trend of a
// sensor, and the exported-until marks of export configurations.
void RegisterEvaluationFunctions();
