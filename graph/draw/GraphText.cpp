/*
 * Places text by measuring it first and then shifting its start point. The public functions settle
 * the height, the face and whether turned text is skipped, then meet in DrawFaceText, which
 * measures in logical units, applies the alignment and passes the text to the canvas.
 */
#include "graph/draw/GraphText.h"

#include "graph/draw/GraphCanvas.h"

#include <cmath>

namespace {

bool TurnedTextSuppressed(const TGraphCanvas& canvas, double angle)
{
    return canvas.Options().NoRotatedFont && angle != 0 && !canvas.IsPrinter();
}

int DrawFaceText(TGraphCanvas& canvas, int x, int y, double angle, int height, const QString& text,
                 int alignment, TFontFace face)
{
    const QSizeF extent = canvas.TextExtent(text, height, face);
    const int cx = int(std::lround(extent.width()));
    const int cy = int(std::lround(extent.height()));
    if (alignment == taCentre) {
        x -= cx / 2;
        // Y is the top of the cell and grows upward on the graph page, so moving up by half the
        // height centres the glyph on y.
        if (face == TFontFace::Symbols)
            y += cy / 2;
    } else if (alignment == taEnd) {
        x -= cx;
    }
    // Measuring still returns the width; only the output is skipped.
    if (alignment != taMeasure)
        canvas.TextOut(x, y, angle, height, face, text);
    return cx;
}

} // namespace

int DrawRotatedText(TGraphCanvas& canvas, int x, int y, double angle, int height, const QString& text,
                    int alignment)
{
    // Both cases return before measuring, so a suppressed text also measures as 0.
    if (text.isEmpty() || TurnedTextSuppressed(canvas, angle))
        return 0;
    return DrawFaceText(canvas, x, y, angle, height, text, alignment, TFontFace::Text);
}

int DrawUnclippedText(TGraphCanvas& canvas, int x, int y, double angle, int height, const QString& text,
                      int alignment)
{
    // An empty optional means no clip was set, and putting it back leaves the canvas unclipped.
    const std::optional<QRect> clip = canvas.Clip();
    canvas.ResetClip();
    const int width = DrawRotatedText(canvas, x, y, angle, height, text, alignment);
    canvas.SetClip(clip);
    return width;
}

int DrawTextForDevice(TGraphCanvas& canvas, int x, int y, double angle, int screenHeight, int printerHeight,
                      const QString& text, int alignment)
{
    return DrawRotatedText(canvas, x, y, angle, canvas.IsPrinter() ? printerHeight : screenHeight, text,
                           alignment);
}

int DrawSymbolText(TGraphCanvas& canvas, int x, int y, double angle, int screenHeight, int printerHeight,
                   const QString& text, int alignment)
{
    if (TurnedTextSuppressed(canvas, angle))
        return 0;
    return DrawFaceText(canvas, x, y, angle, canvas.IsPrinter() ? printerHeight : screenHeight, text,
                        alignment, TFontFace::Symbols);
}
