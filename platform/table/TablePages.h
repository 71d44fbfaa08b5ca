#pragma once

// The numbers of a table's rows read straight from the pages of its committed file, for readers
// that pass every row of a large table once: walking the rows table's tree by hand costs a small
// part of what the SQL engine spends per row. It reads only the plain case (a file in rollback
// journal mode, rows whose bytes lie on their own page, numbers or nulls in the fields read); for
// anything else it says so and the caller reads through SQLite, which also reports damage.
// Nothing may write the file while it is read (the table's holder keeps its exclusive lock).

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace TableInternal {

class TTablePageReader {
public:
    // rootPage: the first page of the rows table's tree; columns: the positions in a row's record
    // of the fields to read. Null when the file cannot be read by pages (not a plain SQLite file
    // in rollback journal mode, or unreadable).
    static std::unique_ptr<TTablePageReader> Open(const QString& path, std::uint32_t rootPage,
                                                  std::vector<int> columns);
    ~TTablePageReader();
    TTablePageReader(const TTablePageReader&) = delete;
    TTablePageReader& operator=(const TTablePageReader&) = delete;

    // The rows whose row ids lie within first..last, columns.size() numbers a row into values (an
    // integer as its double, a null as 0) and their number into count. False when the rows hold
    // anything this reader leaves to SQLite (text or bytes in a field read, a row spilling onto
    // other pages, a page that is not as expected, more than capacity rows); values and count
    // then mean nothing.
    bool ReadRows(std::int64_t first, std::int64_t last, double* values, int capacity, int& count);

private:
    struct TImpl;
    explicit TTablePageReader(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> impl;
};

}  // namespace TableInternal
