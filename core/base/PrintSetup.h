#pragma once

// The program's one printer set-up: the orientation read at start (ProgramOptions.PrintOrientation)
// or chosen since in a print dialog, which every print of the program starts from and which the
// program keeps when it ends.

#include <QPageLayout>

// Landscape when the set-up says so, else portrait (the printer's own when nothing was stored).
QPageLayout::Orientation PrintSetupOrientation();
void SetPrintSetupOrientation(QPageLayout::Orientation orientation);
