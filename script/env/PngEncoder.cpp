/*
 * Writes a picture to a device in one forward pass: signature, IHDR, the compressed rows as IDAT
 * chunks, then IEND. WriteFastPng filters one row at a time and hands it to TImageData, which
 * deflates it and passes full or final output to WriteChunk. Memory use beyond the RGB32 picture
 * therefore stays at about two rows and one buffer. A short write at any stage ends the work with
 * false, leaving what was already written on the device.
 */
#include "script/env/PngEncoder.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <vector>
#include <zlib.h>

namespace {

constexpr int DeflateLevel = 3;
constexpr int UpFilter = 2;
constexpr size_t ChunkCapacity = 1 << 16;

void AppendBigEndian(QByteArray& bytes, quint32 value)
{
    const char raw[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    bytes.append(raw, 4);
}

bool WriteChunk(QIODevice& device, const char* type, const unsigned char* data, size_t size)
{
    QByteArray chunk;
    // The 12 extra bytes are length, type and checksum, four each.
    chunk.reserve(qsizetype(size) + 12);
    AppendBigEndian(chunk, quint32(size));
    chunk.append(type, 4);
    chunk.append(reinterpret_cast<const char*>(data), qsizetype(size));
    // The checksum covers type and data but not the length, hence the start at byte 4 and the size
    // plus 4.
    AppendBigEndian(chunk, quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()) + 4, uInt(size + 4))));
    return device.write(chunk) == chunk.size();
}

// The deflated rows, written as IDAT chunks as they come.
class TImageData {
public:
    explicit TImageData(QIODevice& device) : device(device), buffer(ChunkCapacity)
    {
        deflateInit(&stream, DeflateLevel);
    }
    ~TImageData() { deflateEnd(&stream); }
    // A copy would share zlib's internal state, and both destructors would then end the same
    // stream.
    TImageData(const TImageData&) = delete;
    TImageData& operator=(const TImageData&) = delete;

    bool Add(const std::vector<unsigned char>& row, bool last)
    {
        // zlib declares the input pointer without const, but deflate just reads from it.
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = uInt(row.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        int state = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            state = deflate(&stream, flush);
            const size_t produced = buffer.size() - stream.avail_out;
            // Z_BUF_ERROR is let through on purpose: it merely says that a further round had
            // nothing to do, which happens when the previous one filled the buffer exactly.
            if (state == Z_STREAM_ERROR || (produced > 0 && !WriteChunk(device, "IDAT", buffer.data(), produced))) {
                return false;
            }
        } while (stream.avail_out == 0 || (last && state != Z_STREAM_END));
        return true;
    }

private:
    QIODevice& device;
    // Zeroed, because deflateInit reads the allocator fields and takes null as its default
    // allocator.
    z_stream stream{};
    std::vector<unsigned char> buffer;
};

} // namespace

bool WriteFastPng(const QImage& image, QIODevice& device)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (device.write(signature, 8) != 8) {
        return false;
    }
    QByteArray header;
    AppendBigEndian(header, quint32(width));
    AppendBigEndian(header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter set, no interlace
    if (!WriteChunk(device, "IHDR", reinterpret_cast<const unsigned char*>(header.constData()), size_t(header.size()))) {
        return false;
    }
    TImageData data(device);
    // Starts as zeros, since the row above the first one counts as zero in PNG.
    std::vector<unsigned char> above(size_t(width) * 3, 0);
    // One byte more than the pixels, for the filter type that leads each row.
    std::vector<unsigned char> row(size_t(width) * 3 + 1);
    row[0] = UpFilter;
    for (int y = 0; y < height; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned char rgbBytes[3] = {uchar(qRed(pixels[x])), uchar(qGreen(pixels[x])), uchar(qBlue(pixels[x]))};
            for (int c = 0; c < 3; ++c) {
                unsigned char& previous = above[size_t(x) * 3 + size_t(c)];
                // The difference wraps modulo 256: 4 below 250 is stored as 10, and a reader gets
                // 250 + 10 = 260, which is 4 again.
                row[1 + size_t(x) * 3 + size_t(c)] = uchar(rgbBytes[c] - previous);
                previous = rgbBytes[c];
            }
        }
        if (!data.Add(row, y == height - 1)) {
            return false;
        }
    }
    return WriteChunk(device, "IEND", nullptr, 0);
}
