// Fast PNG files of script pictures decode to the very pixels drawn, also when the deflated rows
// fill several data chunks and a row differs from the one above in every byte.

#include "script/env/PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

TEST(PngEncoder, PicturesComeBackPixelForPixel)
{
    QRandomGenerator random(7);
    QImage noise(301, 257, QImage::Format_RGB32); // incompressible: far more than one chunk
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
        }
    }
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setPixel(3, 4, qRgb(200, 10, 0)); // a byte below the one above wraps in the filter
    page.setPixel(3, 5, qRgb(0, 255, 1));
    const QImage indexed = page.convertToFormat(QImage::Format_Indexed8);
    for (const QImage& image : {noise, page, indexed}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteFastPng(image, buffer));
        const QImage back = QImage::fromData(bytes, "PNG");
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(PngEncoder, ADeviceThatRefusesBytesFails)
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer readOnly(&bytes);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(WriteFastPng(image, readOnly));
}
