#pragma once

// The file and printer dialogs of the scripts' dialog functions (ShowSaveDialog, SelectFileToOpen,
// ShowPrinterSetupDialog, ...): owned by the window the user works in, never by a message that
// closes itself, and above a window of the program that stays on top.

// Puts the dialogs into the script functions' hooks (ScriptFileDialogs); off gives the hooks back
// their answer without windows (cancel).
void RegisterScriptFileDialogs(bool on);
