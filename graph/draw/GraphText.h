#pragma once

// Texts on a graph canvas, at any angle, in the text face (Arial's metrics) or the symbol
// glyphs. Alignment: 0 the text starts at x, 1 it is centred on x, 2 it ends at x, 3 it is only
// measured. The shift is always along the logical x axis. (x, y) is the top left of the text
// cell. Each returns the text's width in logical units, 0 when nothing was drawn.

#include <QString>

class TGraphCanvas;

enum TTextAlign : int { taStart = 0, taCentre = 1, taEnd = 2, taMeasure = 3 };

// Nothing is drawn (result 0) for an empty text, and on the screen for a turned text when the
// option No_Rotated_Font is set.
int DrawRotatedText(TGraphCanvas& canvas, int x, int y, double angle, int height, const QString& text,
                    int alignment);
// DrawRotatedText over the whole page even while the canvas is clipped (a note across the plot
// may be wider than the plot); the clip applies again afterwards.
int DrawUnclippedText(TGraphCanvas& canvas, int x, int y, double angle, int height, const QString& text,
                      int alignment);
// DrawRotatedText with the printer's font height on a printer canvas, else with the screen's.
int DrawTextForDevice(TGraphCanvas& canvas, int x, int y, double angle, int screenHeight, int printerHeight,
                      const QString& text, int alignment);
// The same in the symbol face; centring also centres the text vertically on y.
int DrawSymbolText(TGraphCanvas& canvas, int x, int y, double angle, int screenHeight, int printerHeight,
                   const QString& text, int alignment);
