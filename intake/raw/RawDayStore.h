#pragma once

// A sensor's series store as the raw-data transfer writes it: the day index SSV<sensor> and the
// data file under the writer lock for the whole transfer. A day's block is always appended,
// flushed with its batch, and only then does its index row (new or moved) get committed, so a
// reader sees either the old or the new block of a day.

#include "intake/raw/RawDayBlock.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class TTable;

class TRawDayStore {
public:
    // Creates the store when missing and opens it. Errors of the table engine and the file
    // system propagate.
    TRawDayStore(const QString& stationFolder, const QString& sensor, int workspace);
    ~TRawDayStore();
    TRawDayStore(const TRawDayStore&) = delete;
    TRawDayStore& operator=(const TRawDayStore&) = delete;

    enum class TStoredState { None, Found, Unreadable };
    // The block stored for the date, when there is one.
    TStoredState ReadStoredDay(double date, TStoredDay& day);
    // Appends the block and adds the date's index row or moves it to the new block.
    void WriteDay(double date, const TStoredDay& day, bool replacesStored);
    // Called just before every commit of index rows and just after (a mirroring writer keeps the
    // days' values first and marks them stored next).
    void SetCommitSteps(std::function<void()> before, std::function<void()> after);
    // Flushes the blocks and commits their index rows.
    void Commit();
    // Drops the index rows not yet committed (after a failure).
    void Rollback();
    // Releases the lock and closes; a store whose index has no rows is deleted.
    void Close();

private:
    QString stationFolder;
    QString sensor;
    std::unique_ptr<TTable> index;
    std::unique_ptr<TSensorDataFile> dataFile;
    std::unique_ptr<TDataFileWriteLock> writeLock;
    bool inTransaction = false;
    int uncommittedDays = 0;
    std::function<void()> beforeCommit, afterCommit;
    QElapsedTimer sinceCommit;
};
