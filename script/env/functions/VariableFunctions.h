#pragma once

// The script functions of results, variables and messages: the run's result text, the context's
// variables with their special names, persistent variables, alarm-list messages, nested script
// files, the script's folder and linear interpolation.
void RegisterVariableFunctions();

// How deep ExecuteScript may nest runs in one context before it refuses.
constexpr int MaxNestedScripts = 16;
