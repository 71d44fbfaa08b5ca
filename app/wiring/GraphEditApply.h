#pragma once

// The graph editor's apply mirrors the edited values into the central database and refreshes the
// per-station value table through the export's routines.
void RegisterGraphEditApply();
