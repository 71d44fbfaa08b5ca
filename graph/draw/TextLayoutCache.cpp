/*
 * Lays out single-line texts and keeps them by text and pixel size across paintings. Of stamps an
 * entry with the number of the current painting, and StartPainting uses the stamps to drop what
 * the last one left untouched. It must be called once per picture, before the first text.
 */
#include "graph/draw/TextLayoutCache.h"

#include <QFontMetricsF>
#include <QTextLayout>

QFont GraphTextFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

bool TTextLayoutCache::Takes(const QString& text)
{
    // Control characters and strong right-to-left characters would need more than the single
    // left-to-right line that Of lays out.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return false;
    return true;
}

const TTextLayout& TTextLayoutCache::Of(const QString& text, int pixelSize)
{
    TEntry& entry = entries[qMakePair(text, pixelSize)];
    // Stamp 0 marks an entry just created by the lookup, since painting numbers start at 1.
    if (entry.LastUse == 0) {
        const QFont font = GraphTextFont(pixelSize);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        line.setPosition(QPointF(0, 0));
        // The line's advance is the font metrics' one; its height holds more than theirs.
        entry.Layout.Width = line.horizontalAdvance();
        entry.Layout.Height = QFontMetricsF(font).height();
        entry.Layout.Glyphs = layout.glyphRuns();
    }
    entry.LastUse = painting;
    // The reference points into the hash, so use it before the next call of Of or StartPainting.
    return entry.Layout;
}

void TTextLayoutCache::StartPainting()
{
    // An entry used in painting 3 passes this test when 4 starts; unused in 4, it goes when 5
    // starts.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->LastUse < painting ? entries.erase(it) : std::next(it);
    ++painting;
}
