#pragma once

// Writes on a full disk, for the drills of every writer: a real full file system under one folder,
// and a file size limit that makes every write fail at a chosen byte.

#include <QString>
#include <functional>

// The exit code of a child that could not be given a full disk (not root, no mount namespaces).
constexpr int NoFullDiskHere = 77;

// Runs body in a child process in which folder lies on a file system of its own (a tmpfs holding
// what the folder held) filled to its last page, and returns body's result (-1 when the child did
// not end normally). Other folders stay as they are. Needs root.
int OnAFullDisk(const QString& folder, const std::function<int()>& body);

// Runs body in a child process in which no file may grow beyond bytes (writes past it fail with
// EFBIG, as on a disk that fills at that byte); body's result.
int WithFileSizeLimit(long bytes, const std::function<int()>& body);

// In this process, while it lives, no file may grow beyond bytes (writes past it fail with EFBIG):
// for drills a child process cannot run, such as modal windows, whose painting threads a child
// would not have.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(long bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    // Whether the limit holds.
    bool Holds() const { return holds; }

private:
    long previousSoft = 0;
    void (*previousHandler)(int) = nullptr;
    bool holds = false;
};

// The checks a child makes: each one that fails is printed (the child's asserts do not reach the
// test) and counted; Failed() is the child's exit code.
class TChildChecks {
public:
    void Check(bool holds, const QString& what);
    int Failed() const { return failed; }

private:
    int failed = 0;
};
