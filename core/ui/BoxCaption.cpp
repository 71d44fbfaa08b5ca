#include "core/ui/BoxCaption.h"

#include <QApplication>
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

// Both boxes size themselves from their layout, so their text label carries the width.
void KeepCaptionWhole(QMessageBox& box)
{
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setMinimumWidth(CaptionRoom(box));
}

void KeepCaptionWhole(QInputDialog& box)
{
    if (auto* label = box.findChild<QLabel*>())
        label->setMinimumWidth(CaptionRoom(box));
}
