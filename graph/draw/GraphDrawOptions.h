#pragma once

// The program options the drawing layer reads, copied once per canvas so that a painting in a
// worker thread reads one consistent set and tests can set them without touching the program's.

struct TGraphDrawOptions {
    // Print
    float XScale = 1.0f;
    float YScale = 1.0f;
    bool FullSize = false;
    float PrintOffsetX = 0.0f; // fractions of the page, set for one print job
    float PrintOffsetY = 0.0f;
    // Graphics
    bool NoRotatedFont = false;
    int GraphTolerance = 0;
    bool ShowMsName = true;
    bool ShowMsNr = false;
    bool ShowSsName = true;
    bool ShowSsNr = false;
    bool MultiShowSymbols = true;
    int GraphicsFontHeight = 400;

    // The current program options.
    static TGraphDrawOptions FromProgramOptions();
};
