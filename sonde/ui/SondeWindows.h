#pragma once

// Registers the sondes overview, the sonde window and the sonde terminal as windows the main menu
// opens.
void RegisterSondeWindows();
