/*
 * Checks how a path is matched to one of several drive roots by index, with -1 for no match, and
 * that the system's own root list is usable.
 */
#include "core/base/DriveRoots.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(DriveRoots, ThePathGoesToTheLongestRootThatHoldsIt)
{
    // The last root ends in a slash and must still hold "/mnt/net/ws".
    const QStringList roots = {"/", "/media/usb", "/mnt/net/"};
    struct TCase {
        const char* path;
        int drive;
    } cases[] = {
        {"/home/user", 0},
        {"/media/usb", 1},
        {"/media/usb/data", 1},
        {"/media/usbstick/data", 0},  // a longer name is not inside the shorter root
        {"/media//usb/./a/../b", 1},
        {"/mnt/net/ws", 2},
        {"relative/path", -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DriveIndexOfPath(roots, c.path), c.drive) << c.path;
    EXPECT_EQ(DriveIndexOfPath({}, "/home"), -1);
}

TEST(DriveRoots, TheFileSystemRootIsAlwaysADrive)
{
    QStringList roots = MountedDriveRoots();
    EXPECT_TRUE(roots.contains(QDir::rootPath()));
    EXPECT_EQ(roots.removeDuplicates(), 0);
}
