#pragma once

// Reads GIF data back with giflib, as other programs will.

#include <QBuffer>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <gif_lib.h>

// The screen size of the GIF in data and the colour of one pixel of its first image; an empty
// size when giflib cannot read it.
struct TDecodedGif {
    QSize Size;
    QRgb Pixel = 0;
};

inline TDecodedGif DecodeGif(const QByteArray& data, QPoint pixel = QPoint(0, 0))
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    auto read = [](GifFileType* gif, GifByteType* bytes, int length) {
        return int(static_cast<QBuffer*>(gif->UserData)->read(reinterpret_cast<char*>(bytes), length));
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&buffer, read, &error);
    TDecodedGif decoded;
    if (!gif)
        return decoded;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        decoded.Size = QSize(gif->SWidth, gif->SHeight);
        const GifColorType c =
            gif->SColorMap->Colors[gif->SavedImages[0].RasterBits[pixel.y() * gif->SWidth + pixel.x()]];
        decoded.Pixel = qRgb(c.Red, c.Green, c.Blue);
    }
    DGifCloseFile(gif, &error);
    return decoded;
}
