#pragma once

// Lets the shell's sensor dialog check formulas and conditions while they are typed
// (IFormulaCheckService, core/base/Services.h). The program registers it at start-up.
void RegisterFormulaCheckService();
