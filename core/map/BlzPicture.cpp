// The image I/O plugin below is compiled into core as a static plugin.
#define QT_STATICPLUGIN

#include "core/map/BlzPicture.h"

#include "platform/files/FileReplace.h"
#include "platform/lzrw1kh/Lzrw1kh.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QVariant>
#include <QtEndian>
#include <QtPlugin>
#include <limits>
#include <mutex>

// Reads and writes BMP images packed with LZRW1/KH in two layouts, and offers them to Qt as an
// image format. In the Compressed layout a magic word and a size precede the packed BMP file; in
// the BitmapFramed layout the BMP headers stay readable and only what follows them is packed.
// Loading reads the whole input, picks the layout from the magic word, rebuilds a plain BMP file
// in memory and lets Qt decode it; saving runs the same path backwards. TUniBitmap and the image
// handler share these helpers, which report bad data as EUniBitmapError. The plugin takes effect
// once RegisterBlzPictureFormat has run.
EUniBitmapError::EUniBitmapError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

constexpr char MagicBytes[] = "LZRW";
constexpr char ReversedMagicBytes[] = "WRZL";
constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int PlainHeaderSize = FileHeaderSize + InfoHeaderSize; // 54
// The 44 bytes are the 40-byte info header plus the 4-byte compression value, which moves behind
// it to make room for the magic word.
constexpr int FramedHeaderSize = FileHeaderSize + 44;            // 58
constexpr int CompressionFieldOffset = 30;
constexpr int ReservedWordsOffset = 6;

// Accepts the magic word in either byte order. The length test comes first because slicing past
// the end of the view is not allowed, so short or empty data simply counts as no match.
bool IsMagic(QByteArrayView data, qsizetype offset)
{
    if (data.size() < offset + 4) {
        return false;
    }
    const QByteArrayView field = data.sliced(offset, 4);
    return field == QByteArrayView(MagicBytes, 4) || field == QByteArrayView(ReversedMagicBytes, 4);
}

// Does no range check: the caller must have made sure that offset + 4 bytes exist. The offset need
// not be aligned.
quint32 ReadLE32(QByteArrayView data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.data() + offset);
}

