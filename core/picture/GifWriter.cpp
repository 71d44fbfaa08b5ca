#include "core/picture/GifWriter.h"

#include <QIODevice>
#include <QImage>
#include <QSaveFile>
#include <gif_lib.h>
#include <vector>

EGifWriteError::EGifWriteError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

int WriteToDevice(GifFileType* gif, const GifByteType* data, int length)
{
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(data), length));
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

} // namespace

void SaveGraphicAsGifStream(const QImage& image, QIODevice& stream)
{
    if (image.isNull())
        throw EGifWriteError(QStringLiteral("GIF: the picture is empty"));
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    if (indexed.isNull() || indexed.colorCount() == 0)
        throw EGifWriteError(QStringLiteral("GIF: the picture cannot be reduced to a palette"));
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
    // Written beside the target and moved over it at the end, so a failure leaves no torn file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EGifWriteError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    SaveGraphicAsGifStream(image, file);
    if (!file.commit())
        throw EGifWriteError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
}
