#pragma once

// Pictures as GIF files: a picture of up to 256 colours keeps them exactly; one with more is cut
// into 256 colour boxes by giflib's median cut, each shown by its most frequent colour (no
// dithering), so every colour family of the picture keeps colours of its own.

#include <QString>
#include <stdexcept>
#include <vector>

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

// The frames as an animated GIF that loops endlessly, each shown delayHundredths of a second.
// Each frame after the first keeps only the part that changed, laid over the one before; every
// frame keeps its own colours (a palette of its own, cut as above beyond 256).
void SaveAnimatedGif(const std::vector<QImage>& frames, int delayHundredths, const QString& fileName);
