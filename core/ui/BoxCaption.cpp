#include "core/ui/BoxCaption.h"

#include <QApplication>
#include <algorithm>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace {

constexpr int TitleBarButtons = 120;

int CaptionRoom(const QWidget& box)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle()) + TitleBarButtons;
}

} // namespace

void SetBoxCaption(QWidget& box, const QString& caption)
{
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
}

// Both boxes size themselves from their layout, so their text label carries the width. Only a text
// narrower than the caption's room gets it as a minimum: a fixed minimum would stand in for a long
// text's own width, and the box would then cut the text instead of wrapping it.
void KeepCaptionWhole(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    int textWidth = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, label->fontMetrics().horizontalAdvance(line));
    if (textWidth < CaptionRoom(box))
        label->setMinimumWidth(CaptionRoom(box));
}

void KeepCaptionWhole(QInputDialog& box)
{
    if (auto* label = box.findChild<QLabel*>())
        label->setMinimumWidth(CaptionRoom(box));
}
