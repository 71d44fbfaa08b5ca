#pragma once

// The program's symbol font "ZUV_SYMBOLS" as vector glyphs: the characters "0" to "9" are the
// curve and value symbols (filled and hollow squares, circles, triangles, diamonds, crosses);
// any other character has no symbol glyph and is written in the text face.

#include <QChar>
#include <QPainterPath>

bool HasSymbolGlyph(QChar c);
// Advance of a symbol glyph in a font whose cell is size high.
double SymbolGlyphAdvance(double size);
// The glyph's outline in its cell: x 0 .. advance, y 0 (top) .. size (bottom).
QPainterPath SymbolGlyphPath(QChar c, double size);
// Whether the glyph is drawn as an outline only (the hollow symbols); the others are filled.
bool SymbolGlyphHollow(QChar c);
