#pragma once

// Registers the main menu's two XML imports: a station description block (the menu hands the
// file's STATION blocks over one by one) and a Telmara value file.
void RegisterXmlImportWindows();
