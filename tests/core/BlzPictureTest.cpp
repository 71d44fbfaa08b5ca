/*
 * Checks the LZRW picture container in its two variants, A (magic, size, packed blocks) and B (a
 * BMP header followed by packed pixels), plus plain BMP. Golden files pin the exact bytes, and the
 * helpers read header fields and walk the block chain independently of the reader under test. The
 * same pictures then go through the byte functions, Qt's image loading and TUniBitmap, which must
 * agree on the pixels. The rest covers block boundaries, a missing size, error messages and
 * randomly damaged input. The Qt paths need the format registered first, which the fixture does
 * before each test.
 */
#include "core/map/BlzPicture.h"

#include "platform/lzrw1kh/Lzrw1kh.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>

namespace {

QByteArray ReadFile(const QString& path)
{
    // A file that cannot be opened fails the test but does not stop it; the caller then gets an
    // empty array.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

quint32 LE32(const QByteArray& d, int at)
{
    // Reads four bytes without a bounds check, so at + 4 must not exceed the size of the data.
    return qFromLittleEndian<quint32>(d.constData() + at);
}
quint16 LE16(const QByteArray& d, int at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}

// The pixels the golden pictures were made of.
QImage GoldenPixels()
{
    // Each pixel has its own colour, so a flipped or shifted image is noticed: (0, 0) is (0, 0,
    // 200) and (3, 2) is (180, 160, 120).
    QImage img(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            img.setPixel(x, y, qRgb(x * 60, y * 80, 200 - x * 20 - y * 10));
        }
    }
    return img;
}

void ExpectSamePixels(const QImage& actual, const QImage& expected)
{
    // The fatal checks leave only this helper, so the calling test goes on; stopping at the first
    // wrong pixel avoids one message for each of the others.
    ASSERT_FALSE(actual.isNull());
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
        }
    }
}

// Walks the blocks from offset and returns the expanded length of each; fails on a bad layout.
std::vector<int> BlockSizes(const QByteArray& file, int offset)
{
    // A block is a two-byte length and that many packed bytes. The chain ends at the first block
    // that expands to less than Lzrw1khBlockSize, and the file must end there too. In small_a.blz
    // the walk starts at 8, reads the length, expands 90 bytes and stops.
    std::vector<int> sizes;
    while (offset + 2 <= file.size()) {
        const int length = LE16(file, offset);
        bool ok = false;
        const QByteArray block = Lzrw1khExpand(QByteArrayView(file).sliced(offset + 2, length), &ok);
        EXPECT_TRUE(ok);
        sizes.push_back(static_cast<int>(block.size()));
        offset += 2 + length;
        if (block.size() < Lzrw1khBlockSize) {
            break;
        }
    }
    EXPECT_EQ(offset, file.size()) << "bytes after the last block";
    return sizes;
}

