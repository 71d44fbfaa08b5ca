#pragma once

// Registers the sondes overview, the sonde window and the sonde terminal as windows the main menu
// opens, and depth diagrams as stored configurations and graph windows open them.
void RegisterSondeWindows();
