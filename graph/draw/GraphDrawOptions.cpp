/*
 * Copies the drawing-related program options field by field into a plain value, which later
 * changes of the program options no longer reach.
 */
#include "graph/draw/GraphDrawOptions.h"

#include "core/base/ProgramOptionsLock.h"

TGraphDrawOptions TGraphDrawOptions::FromProgramOptions()
{
    // One local copy, so the fields below come from the same state of the options.
    const TProgramOptions o = CurrentProgramOptions();
    TGraphDrawOptions d;
    d.XScale = o.XScale;
    d.YScale = o.YScale;
    d.FullSize = o.Full_Size;
    d.PrintOffsetX = o.PrintOffsetX;
    d.PrintOffsetY = o.PrintOffsetY;
    d.NoRotatedFont = o.No_Rotated_Font;
    d.GraphTolerance = o.Graph_Tolerance;
    d.ShowMsName = o.Show_MS_Name;
    d.ShowMsNr = o.Show_MS_Nr;
    d.ShowSsName = o.Show_SS_Name;
    d.ShowSsNr = o.Show_SS_Nr;
    d.MultiShowSymbols = o.Multi_Show_Symbols;
    d.GraphicsFontHeight = o.GraphicsFontHeight;
    return d;
}
