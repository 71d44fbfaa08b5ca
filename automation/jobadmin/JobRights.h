#pragma once

// Who may change jobs: polling, script and export jobs need the configuration right in their
// workspace; batch jobs, which run any program, the configuration right of the current
// workspace. Alarm, GPS and SYNOP jobs need none.

// Whether the current user holds the right for a job of that kind in that workspace.
bool JobConfigurationRight(int kind, int workspace);
// The same, showing text 629 when the right is missing.
bool CheckJobConfigurationRight(int kind, int workspace);
