/*
 * Maps the stored print orientation to Qt's and back; reading turns -1 into Portrait, writing
 * stores 0 or 1.
 */
#include "core/base/PrintSetup.h"

#include "core/base/ProgramOptions.h"

QPageLayout::Orientation PrintSetupOrientation()
{
    return ProgramOptions.PrintOrientation == 0 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void SetPrintSetupOrientation(QPageLayout::Orientation orientation)
{
    ProgramOptions.PrintOrientation = orientation == QPageLayout::Landscape ? 0 : 1;
}