void AppendLE32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Expanded data beyond Qt's image allocation limit is refused: a few hostile bytes of runs
// would otherwise grow without bound.
qint64 ExpansionLimit()
{
    // A limit of 0 means that Qt's check is switched off, so expansion is then unlimited here too.
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? qint64(megabytes) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

// Writes each block as a 16-bit little-endian length followed by the packed bytes; a packed size
// of 300 is stored as 2C 01. There is no block count, so the end is marked by a block that holds
// less than Lzrw1khBlockSize of input.
void AppendBlocks(QByteArray& out, QByteArrayView data)
{
    qsizetype position = 0;
    while (true) {
        const qsizetype n = qMin<qsizetype>(Lzrw1khBlockSize, data.size() - position);
        const QByteArray block = Lzrw1khCompress(data.sliced(position, n));
        char length[2];
        qToLittleEndian(static_cast<quint16>(block.size()), length);
        out.append(length, 2);
        out.append(block);
        position += n;
        // The test comes after the block is written, so input of exactly two full blocks gives
        // three: two full ones and an empty one. Without that last block ExpandBlocks would look
        // for another length and raise an error.
        if (n < Lzrw1khBlockSize) {
            break;
        }
    }
}

// Appends the expansion of the blocks that begin at offset, up to the first short block.
void ExpandBlocks(QByteArrayView data, qsizetype offset, QByteArray& out)
{
    const qint64 limit = ExpansionLimit();
    QByteArray expanded(Lzrw1khBlockSize, Qt::Uninitialized);
    while (true) {
        // Also reached after a full block with nothing behind it, so a file cut off between two
        // blocks is refused rather than taken as complete.
        if (data.size() - offset < 2) {
            throw EUniBitmapError("Invalid Bitmap");
        }
        const int length = qFromLittleEndian<quint16>(data.data() + offset);
        offset += 2;
        if (data.size() - offset < length) {
            throw EUniBitmapError("Invalid Bitmap");
        }
        const int n = Lzrw1khExpand(reinterpret_cast<const std::uint8_t*>(data.data() + offset), length,
                                    reinterpret_cast<std::uint8_t*>(expanded.data()), Lzrw1khBlockSize);
        offset += length;
        // A negative n is the expander's failure result. The limit is tested before appending, and
        // it counts the headers the caller has already put into out.
        if (n < 0 || out.size() + n > limit) {
            throw EUniBitmapError("Invalid Bitmap");
        }
        out.append(expanded.constData(), n);
        // A short block, including an empty one, ends the picture; bytes behind it are ignored.
        if (n < Lzrw1khBlockSize) {
            return;
        }
    }
}

// A seekable stream is read from its beginning, whatever its current position, and is left at its
// end. A sequential one yields only what has not been read yet.
QByteArray ReadWhole(QIODevice& stream)
{
    if (!stream.isSequential()) {
        stream.seek(0);
    }
    return stream.readAll();
}

// The whole content, leaving the stream where it was for a later read.
QByteArray PeekWhole(QIODevice& stream)
{
    // A sequential device cannot seek back, so only the bytes that have already arrived are looked
    // at.
    if (stream.isSequential()) {
        return stream.peek(stream.bytesAvailable());
    }
    const qint64 position = stream.pos();
    const QByteArray data = ReadWhole(stream);
    stream.seek(position);
    return data;
}

// Decodes a BMP file image with Qt's own BMP reader. Within the program our handler declines
// plain content, so this never comes back to it.
QImage DecodeBmp(const QByteArray& bmpImage)
{
    QImage image;
    if (!bmpImage.startsWith("BM") || !image.loadFromData(bmpImage, "BMP")) {
        throw EUniBitmapError("Invalid Bitmap");
    }
    return image;
}

// The BMP image of a picture file of any variant; nullopt for a variant-B file without size.
std::optional<QByteArray> BmpImageOf(const QByteArray& data)
{
    switch (DetectBlzVariant(data)) {
    case TBlzVariant::Compressed:
        return UnpackBlz(data);
    case TBlzVariant::BitmapFramed:
        return UnpackBlzBitmap(data);
    case TBlzVariant::Plain:
        break;
    }
    return data;
}

void OpenFile(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode)) {
        throw EUniBitmapError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    }
}

// ReplaceFileContents reports failure as a non-empty text, which becomes an exception carrying the
// file name. Callers pass finished bytes, so a picture that cannot be packed fails before the file
// is touched.
void ReplaceBlzFile(const QString& fileName, const QByteArray& bytes)
{
    if (const QString error = ReplaceFileContents(fileName, bytes); !error.isEmpty())
        throw EUniBitmapError(QStringLiteral("%1: %2").arg(fileName, error));
}

void WriteAll(QIODevice& stream, const QByteArray& data)
{
    // A short write counts as a failure as well, not only the -1 of a device error.
    if (stream.write(data) != data.size()) {
        throw EUniBitmapError(stream.errorString());
    }
}

QByteArray ReadResource(const QString& name)
{
    // Names may be given with or without the resource prefix: "maps/a.blz" is opened as
    // ":/maps/a.blz", while ":/maps/a.blz" is used as it is.
    QFile resource(name.startsWith(':') ? name : QStringLiteral(":/") + name);
    if (!resource.open(QIODevice::ReadOnly)) {
        throw EUniBitmapError("Invalid Resource");
    }
    return resource.readAll();
}

} // namespace

// Needs no more than the first 58 bytes, so the plugin can call it on a peeked head. Shorter data
// with the magic word at offset 30 counts as Plain, because its headers cannot be complete.
TBlzVariant DetectBlzVariant(QByteArrayView data)
{
    if (IsMagic(data, 0)) {
        return TBlzVariant::Compressed;
    }
    if (data.size() >= FramedHeaderSize && IsMagic(data, CompressionFieldOffset)) {
        return TBlzVariant::BitmapFramed;
    }
    return TBlzVariant::Plain;
}

