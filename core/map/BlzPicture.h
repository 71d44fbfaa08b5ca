#pragma once

// Bitmap pictures in plain BMP form and in the program's compressed BLZ form, which holds the BMP
// file image in LZRW1/KH blocks. Two BLZ variants exist, told apart by content:
// A: "LZRW" (or the reversed "WRZL"), the 32-bit size of the BMP image, then the whole image in
//    compressed blocks;
// B: the BMP file and info headers with the image size in the file header's reserved words and
//    the magic in the compression field (the original compression moved behind the info header,
//    which makes it 44 bytes), then the image from byte 54 on in compressed blocks.
// A compressed block is a 16-bit length and that many bytes that expand to 32768 bytes, except
// the last one, which expands to fewer (0 when the data fill whole blocks).
//
// RegisterBlzPictureFormat() makes Qt's image I/O (QImage::load, QImageReader, QPixmap) read
// "blz" files of any variant and "bmp"/"dib" files that hold a compressed image, and write
// variant A for the format "blz".

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <optional>
#include <stdexcept>

// The picture errors, with the texts callers show: "Invalid Resource", "Invalid Picture",
// "Invalid Bitmap" (also for damaged compressed data), ...
class EUniBitmapError : public std::runtime_error {
public:
    explicit EUniBitmapError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

enum class TBlzVariant { Plain, Compressed, BitmapFramed };

// Variant of a picture file's content: A by its first four bytes; B by the magic at bytes 30-33
// of a file of at least the 58 header bytes; anything else is a plain bitmap.
TBlzVariant DetectBlzVariant(QByteArrayView data);

// Variant A of a BMP file image.
QByteArray PackBlz(QByteArrayView bmpImage);
// Variant B of a BMP file image with a 40-byte info header (EUniBitmapError otherwise).
QByteArray PackBlzBitmap(QByteArrayView bmpImage);
// The BMP image of variant-A data (the magic is not checked: the caller chose the variant).
// EUniBitmapError("Invalid Bitmap") when the blocks are damaged or cut off.
QByteArray UnpackBlz(QByteArrayView data);
// The BMP image of variant-B data; nullopt when the magic is missing or the stored size is not
// positive (nothing to load); EUniBitmapError as UnpackBlz.
std::optional<QByteArray> UnpackBlzBitmap(QByteArrayView data);

// Adds the "blz", "bmp" and "dib" handler to Qt's image I/O; called once at start-up (repeated
// calls do nothing).
void RegisterBlzPictureFormat();

// A bitmap that loads and saves plain and compressed pictures.
class TUniBitmap {
public:
    TUniBitmap() = default;
    static TUniBitmap CreateFromFile(const QString& fileName);
    static TUniBitmap CreateFromStream(QIODevice& stream);

    QImage Picture;
    QString FileName; // of the last LoadFromFile

    // Content detection; the stream is read from its start whatever its position.
    void LoadFromFile(const QString& fileName);
    void LoadFromStream(QIODevice& stream);
    void LoadFromBLZFile(const QString& fileName) { LoadFromFile(fileName); }
    void LoadFromBLZBitmapFile(const QString& fileName) { LoadFromFile(fileName); }
    void LoadFromBLZStream(QIODevice& stream);
    // Leaves the picture unchanged when the stream holds no variant-B header with a size.
    void LoadFromBLZBitmapStream(QIODevice& stream);

    void SaveToBLZStream(QIODevice& stream) const;
    void SaveToBLZFile(const QString& fileName) const;
    void SaveToBLZBitmapStream(QIODevice& stream) const;
    void SaveToBLZBitmapFile(const QString& fileName) const;

    // Pictures compiled into the program (Qt resources, e.g. ":/images/x.blz");
    // "Invalid Resource" when there is none of that name.
    void LoadBLZBitmapFromResourceName(const QString& name);
    void LoadBLZFromResourceName(const QString& name);
    void LoadAnyFromResourceName(const QString& name);

    // Takes over a picture drawn unscaled; "Invalid Picture" for an empty one.
    void AssignPicture(const QImage& picture);

private:
    void LoadBmpImage(const QByteArray& bmpImage);
    QByteArray BmpImage() const;
};
