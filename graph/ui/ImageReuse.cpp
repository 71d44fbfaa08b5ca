/*
 * Copies a whole image or one rectangle of it into the target's existing memory when the layouts
 * match, and otherwise falls back to sharing the source's data.
 */
#include "graph/ui/ImageReuse.h"

#include <cstring>

void CopyImageInto(QImage& target, const QImage& source)
{
    // A shared target is excluded because bits() would first give it new memory. Equal line
    // lengths allow one memcpy, padding included.
    const bool reusable = !target.isNull() && target.isDetached() && target.size() == source.size() &&
                          target.format() == source.format() && target.bytesPerLine() == source.bytesPerLine();
    if (!reusable) {
        target = source; // painting on it detaches it from source
        return;
    }
    std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
    target.setDevicePixelRatio(source.devicePixelRatio());
}

void CopyImageRect(QImage& target, const QImage& source, const QRect& rect)
{
    const bool sameLayout = !target.isNull() && target.size() == source.size() &&
                            target.format() == source.format() &&
                            target.bytesPerLine() == source.bytesPerLine() && source.depth() % 8 == 0;
    if (!sameLayout) {
        CopyImageInto(target, source);
        return;
    }
    const QRect area = rect & source.rect();
    if (area.isEmpty())
        return;
    const qsizetype pixel = source.depth() / 8;
    const qsizetype line = source.bytesPerLine();
    // With 32-bit pixels and 400-byte lines, a rectangle at left 10, top 2 starts at 2 * 400 + 10
    // * 4 = 840.
    const qsizetype offset = area.top() * line + area.left() * pixel;
    uchar* to = target.bits() + offset;
    const uchar* from = source.constBits() + offset;
    for (int y = 0; y < area.height(); ++y, to += line, from += line)
        std::memcpy(to, from, size_t(area.width() * pixel));
}
