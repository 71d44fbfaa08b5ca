#pragma once

// The host library of the language: the file and the dialog functions.

// Registers them in the unit "Internal"; call once per process (the script environment's
// registration does).
void RegisterHostLibraryFunctions();
