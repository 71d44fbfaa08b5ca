#pragma once

// Registers the graph windows' access to information entries (shell_info's tables and editor).
void RegisterGraphInfoEntries(bool on);
