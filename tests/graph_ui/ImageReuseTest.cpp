/*
 * Checks that CopyImageInto makes the target equal the source, and that writing into existing
 * pixel memory never alters another QImage sharing it.
 */
#include "graph/ui/ImageReuse.h"

#include <gtest/gtest.h>

namespace {
QImage Filled(QSize size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
} // namespace

TEST(ImageReuse, CopiesThePixelsAndKeepsAnUnsharedTargetsMemory)
{
    const QImage source = Filled({40, 30}, Qt::blue);
    QImage target = Filled({40, 30}, Qt::white);
    // Equality alone would also pass after a plain assignment, so the buffer address is compared
    // too; constBits() reads it without detaching.
    const uchar* memory = target.constBits();
    CopyImageInto(target, source);
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.constBits(), memory);

    QImage other = Filled({20, 10}, Qt::white); // another size takes the source as it is
    CopyImageInto(other, source);
    EXPECT_EQ(other, source);
}

TEST(ImageReuse, LeavesACopyHeldElsewhereAsItWas)
{
    const QImage source = Filled({40, 30}, Qt::blue);
    QImage target = Filled({40, 30}, Qt::white);
    // Copying a QImage shares its pixels, so an in-place write without detaching would turn this
    // one blue too.
    const QImage heldByAView = target;
    CopyImageInto(target, source);
    EXPECT_EQ(target, source);
    EXPECT_EQ(heldByAView, Filled({40, 30}, Qt::white));
}
