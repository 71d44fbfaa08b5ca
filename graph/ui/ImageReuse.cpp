#include "graph/ui/ImageReuse.h"

#include <cstring>

void CopyImageInto(QImage& target, const QImage& source)
{
    const bool reusable = !target.isNull() && target.isDetached() && target.size() == source.size() &&
                          target.format() == source.format() && target.bytesPerLine() == source.bytesPerLine();
    if (!reusable) {
        target = source; // painting on it detaches it from source
        return;
    }
    std::memcpy(target.bits(), source.constBits(), size_t(source.sizeInBytes()));
    target.setDevicePixelRatio(source.devicePixelRatio());
}
