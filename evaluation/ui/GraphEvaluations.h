#pragma once

// The graph window's evaluation commands, served by the evaluation windows: registered at
// start-up in the graph's evaluation slot.

void RegisterGraphEvaluations(bool registering);
