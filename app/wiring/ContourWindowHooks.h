#pragma once

// Registers the contour map window with what it needs of the main window: the station tree's
// drag and the map's visible extent.
void RegisterContourWindowWithMainWindow();
