#include "core/picture/GifWriter.h"

#include "core/base/FileWrites.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <gif_lib.h>
#include <vector>

EGifWriteError::EGifWriteError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

int WriteToDevice(GifFileType* gif, const GifByteType* data, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(data), length));
}

// A GIF holds each side in 16 bits: giflib would cut a larger side and write a wrong picture.
constexpr int GifMaxSide = 65535;

void CheckGifSize(int width, int height)
{
    if (width > GifMaxSide || height > GifMaxSide)
        throw EGifWriteError(QStringLiteral("GIF: the picture is larger than %1 pixels a side").arg(GifMaxSide));
}

[[noreturn]] void RaiseGifError(int code)
{
    throw EGifWriteError(QStringLiteral("GIF: %1").arg(QString::fromLatin1(GifErrorString(code))));
}

// Closes the encoder on every way out; a failure while closing (the last bytes not written) is
// an error when nothing else went wrong before.
class TGifEncoder {
public:
    explicit TGifEncoder(QIODevice& device)
    {
        int error = 0;
        gif = EGifOpen(&device, WriteToDevice, &error);
        if (!gif)
            RaiseGifError(error);
    }
    ~TGifEncoder()
    {
        if (gif) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }
    TGifEncoder(const TGifEncoder&) = delete;
    TGifEncoder& operator=(const TGifEncoder&) = delete;

    void Check(int result)
    {
        if (result == GIF_ERROR)
            RaiseGifError(gif->Error);
    }
    void Close()
    {
        int error = 0;
        const int result = EGifCloseFile(gif, &error);
        gif = nullptr;
        if (result == GIF_ERROR)
            RaiseGifError(error);
    }
    GifFileType* gif = nullptr;
};

class TColorMap {
public:
    explicit TColorMap(const QList<QRgb>& table)
    {
        const int count = 1 << GifBitSize(std::max(2, int(table.size())));
        std::vector<GifColorType> colors(size_t(count), GifColorType{0, 0, 0});
        for (qsizetype i = 0; i < table.size(); ++i)
            colors[size_t(i)] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                 GifByteType(qBlue(table[i]))};
        map = GifMakeMapObject(count, colors.data());
        if (!map)
            throw EGifWriteError(QStringLiteral("GIF: no memory for the colour map"));
    }
    ~TColorMap() { GifFreeMapObject(map); }
    TColorMap(const TColorMap&) = delete;
    TColorMap& operator=(const TColorMap&) = delete;
    ColorMapObject* map;
};

// The rectangle of the pixels that differ between two frames of the same size; the whole frame
// when the sizes differ; a single pixel when nothing changed (the frame still takes its time).
QRect ChangedRect(const QImage& before, const QImage& after)
{
    if (before.size() != after.size()) {
        return after.rect();
    }
    int left = after.width(), right = -1, top = after.height(), bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x) {
            if (a[x] != b[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
}

void PutExtension(TGifEncoder& encoder, int code, const std::vector<GifByteType>& bytes)
{
    encoder.Check(EGifPutExtension(encoder.gif, code, int(bytes.size()), bytes.data()));
}

void PutLoopForever(TGifEncoder& encoder)
{
    static const char application[] = "NETSCAPE2.0";
    encoder.Check(EGifPutExtensionLeader(encoder.gif, APPLICATION_EXT_FUNC_CODE));
    encoder.Check(EGifPutExtensionBlock(encoder.gif, 11, application));
    const GifByteType loop[] = {1, 0, 0}; // sub-block 1, loop count 0: endless
    encoder.Check(EGifPutExtensionBlock(encoder.gif, 3, loop));
    encoder.Check(EGifPutExtensionTrailer(encoder.gif));
}

QHash<QRgb, qsizetype> ColourCounts(const QImage& rgb)
{
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[row[x]];
    }
    return counts;
}

// A picture of at most 256 colours on a palette of exactly its colours, the most frequent first
// (equal counts in colour order, so the same picture gives the same file).
QImage ExactPalettePicture(const QImage& rgb, const QHash<QRgb, qsizetype>& counts)
{
    std::vector<std::pair<QRgb, qsizetype>> byCount;
    byCount.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(it.key(), it.value());
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QList<QRgb> palette;
    QHash<QRgb, uchar> index;
    for (const auto& entry : byCount) {
        index.insert(entry.first, uchar(palette.size()));
        palette.append(entry.first);
    }
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    if (indexed.isNull() || palette.isEmpty())
        throw EGifWriteError(QStringLiteral("GIF: the picture cannot be reduced to a palette"));
    indexed.setColorTable(palette);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = index.value(row[x]);
    }
    return indexed;
}

