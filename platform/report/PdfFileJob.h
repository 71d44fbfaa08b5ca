#pragma once

// A print into a file (a printer given a file name by the program or in the print dialog) is made
// in memory and replaces the file only once it is whole: Qt's printer reports no failed write, so
// a full disk or a read-only folder would leave a file cut short and tell nobody.

#include <QString>

class QPrinter;

class TPdfFileJob {
public:
    // Sends the printer's output into memory when it prints into a file; a printer on paper is
    // left as it is.
    explicit TPdfFileJob(QPrinter& printer);
    // Gives the printer its file name back.
    ~TPdfFileJob();
    TPdfFileJob(const TPdfFileJob&) = delete;
    TPdfFileJob& operator=(const TPdfFileJob&) = delete;

    // The file the job prints into; empty for a printer on paper.
    const QString& FileName() const { return fileName; }
    // Once the painter on the printer has ended: writes what was printed into the file through
    // the whole-file writer. 0 on success and for a printer on paper, otherwise the error number
    // (EIO for a job that left no whole document); the old file then stays as it was.
    int Finish();

private:
    QPrinter& printer;
    QString fileName;
    int memory = -1;
    int memoryError = 0;
};