QByteArray PackBlz(QByteArrayView bmpImage)
{
    QByteArray out(MagicBytes, 4);
    // The unpacked size fills bytes 4 to 7, which puts the first block at offset 8.
    AppendLE32(out, static_cast<quint32>(bmpImage.size()));
    AppendBlocks(out, bmpImage);
    return out;
}

QByteArray PackBlzBitmap(QByteArrayView bmpImage)
{
    // The size test must stay first, since ReadLE32 does not check its range. Only the 40-byte
    // info header is accepted, because the fixed offsets used below depend on it.
    if (bmpImage.size() < PlainHeaderSize || !bmpImage.startsWith("BM") ||
        ReadLE32(bmpImage, FileHeaderSize) != InfoHeaderSize) {
        throw EUniBitmapError("Invalid Bitmap");
    }
    QByteArray out = bmpImage.first(FileHeaderSize).toByteArray();
    // The unpacked size goes into the reserved words at bytes 6 to 9. UnpackBlzBitmap takes a
    // value of zero or less there as a file without size.
    qToLittleEndian(static_cast<quint32>(bmpImage.size()), out.data() + ReservedWordsOffset);
    out.append(bmpImage.sliced(FileHeaderSize, CompressionFieldOffset - FileHeaderSize));
    // The magic word takes bytes 30 to 33, the rest of the info header keeps its place up to byte
    // 53, and the displaced compression value lands at 54 to 57. The blocks therefore begin at 58
    // (14 + 16 + 4 + 20 + 4).
    out.append(MagicBytes, 4);
    out.append(bmpImage.sliced(CompressionFieldOffset + 4, PlainHeaderSize - CompressionFieldOffset - 4));
    out.append(bmpImage.sliced(CompressionFieldOffset, 4));
    // A colour table, if there is one, is packed together with the pixels. The data offset in the
    // file header is left unchanged and so refers to the unpacked image.
    AppendBlocks(out, bmpImage.sliced(PlainHeaderSize));
    return out;
}

// Skips the 8 header bytes without checking the magic word or using the stored size; the blocks
// alone decide the length. Data too short to hold a block length raises EUniBitmapError.
QByteArray UnpackBlz(QByteArrayView data)
{
    QByteArray out;
    ExpandBlocks(data, 8, out);
    return out;
}

std::optional<QByteArray> UnpackBlzBitmap(QByteArrayView data)
{
    // Data that is not in this layout gives nullopt, just like a size of zero or less, whereas
    // damaged blocks raise an error. The stored size is only tested for its sign and is not
    // compared with the expanded length.
    if (data.size() < FramedHeaderSize || !IsMagic(data, CompressionFieldOffset) ||
        static_cast<qint32>(ReadLE32(data, ReservedWordsOffset)) <= 0) {
        return std::nullopt;
    }
    QByteArray out = data.first(FileHeaderSize).toByteArray();
    // Undoes the changes of PackBlzBitmap: the reserved words return to zero and the compression
    // value goes back from byte 54 to byte 30, which leaves a 54-byte header for the expanded data
    // to follow.
    qToLittleEndian(quint32(0), out.data() + ReservedWordsOffset);
    out.append(data.sliced(FileHeaderSize, CompressionFieldOffset - FileHeaderSize));
    out.append(data.sliced(PlainHeaderSize, 4)); // the original compression value
    out.append(data.sliced(CompressionFieldOffset + 4, PlainHeaderSize - CompressionFieldOffset - 4));
    ExpandBlocks(data, FramedHeaderSize, out);
    return out;
}

TUniBitmap TUniBitmap::CreateFromFile(const QString& fileName)
{
    TUniBitmap bitmap;
    bitmap.LoadFromFile(fileName);
    return bitmap;
}

