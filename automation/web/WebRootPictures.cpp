#include "automation/web/WebRootPictures.h"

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

QImage LogoPicture()
{
    QImage image(160, 48, QImage::Format_RGB32);
    image.fill(QColor(0x1f, 0x5f, 0xa8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("VANTOR 3"));
    return image;
}

} // namespace

bool WriteWebRootPictures(const QString& webRoot)
{
    const QString red = webRoot + QStringLiteral("/redbar.bmp");
    const QString logo = webRoot + QStringLiteral("/zuvlogo.png");
    bool written = true;
    // The two bars go together, as the overview shows them side by side.
    if (!QFile::exists(red))
        written = BarPicture(QColor(0xd0, 0x20, 0x20)).save(red, "BMP") &&
                  BarPicture(QColor(0x20, 0xa0, 0x30)).save(webRoot + QStringLiteral("/greenbar.bmp"), "BMP");
    if (!QFile::exists(logo))
        written = LogoPicture().save(logo, "PNG") && written;
    return written;
}
