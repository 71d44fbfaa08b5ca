#pragma once

// Joins the desktop command conversation (platform/ipc) to the main window: macros select
// stations in its tree and open sensors' graphs. Started once the main window exists.

// False when the session bus cannot be reached or another program holds the service name (the
// program log says why); the program runs on without the conversation.
bool StartDesktopCommands();
void StopDesktopCommands();
