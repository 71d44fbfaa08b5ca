#include "automation/web/WebRootPictures.h"

#include "core/base/FileWrites.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

// A bar of the overview: a narrow strip stretched by the page to its width.
QImage BarPicture(const QColor& fill)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(fill.darker(140));
    painter.drawLine(0, 7, 15, 7);
    return image;
}

// White bold text on the logo's blue.
QImage LabelPicture(int width, int height, int fontPixels, const QString& text)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x1f, 0x5f, 0xa8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(fontPixels);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace

bool WriteWebRootPictures(const QString& webRoot)
{
    const QString red = webRoot + QStringLiteral("/redbar.bmp");
    const QString logo = webRoot + QStringLiteral("/zuvlogo.png");
    // Browsers ask every site for its icon; without one each page they show logs an error.
    const QString icon = webRoot + QStringLiteral("/favicon.ico");
    bool written = true;
    // The two bars go together, as the overview shows them side by side.
    if (!QFile::exists(red))
        written = SaveImageFileSaying(BarPicture(QColor(0xd0, 0x20, 0x20)), red, "BMP").isEmpty() &&
                  SaveImageFileSaying(BarPicture(QColor(0x20, 0xa0, 0x30)), webRoot + QStringLiteral("/greenbar.bmp"),
                                      "BMP")
                      .isEmpty();
    if (!QFile::exists(logo))
        written = SaveImageFileSaying(LabelPicture(160, 48, 22, QStringLiteral("VANTOR 3")), logo, "PNG").isEmpty() &&
                  written;
    if (!QFile::exists(icon))
        written = SaveImageFileSaying(LabelPicture(32, 32, 20, QStringLiteral("V3")), icon, "ICO").isEmpty() && written;
    return written;
}
