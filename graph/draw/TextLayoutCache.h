#pragma once

// Texts laid out for a painter canvas, kept from one painting to the next. A picture drawn again
// on every new reading (a sliding time axis) writes mostly the same labels, and laying a text
// out costs more than drawing its glyphs. A text that the last painting did not use is dropped
// when the next one starts, so the cache holds little more than one picture's texts.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

// The font graph texts are written in: Liberation Sans (Arial's metrics) of a pixel size.
QFont GraphTextFont(int pixelSize);

struct TTextLayout {
    double Width = 0; // advance of the whole text
    double Height = 0;
    QList<QGlyphRun> Glyphs; // the text's cell top left at (0, 0)
};

class TTextLayoutCache {
public:
    // Whether Of lays the text out as a painter's drawText would: one left-to-right line without
    // control characters.
    static bool Takes(const QString& text);
    // The text laid out in GraphTextFont(pixelSize).
    const TTextLayout& Of(const QString& text, int pixelSize);
    // A new painting starts: texts the one before it did not use are dropped.
    void StartPainting();
    int Size() const { return int(entries.size()); }

private:
    struct TEntry {
        TTextLayout Layout;
        quint64 LastUse = 0;
    };
    QHash<QPair<QString, int>, TEntry> entries;
    quint64 painting = 1;
};
