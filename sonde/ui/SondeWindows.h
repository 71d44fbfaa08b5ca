#pragma once

// Registers the sondes overview and the sonde terminal as windows the main menu opens.
void RegisterSondeWindows();