// A picture of more than 256 colours through giflib's median cut, which splits the colours into
// 256 boxes by their spread, so a colour family keeps entries of its own however rare each of its
// shades is. Each entry then takes the most frequent colour of its box instead of the box's
// average, so plain areas and line colours come out exact; nothing is dithered.
QImage QuantizedPicture(const QImage& rgb, const QHash<QRgb, qsizetype>& counts)
{
    const size_t pixels = size_t(rgb.width()) * size_t(rgb.height());
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    size_t i = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x, ++i) {
            red[i] = GifByteType(qRed(row[x]));
            green[i] = GifByteType(qGreen(row[x]));
            blue[i] = GifByteType(qBlue(row[x]));
        }
    }
    int size = 256;
    std::vector<GifColorType> boxes(256);
    if (GifQuantizeBuffer(unsigned(rgb.width()), unsigned(rgb.height()), &size, red.data(), green.data(),
                          blue.data(), indices.data(), boxes.data()) == GIF_ERROR)
        throw EGifWriteError(QStringLiteral("GIF: the picture cannot be reduced to a palette"));
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        throw EGifWriteError(QStringLiteral("GIF: the picture cannot be reduced to a palette"));
    // Every pixel of one colour falls into the same box.
    QHash<QRgb, uchar> boxOf;
    i = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, ++i) {
            out[x] = indices[i];
            boxOf.insert(row[x], indices[i]);
        }
    }
    QList<QRgb> palette(size);
    for (int i = 0; i < size; ++i)
        palette[i] = qRgb(boxes[size_t(i)].Red, boxes[size_t(i)].Green, boxes[size_t(i)].Blue);
    std::vector<qsizetype> best(size_t(size), 0);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const uchar box = boxOf.value(it.key());
        if (box >= size)
            continue;
        qsizetype& bestCount = best[box];
        if (it.value() > bestCount || (it.value() == bestCount && it.key() < palette[box])) {
            bestCount = it.value();
            palette[box] = it.key();
        }
    }
    indexed.setColorTable(palette);
    return indexed;
}

// The picture on a palette of its own colours: exactly its colours when there are at most 256.
QImage IndexedPicture(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QHash<QRgb, qsizetype> counts = ColourCounts(rgb);
    return counts.size() <= 256 ? ExactPalettePicture(rgb, counts) : QuantizedPicture(rgb, counts);
}

// One frame part at its place, with its delay; it stays when the next frame is laid over it.
void PutFramePart(TGifEncoder& encoder, const QImage& part, const QPoint& at, int delay)
{
    const QImage indexed = IndexedPicture(part);
    const GifByteType doNotDispose = 1 << 2;
    PutExtension(encoder, GRAPHICS_EXT_FUNC_CODE,
                 {doNotDispose, GifByteType(delay & 0xFF), GifByteType((delay >> 8) & 0xFF), 0});
    TColorMap colors(indexed.colorTable());
    encoder.Check(EGifPutImageDesc(encoder.gif, at.x(), at.y(), indexed.width(), indexed.height(), false, colors.map));
    std::vector<GifPixelType> line(size_t(indexed.width()));
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        std::copy(row, row + indexed.width(), line.begin());
        encoder.Check(EGifPutLine(encoder.gif, line.data(), indexed.width()));
    }
}

} // namespace

// Written beside the target and moved over it at the end, so a failure leaves the old file whole.
void ReplaceGifFile(const QString& fileName, const QByteArray& bytes)
{
    if (const QString error = ReplaceFileSaying(fileName, bytes); !error.isEmpty())
        throw EGifWriteError(error);
}

void SaveAnimatedGif(const std::vector<QImage>& frames, int delayHundredths, const QString& fileName)
{
    if (frames.empty())
        throw EGifWriteError(QStringLiteral("GIF: the animation has no frames"));
    int width = 1, height = 1;
    std::vector<QImage> rgb;
    for (const QImage& frame : frames) {
        rgb.push_back(frame.convertToFormat(QImage::Format_RGB32));
        width = std::max(width, frame.width());
        height = std::max(height, frame.height());
    }
    CheckGifSize(width, height);
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    {
        TGifEncoder encoder(file);
        EGifSetGifVersion(encoder.gif, true);
        encoder.Check(EGifPutScreenDesc(encoder.gif, width, height, 8, 0, nullptr));
        PutLoopForever(encoder);
        for (size_t i = 0; i < rgb.size(); ++i) {
            const QRect part = i == 0 ? rgb[i].rect() : ChangedRect(rgb[i - 1], rgb[i]);
            PutFramePart(encoder, rgb[i].copy(part), part.topLeft(), delayHundredths);
        }
        encoder.Close();
    }
    ReplaceGifFile(fileName, bytes);
}

void SaveGraphicAsGifStream(const QImage& image, QIODevice& stream)
{
    if (image.isNull())
        throw EGifWriteError(QStringLiteral("GIF: the picture is empty"));
    CheckGifSize(image.width(), image.height());
    const QImage indexed = IndexedPicture(image);
    TColorMap colors(indexed.colorTable());
    TGifEncoder encoder(stream);
    encoder.Check(EGifPutScreenDesc(encoder.gif, indexed.width(), indexed.height(), 8, 0, colors.map));
    encoder.Check(EGifPutImageDesc(encoder.gif, 0, 0, indexed.width(), indexed.height(), false, nullptr));
    std::vector<GifPixelType> line(size_t(indexed.width()));
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        std::copy(row, row + indexed.width(), line.begin());
        encoder.Check(EGifPutLine(encoder.gif, line.data(), indexed.width()));
    }
    encoder.Close();
}

void SaveGraphicAsGif(const QImage& image, const QString& fileName)
{
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    SaveGraphicAsGifStream(image, file);
    ReplaceGifFile(fileName, bytes);
}
