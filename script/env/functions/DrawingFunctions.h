#pragma once

// Script functions that draw pictures: the target (image file or image bytes), the logical page
// and ranges, lines, shapes and texts, and the pen, brush and font.

void RegisterDrawingFunctions();
