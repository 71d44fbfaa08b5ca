#pragma once

// Pictures as GIF files: a picture of up to 256 colours keeps them exactly; one with more is
// reduced to a palette of 256 with dithering.

#include <QString>
#include <stdexcept>

class QImage;
class QIODevice;

// A picture that could not be encoded or written.
class EGifWriteError : public std::runtime_error {
public:
    explicit EGifWriteError(const QString& message);
};

// Raise EGifWriteError when the file cannot be written or the picture encoded.
void SaveGraphicAsGif(const QImage& image, const QString& fileName);
void SaveGraphicAsGifStream(const QImage& image, QIODevice& stream);
