#include "platform/report/PdfFileJob.h"

#include "platform/files/FileReplace.h"

#include <QFile>
#include <QPrinter>
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

TPdfFileJob::TPdfFileJob(QPrinter& printer) : printer(printer), fileName(printer.outputFileName())
{
    if (fileName.isEmpty())
        return;
    memory = ::memfd_create("vantor-print", MFD_CLOEXEC);
    if (memory < 0)
        memoryError = errno;
    // The printer opens the file by name; the memory file's name in /proc opens the memory file.
    // Without one the pages go nowhere and Finish reports why.
    printer.setOutputFileName(memory < 0 ? QStringLiteral("/dev/null")
                                         : QStringLiteral("/proc/self/fd/%1").arg(memory));
}

TPdfFileJob::~TPdfFileJob()
{
    if (!fileName.isEmpty())
        printer.setOutputFileName(fileName);
    if (memory >= 0)
        ::close(memory);
}

int TPdfFileJob::Finish()
{
    if (fileName.isEmpty())
        return 0;
    if (memory < 0)
        return memoryError;
    QFile printed;
    if (!printed.open(memory, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return EIO;
    // Qt's PDF ends with "%%EOF" and a line end: a job that failed or never began lacks them.
    const QByteArray end = "%%EOF\n";
    const qint64 size = printed.size();
    if (size < end.size() || !printed.seek(size - end.size()) || printed.read(end.size()) != end || !printed.seek(0))
        return EIO;
    int error = 0;
    ReplaceFileFromDevice(fileName, printed, &error);
    return error;
}
