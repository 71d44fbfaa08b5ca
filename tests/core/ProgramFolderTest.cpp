/*
 * Checks that ResolveProgramDir prefers the folder after --home, without its trailing slash, to
 * the executable's folder.
 */
#include "core/base/ProgramFolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ProgramFolder, HomeArgumentOverridesExecutableFolder)
{
    QTemporaryDir exeDir;
    EXPECT_EQ(ResolveProgramDir({"vantor3", "--home", "/tmp/v3home/"}, exeDir.path()), "/tmp/v3home");
    EXPECT_EQ(ResolveProgramDir({"vantor3"}, exeDir.path()), exeDir.path());
}
