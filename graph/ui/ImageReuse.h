#pragma once

#include <QImage>

// Makes target a pixel copy of source. A target of the same size and format that no one else
// shares keeps its memory: views drawn on every new reading then copy their kept background
// without allocating a new image each time.
void CopyImageInto(QImage& target, const QImage& source);

// Copies the pixels of rect from source back into target, a copy of source that was painted on
// within rect only; a target that is no such copy (another size or format) becomes a whole copy.
void CopyImageRect(QImage& target, const QImage& source, const QRect& rect);