TUniBitmap TUniBitmap::CreateFromStream(QIODevice& stream)
{
    TUniBitmap bitmap;
    bitmap.LoadFromStream(stream);
    return bitmap;
}

void TUniBitmap::LoadFromFile(const QString& fileName)
{
    // Set before the file is opened, so the new name remains even when opening or decoding fails.
    FileName = fileName;
    QFile file(fileName);
    OpenFile(file, QIODevice::ReadOnly);
    LoadFromStream(file);
}

void TUniBitmap::LoadFromStream(QIODevice& stream)
{
    // A framed file without size is not an error: the current picture simply stays.
    if (const std::optional<QByteArray> bmp = BmpImageOf(ReadWhole(stream))) {
        LoadBmpImage(*bmp);
    }
}

// Expects the Compressed layout without detecting it, so a plain or framed image must go through
// LoadFromStream instead.
void TUniBitmap::LoadFromBLZStream(QIODevice& stream)
{
    LoadBmpImage(UnpackBlz(ReadWhole(stream)));
}

void TUniBitmap::LoadFromBLZBitmapStream(QIODevice& stream)
{
    if (const std::optional<QByteArray> bmp = UnpackBlzBitmap(ReadWhole(stream))) {
        LoadBmpImage(*bmp);
    }
}

void TUniBitmap::SaveToBLZStream(QIODevice& stream) const
{
    // Packing finishes before the first byte is written, so an empty picture raises an error and
    // leaves the stream untouched. Output starts at the stream's current position.
    WriteAll(stream, PackBlz(BmpImage()));
}

void TUniBitmap::SaveToBLZFile(const QString& fileName) const
{
    ReplaceBlzFile(fileName, PackBlz(BmpImage()));
}

void TUniBitmap::SaveToBLZBitmapStream(QIODevice& stream) const
{
    WriteAll(stream, PackBlzBitmap(BmpImage()));
}

void TUniBitmap::SaveToBLZBitmapFile(const QString& fileName) const
{
    ReplaceBlzFile(fileName, PackBlzBitmap(BmpImage()));
}

void TUniBitmap::LoadBLZBitmapFromResourceName(const QString& name)
{
    if (const std::optional<QByteArray> bmp = UnpackBlzBitmap(ReadResource(name))) {
        LoadBmpImage(*bmp);
    }
}

void TUniBitmap::LoadBLZFromResourceName(const QString& name)
{
    QBuffer expanded;
    expanded.setData(UnpackBlz(ReadResource(name)));
    expanded.open(QIODevice::ReadOnly);
    // The expanded data goes through layout detection again, so a resource may hold a framed
    // picture inside the compressed one. LoadFromBLZStream, by contrast, decodes its expansion
    // directly as BMP.
    LoadFromStream(expanded);
}

void TUniBitmap::LoadAnyFromResourceName(const QString& name)
{
    QBuffer resource;
    resource.setData(ReadResource(name));
    resource.open(QIODevice::ReadOnly);
    LoadFromStream(resource);
}

// A refused picture leaves the present one in place, because the check comes before the
// assignment.
void TUniBitmap::AssignPicture(const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        throw EUniBitmapError("Invalid Picture");
    }
    Picture = picture;
}

void TUniBitmap::LoadBmpImage(const QByteArray& bmpImage)
{
    // DecodeBmp raises before the assignment takes place, so a failed load keeps the previous
    // picture.
    Picture = DecodeBmp(bmpImage);
}

QByteArray TUniBitmap::BmpImage() const
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // Opening for writing only matters: the plugin then offers nothing for "bmp", so Qt's own
    // writer produces the plain image.
    buffer.open(QIODevice::WriteOnly);
    if (Picture.isNull() || !Picture.save(&buffer, "BMP")) {
        throw EUniBitmapError("Invalid Bitmap");
    }
    return bmp;
}

// Qt image I/O ---------------------------------------------------------------------------------

