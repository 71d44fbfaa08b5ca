#pragma once

// The window openers and services that the program's libraries fill at start-up, in one place
// for the program and for the tests that start the main window as the program does.

// Window openers and services that need nothing but the application object.
void RegisterProgramParts();

// The communication link and the automation services, once the program folder is set; stopped
// again after the main window is gone. The job scheduler and the message queue are the
// program's own objects (app/main.cpp).
void StartProgramServices();
void StopProgramServices();

// The shared windows that live for the whole run (date and time dialog, configuration picker),
// created after the program's main block and freed after the main window.
void CreateLastingWindows();
void FreeLastingWindows();
