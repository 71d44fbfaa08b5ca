/*
 * Checks that replacing a file is all or nothing: after success the path has the new content,
 * after a failed write the old one, with no leftover file beside it. An empty returned text means
 * success; otherwise it says why, and the errno value comes through the optional pointer. Failing
 * writes are provoked by a file size limit or a full disk, whose lambdas hand their result back as
 * an int for the test to compare with 0.
 */
#include "platform/files/FileReplace.h"
#include "tests/support/FullDisk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives a text no test writes, so it cannot pass for an empty one.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The permission bits with the set-id and sticky bits; 0 when the file cannot be examined, which
// matches none of the expected modes.
mode_t ModeOf(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST(FileReplace, ReplacesTheFileKeepingItsRightsAndLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("values.txt");
    EXPECT_EQ(ReplaceFileContents(path, "first"), "");
    EXPECT_EQ(Contents(path), "first");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_EQ(ReplaceFileContents(path, "second"), "");
    EXPECT_EQ(Contents(path), "second");
    EXPECT_EQ(ModeOf(path), 0640u);

    // A link keeps pointing at its file, which gets the content.
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.txt")));
    EXPECT_EQ(ReplaceFileContents(dir.filePath("link.txt"), "through the link"), "");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());
    EXPECT_EQ(Contents(path), "through the link");

    // Secrets: readable by the owner alone, new or replaced.
    EXPECT_EQ(ReplaceFileContents(path, "secret", nullptr, TFileAccess::OwnerOnly), "");
    // The file had 0640 until now, so the replacement must drop the group's right instead of
    // keeping the old mode.
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReplaceFileContents(dir.filePath("new.txt"), "secret", nullptr, TFileAccess::OwnerOnly), "");
    EXPECT_EQ(ModeOf(dir.filePath("new.txt")), 0600u);

    QBuffer source;
    source.setData(QByteArray(200000, 'x'));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReplaceFileFromDevice(path, source), "");
    EXPECT_EQ(Contents(path), QByteArray(200000, 'x'));
    // values.txt, link.txt and new.txt; hidden entries count too, so a temporary file left behind
    // would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

TEST(FileReplace, WhatCannotBeReplacedSaysWhy)
{
    QTemporaryDir dir;
    int error = 0;
    EXPECT_FALSE(ReplaceFileContents(dir.path(), "x", &error).isEmpty());
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(ReplaceFileContents(dir.filePath("no/such/file"), "x", &error).isEmpty());
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(ReplaceFileContents(QString(), "x", &error).isEmpty());
    if (QFile::exists("/dev/full")) { // a device is written in place, and this one is always full
        EXPECT_EQ(ReplaceFileContents("/dev/full", "x", &error), "No space left on device");
        EXPECT_EQ(error, ENOSPC);
    }
}

TEST(FileReplace, AWriteThatFailsAtTheFirstOrLastByteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("values.txt");
    const QByteArray next(1000, 'n');
    // Limit 0 stops the first byte; 999 lets all but the last of the 1000 bytes through.
    for (const long limit : {0L, long(next.size()) - 1}) {
        SCOPED_TRACE(limit);
        ASSERT_EQ(ReplaceFileContents(path, "old"), "");
        const int failed = WithFileSizeLimit(limit, [&] {
            TChildChecks checks;
            int error = 0;
            // The call stands left of && so that error is set before it is compared.
            checks.Check(ReplaceFileContents(path, next, &error) == "File too large" && error == EFBIG, "says why");
            QBuffer source;
            source.setData(next);
            source.open(QIODevice::ReadOnly);
            checks.Check(!ReplaceFileFromDevice(path, source).isEmpty(), "a copy says so too");
            checks.Check(Contents(path) == "old", "the old file is whole");
            checks.Check(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() == 1, "nothing left beside it");
            return checks.Failed();
        });
        EXPECT_EQ(failed, 0);
    }
}

TEST(FileReplace, OnARealFullDiskTheOldFileStaysWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("values.txt");
    ASSERT_EQ(ReplaceFileContents(path, "old"), "");
    const int failed = OnAFullDisk(dir.path(), [&] {
        TChildChecks checks;
        int error = 0;
        checks.Check(!ReplaceFileContents(path, QByteArray(10000, 'n'), &error).isEmpty() && error == ENOSPC,
                     "says the disk is full");
        checks.Check(Contents(path) == "old", "the old file is whole");
        return checks.Failed();
    });
    // Must come before the comparison with 0, or a machine where no disk can be filled would have
    // this value taken for a result of the checks.
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}