namespace {

// Reads compressed pictures of either variant (and plain BMP images named "blz"); writes variant A.
class TBlzImageHandler : public QImageIOHandler {
public:
    // Checks only that the device can be read. The content was already judged in the plugin's
    // capabilities(), and read() reports anything undecodable.
    bool canRead() const override { return device() && device()->isReadable(); }

    bool read(QImage* image) override
    {
        try {
            const std::optional<QByteArray> bmp = BmpImageOf(ReadWhole(*device()));
            if (!bmp) {
                return false;
            }
            *image = DecodeBmp(*bmp);
            return true;
        } catch (const EUniBitmapError&) {
            // Qt expects a failure as a return value, so the exception must end here.
            return false;
        }
    }

    // Callers such as the map place a picture by its size before (or without) reading it.
    bool supportsOption(ImageOption option) const override { return option == Size; }

    QVariant option(ImageOption option) const override
    {
        if (option != Size || !device()) {
            return {};
        }
        try {
            // Peeking restores the position of a seekable device and consumes nothing from a
            // sequential one, so read() can still follow. The whole picture is expanded just to
            // learn its size, which costs about as much as unpacking it for a read.
            std::optional<QByteArray> bmp = BmpImageOf(PeekWhole(*device()));
            if (!bmp || !bmp->startsWith("BM")) { // as DecodeBmp: never back into this handler
                return {};
            }
            QBuffer buffer(&*bmp);
            buffer.open(QIODevice::ReadOnly);
            return QImageReader(&buffer, "BMP").size();
        } catch (const EUniBitmapError&) {
            return {};
        }
    }

    bool write(const QImage& image) override
    {
        try {
            TUniBitmap bitmap;
            // Assigned directly, without the check in AssignPicture; a null image is caught by
            // BmpImage() and ends as false.
            bitmap.Picture = image;
            bitmap.SaveToBLZStream(*device());
            return true;
        } catch (const EUniBitmapError&) {
            return false;
        }
    }
};

} // namespace

// Qt asks capabilities() whether this plugin wants a device and format, and then calls create()
// for the handler that does the work.
class TBlzPicturePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "BlzPicture.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        const QByteArray f = format.toLower();
        const bool ours = f == "blz" || f == "bmp" || f == "dib";
        // Without a device Qt asks about the format name alone, so the answer covers what might be
        // possible: reading for all three names, writing only for "blz".
        if (!device) {
            return f == "blz" ? Capabilities(CanRead | CanWrite)
                   : ours     ? Capabilities(CanRead)
                              : Capabilities();
        }
        if (device->isReadable()) {
            const QByteArray head = device->peek(FramedHeaderSize);
            // Packed content is claimed under whatever format name was asked for, so a packed
            // picture in a file named ".bmp" still loads.
            if (DetectBlzVariant(head) != TBlzVariant::Plain) {
                return CanRead;
            }
            // Plain images: Qt's own BMP reader serves "bmp"; a BMP file image named "blz" or
            // "dib" (which Qt would take for a bare DIB without file header) comes through us.
            if ((f == "blz" || f == "dib") && head.startsWith("BM")) {
                return CanRead;
            }
            return {};
        }
        // Reached only for devices that are not readable, so writing is offered for write-only
        // devices under the name "blz".
        return device->isWritable() && f == "blz" ? Capabilities(CanWrite) : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        // The caller owns the returned handler; the device stays with its own owner and must
        // outlive the handler's use.
        auto* handler = new TBlzImageHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Defined by the moc output included at the end, which builds the name from the class name.
// Renaming the plugin class means changing it here and in RegisterBlzPictureFormat as well.
const QStaticPlugin qt_static_plugin_TBlzPicturePlugin();

void RegisterBlzPictureFormat()
{
    // Makes repeated or concurrent calls harmless: the plugin is registered with Qt a single time.
    static std::once_flag once;
    std::call_once(once, [] { qRegisterStaticPluginFunction(qt_static_plugin_TBlzPicturePlugin()); });
}

#include "BlzPicture.moc"
