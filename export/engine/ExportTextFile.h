#pragma once

// The text files the export writers produce. Lines go through a buffer to a file descriptor;
// a target file is written as a temporary file beside it and renamed over it only when the
// whole export succeeded, so a failed export leaves the file as it was. A full disk reads
// "Not enough drive space!".

#include <QString>
#include <memory>
#include <string>

// Buffered line output to an open file descriptor (not owned). Errors are reported, never raised.
class TTextLineWriter {
public:
    explicit TTextLineWriter(int fd) : fd(fd) {}
    // Appends the bytes and CR LF; a full buffer is written out. False with errorText on failure.
    bool WriteLine(const std::string& line, QString& errorText);
    bool Flush(QString& errorText);

private:
    int fd;
    std::string buffer;
};

// The message of a failed file operation: "Not enough drive space!" for a full disk or quota.
QString FileErrorText(int error);

// Creates the folder when missing. Empty or the error text.
QString CreateExportFolder(const QString& folder);

class TExportTextFile {
public:
    TExportTextFile() = default;
    ~TExportTextFile(); // an export that was not committed leaves the target untouched
    TExportTextFile(const TExportTextFile&) = delete;
    TExportTextFile& operator=(const TExportTextFile&) = delete;

    // Starts the file path: creates the folder when missing and a temporary file beside the
    // target, holding the target's present text when append is set. Empty or the error text.
    QString Open(const QString& path, bool append);
    TTextLineWriter& Writer() { return *writer; }
    // Writes everything out and puts the file in the target's place. Empty or the error text.
    QString Commit();

private:
    void Discard();
    QString target;
    QString temporary;
    int fd = -1;
    std::unique_ptr<TTextLineWriter> writer;
};

// One line of a text writer: the line (in the export code page) and CR LF; an empty line writes
// nothing. errorText is cleared, and set to the message of a failed write.
void WriteTextLine(TTextLineWriter& writer, const QString& line, QString& errorText);
void WriteTextLine(TTextLineWriter& writer, const std::string& line, QString& errorText);
