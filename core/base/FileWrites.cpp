/*
 * Turns failed file writes into a report for the user, with an empty string standing for success.
 * Error numbers are mapped to entries of the language table, and saving bytes, saving a picture
 * and finishing a print all build their report through FileWriteFailureText.
 */
#include "core/base/FileWrites.h"

#include "core/base/LangTexts.h"
#include "platform/report/PdfFileJob.h"

#include <QBuffer>
#include <QImage>
#include <cerrno>
#include <cstring>

namespace {

constexpr int FileNotWrittenText = 9200;
constexpr int DiskFullText = 9201;
constexpr int FileTooLargeText = 9202;
constexpr int NoWriteAccessText = 9203;

} // namespace

QString WriteFailureReason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return LangText(DiskFullText);
    case EFBIG:
        return LangText(FileTooLargeText);
    case EACCES:
    case EPERM:
    case EROFS:
        return LangText(NoWriteAccessText);
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QString FileWriteFailureText(const QString& path, int errorNumber)
{
    return LangText2(FileNotWrittenText, path, WriteFailureReason(errorNumber));
}

QString ReplaceFileSaying(const QString& path, const QByteArray& bytes, TFileAccess access)
{
    // Success is judged by this variable alone, so a failure is reported when ReplaceFileContents
    // stores its number here.
    int error = 0;
    ReplaceFileContents(path, bytes, &error, access);
    return error == 0 ? QString() : FileWriteFailureText(path, error);
}

QString SaveImageFileSaying(const QImage& image, const QString& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded in memory first, so a failed encoding leaves the file at path
    // untouched. It brings no system error number, so EINVAL stands for it.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return FileWriteFailureText(path, EINVAL);
    return ReplaceFileSaying(path, bytes);
}

QString FinishPrintSaying(TPdfFileJob& job)
{
    const int error = job.Finish();
    return error == 0 ? QString() : FileWriteFailureText(job.FileName(), error);
}
