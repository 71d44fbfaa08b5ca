#pragma once

// The file functions of the language: whole text files, tests, copies, renames and deletions,
// folders and the run's current folder, searching along a folder list, and file-name parts.
// Names go through LocalFilePath (HostPaths.h); texts are written and read byte for byte in
// the system's 8-bit code page (Windows-1252).

// Registers the twenty functions in the unit "Internal".
void RegisterFileFunctions();
