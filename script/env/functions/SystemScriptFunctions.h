#pragma once

// Adds every family of the system's script functions to the registration (once per process), so
// every script of the program can call them. Called at program start and by tests.
void AddSystemScriptFunctions();