class BlzPicture : public ::testing::Test {
protected:
    void SetUp() override { RegisterBlzPictureFormat(); }
    QTemporaryDir dir;
    QString Temp(const QString& name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(BlzPicture, GoldenFilesHaveTheFormatHeaders)
{
    const QByteArray bmp = ReadFile(TestDataPath("pictures/small.bmp"));
    const QByteArray a = ReadFile(TestDataPath("pictures/small_a.blz"));
    const QByteArray b = ReadFile(TestDataPath("pictures/small_b.blz"));
    // 54 bytes of headers and 3 rows of 4 pixels at 3 bytes, 36 in all; a row of 12 bytes needs no
    // padding.
    ASSERT_EQ(bmp.size(), 90);

    // Variant A: magic, image size, one block holding the whole image.
    EXPECT_EQ(a.first(4), QByteArray("LZRW"));
    EXPECT_EQ(LE32(a, 4), 90u);
    // The ten bytes taken off are the magic (4), the image size (4) and this length field (2); the
    // block fills the rest of the file.
    EXPECT_EQ(LE16(a, 8), a.size() - 10);
    EXPECT_EQ(static_cast<quint8>(a[10]), 0x40); // compressed
    EXPECT_EQ(BlockSizes(a, 8), std::vector<int>{90});

    // Variant B: BMP file header with the size in the reserved words, 44-byte info header with
    // the magic in the compression field and the original compression (0) behind it.
    EXPECT_EQ(b.first(2), QByteArray("BM"));
    EXPECT_EQ(LE32(b, 2), 90u);
    EXPECT_EQ(LE32(b, 6), 90u);
    EXPECT_EQ(LE32(b, 10), 54u);
    EXPECT_EQ(LE32(b, 14), 40u);
    EXPECT_EQ(LE32(b, 18), 4u);
    EXPECT_EQ(LE32(b, 22), 3u);
    EXPECT_EQ(LE16(b, 26), 1u);
    EXPECT_EQ(LE16(b, 28), 24u);
    EXPECT_EQ(b.mid(30, 4), QByteArray("LZRW"));
    // The info header fields behind the compression field are carried over unchanged.
    EXPECT_EQ(b.mid(34, 20), bmp.mid(34, 20));
    EXPECT_EQ(LE32(b, 54), 0u);
    EXPECT_EQ(static_cast<quint8>(b[60]), 0x80); // 36 bytes of pixels do not compress
    // The blocks start at 58: the 54 bytes of BMP headers plus the four that keep the original
    // compression. The length takes 58 and 59, so the flag byte checked above lies at 60.
    EXPECT_EQ(BlockSizes(b, 58), std::vector<int>{36});

    // Our writer still produces these bytes, and reads them back to the image.
    EXPECT_EQ(PackBlz(bmp), a);
    EXPECT_EQ(PackBlzBitmap(bmp), b);
    EXPECT_EQ(UnpackBlz(a), bmp);
    EXPECT_EQ(UnpackBlzBitmap(b).value_or(QByteArray()), bmp);
}

TEST_F(BlzPicture, DetectsTheVariantByContent)
{
    const QByteArray bmp = ReadFile(TestDataPath("pictures/small.bmp"));
    QByteArray a = ReadFile(TestDataPath("pictures/small_a.blz"));
    QByteArray b = ReadFile(TestDataPath("pictures/small_b.blz"));
    QByteArray aReversed = a;
    aReversed.replace(0, 4, "WRZL");
    QByteArray bReversed = b;
    bReversed.replace(30, 4, "WRZL");
    // The magic counts in either byte order. Variant B needs its whole 58-byte header, so 57 bytes
    // that still carry the magic are taken as plain, as are empty data and foreign pictures.
    const struct {
        const char* name;
        QByteArray data;
        TBlzVariant variant;
    } cases[] = {
        {"plain", bmp, TBlzVariant::Plain},
        {"A", a, TBlzVariant::Compressed},
        {"A reversed magic", aReversed, TBlzVariant::Compressed},
        {"B", b, TBlzVariant::BitmapFramed},
        {"B reversed magic", bReversed, TBlzVariant::BitmapFramed},
        {"B header cut short", b.first(57), TBlzVariant::Plain},
        {"empty", QByteArray(), TBlzVariant::Plain},
        {"other picture", QByteArray("\x89PNG\r\n\x1a\n"), TBlzVariant::Plain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectBlzVariant(c.data), c.variant) << c.name;
    }
}

TEST_F(BlzPicture, QtImageIoReadsEveryVariantUnderEachExtension)
{
    const QImage expected = GoldenPixels();
    const QByteArray bmp = ReadFile(TestDataPath("pictures/small.bmp"));
    QByteArray aReversed = ReadFile(TestDataPath("pictures/small_a.blz"));
    aReversed.replace(0, 4, "WRZL");
    // Extension and content disagree on purpose in several cases, and one file has no extension,
    // so the reader must go by the content.
    const struct {
        const char* file;
        QByteArray data;
    } cases[] = {
        {"a.blz", ReadFile(TestDataPath("pictures/small_a.blz"))},
        {"b.blz", ReadFile(TestDataPath("pictures/small_b.blz"))},
        {"reversed.blz", aReversed},
        {"compressed.bmp", ReadFile(TestDataPath("pictures/small_a.blz"))},
        {"framed.dib", ReadFile(TestDataPath("pictures/small_b.blz"))},
        {"plain.blz", bmp},
        {"plain.bmp", bmp},
        {"plain.dib", bmp},
        {"noextension", ReadFile(TestDataPath("pictures/small_b.blz"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(Temp(c.file), c.data);
        ExpectSamePixels(QImage(Temp(c.file)), expected);
    }
}

TEST_F(BlzPicture, SavesThroughQtAndTUniBitmapAndLoadsBack)
{
    // A row of 37 one-byte pixels is padded to 40 in a BMP, so a reader that ignores row padding
    // would shear this picture.
    QImage indexed(37, 21, QImage::Format_Indexed8);
    indexed.setColorCount(4);
    for (int i = 0; i < 4; ++i) {
        indexed.setColor(i, qRgb(i * 80, 255 - i * 60, 17 * i));
    }
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            indexed.setPixel(x, y, (x / 5 + y / 3) % 4);
        }
    }
    // Even at three bytes a pixel this makes 180000 bytes, so the data runs over several blocks.
    QImage rgb(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            rgb.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
    }
    for (const QImage& picture : {indexed, rgb}) {
        SCOPED_TRACE(picture.depth());
        // The writer is a temporary, so its file is closed at the end of this statement and can be
        // read back whole on the next.
        ASSERT_TRUE(QImageWriter(Temp("qt.blz"), "blz").write(picture));
        EXPECT_EQ(ReadFile(Temp("qt.blz")).first(4), QByteArray("LZRW"));
        const QImage viaQt(Temp("qt.blz"));
        ExpectSamePixels(viaQt, picture);
        // Equal pixels alone would not show that the palette picture had been widened to true
        // colour; the depth does.
        EXPECT_EQ(viaQt.depth(), picture.depth());

        TUniBitmap bitmap;
        bitmap.AssignPicture(picture);
        bitmap.SaveToBLZFile(Temp("a.blz"));
        bitmap.SaveToBLZBitmapFile(Temp("b.blz"));
        for (const char* name : {"a.blz", "b.blz"}) {
            const TUniBitmap loaded = TUniBitmap::CreateFromFile(Temp(name));
            EXPECT_EQ(loaded.FileName, Temp(name));
            ExpectSamePixels(loaded.Picture, picture);
            EXPECT_EQ(loaded.Picture.depth(), picture.depth());
        }
    }
}

TEST_F(BlzPicture, ImageOfWholeBlocksEndsWithAnEmptyBlock)
{
    // Exactly two blocks of 32768. As only a short block ends the chain, the writer has to add an
    // empty third one.
    QByteArray image(65536, Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 7) / 13);
    }
    const QByteArray packed = PackBlz(image);
    EXPECT_EQ(LE32(packed, 4), 65536u);
    EXPECT_EQ(BlockSizes(packed, 8), (std::vector<int>{32768, 32768, 0}));
    EXPECT_EQ(UnpackBlz(packed), image);
    // Reading stops after the short block: what follows it is not read.
    EXPECT_EQ(UnpackBlz(packed + QByteArray("trailing bytes")), image);
}

TEST_F(BlzPicture, FramedFileWithoutSizeLeavesThePictureUnchanged)
{
    QByteArray b = ReadFile(TestDataPath("pictures/small_b.blz"));
    // Blanks the size kept in the reserved words at offset 6; the magic at 30 stays, so the file
    // still counts as variant B.
    b.replace(6, 4, QByteArray(4, '\0'));
    WriteFile(Temp("nosize.blz"), b);

    TUniBitmap bitmap;
    const QImage before(2, 2, QImage::Format_RGB32);
    bitmap.AssignPicture(before);
    // The load has to return without throwing, as an exception here would fail the test, and it
    // keeps the picture assigned before. Qt reports the same file as a null image.
    bitmap.LoadFromFile(Temp("nosize.blz"));
    EXPECT_EQ(bitmap.Picture, before);
    EXPECT_TRUE(QImage(Temp("nosize.blz")).isNull());
}

TEST_F(BlzPicture, StreamIsReadFromItsStart)
{
    QBuffer buffer;
    buffer.setData(ReadFile(TestDataPath("pictures/small_b.blz")));
    buffer.open(QIODevice::ReadOnly);
    // Moves into the middle of the header; loading works only if CreateFromStream goes back to the
    // start by itself.
    buffer.seek(40);
    ExpectSamePixels(TUniBitmap::CreateFromStream(buffer).Picture, GoldenPixels());
}

TEST_F(BlzPicture, ErrorsCarryThePictureMessages)
{
    TUniBitmap bitmap;
    // Turns the expected exception into its text and a normal return into "no error", so each case
    // is one comparison. Exceptions of other types pass through and fail the test.
    const auto messageOf = [&](auto&& call) {
        try {
            call();
        } catch (const EUniBitmapError& e) {
            return e.Message();
        }
        return QString("no error");
    };
    EXPECT_EQ(messageOf([&] { bitmap.LoadAnyFromResourceName(":/no/such/picture.blz"); }),
              "Invalid Resource");
    EXPECT_EQ(messageOf([&] { bitmap.AssignPicture(QImage()); }), "Invalid Picture");
    QByteArray a = ReadFile(TestDataPath("pictures/small_a.blz"));
    // The length in front of the block still counts the five bytes cut off, so the block runs past
    // the end of the file.
    WriteFile(Temp("cut.blz"), a.first(a.size() - 5));
    EXPECT_EQ(messageOf([&] { bitmap.LoadFromFile(Temp("cut.blz")); }), "Invalid Bitmap");
    EXPECT_TRUE(QImage(Temp("cut.blz")).isNull());
}

TEST_F(BlzPicture, DamagedFilesNeverCrashTheReader)
{
    QImage picture(64, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
            picture.setPixel(x, y, qRgb(x * 4, y * 6, (x ^ y) * 3));
        }
    }
    TUniBitmap bitmap;
    bitmap.AssignPicture(picture);
    QBuffer a, b;
    a.open(QIODevice::WriteOnly);
    b.open(QIODevice::WriteOnly);
    bitmap.SaveToBLZStream(a);
    bitmap.SaveToBLZBitmapStream(b);
    const QByteArray seeds[] = {a.data(), b.data()};

    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 rng(4711);
    for (int round = 0; round < 1500; ++round) {
        // Even rounds damage variant A and odd rounds variant B, 750 of each.
        QByteArray data = seeds[round % 2];
        if (rng() % 2) {
            // The new length lies between 0 and size - 1, so at least one byte goes and the data
            // may end up empty.
            data.truncate(rng() % data.size());
        } else {
            // Overwrites one to six bytes at random places, headers included; the length stays the
            // same.
            for (int i = 1 + rng() % 6; i > 0; --i) {
                data[rng() % data.size()] = static_cast<char>(rng());
            }
        }
        QImage image;
        image.loadFromData(data, "blz"); // may fail, must not crash
        // Damage may still leave a readable picture, so both a normal return and EUniBitmapError
        // are accepted; another exception type would fail the test.
        try {
            QBuffer stream(&data);
            stream.open(QIODevice::ReadOnly);
            TUniBitmap::CreateFromStream(stream);
        } catch (const EUniBitmapError&) {
        }
    }
}
