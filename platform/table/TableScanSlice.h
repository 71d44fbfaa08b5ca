#pragma once

// The runs of a table for readers on several threads at once: a table held exclusively and walked
// in row-id order is cut into runs of consecutive row ids, run j holding the rows whose row ids lie
// in the j-th stretch of RunRowIds ids from the first row's on, so readers that hand over runs
// 0, 1, 2, ... in turn give the table's order. Each reader reads through a read-only connection
// of its own (the table's holder keeps its lock), opened on the thread that reads; while any
// slice of the table lives, the table refuses to write (ETableError).

#include "platform/table/Table.h"

#include <memory>

class TTableScanSlice {
public:
    static constexpr int RunRowIds = 4096;

    // Whether the table can be read in slices: held exclusively, walked by row id, and nothing
    // written but not committed (another connection sees only the file).
    static bool Possible(TTable& table);

    // fields: numeric fields of the open table; ETableError for an unknown or a text field, or a
    // table that cannot be read in slices. Reads the bounds of the rows through the table's own
    // connection, so it is made on the table's thread.
    TTableScanSlice(TTable& table, const QStringList& fields);
    ~TTableScanSlice();
    TTableScanSlice(const TTableScanSlice&) = delete;
    TTableScanSlice& operator=(const TTableScanSlice&) = delete;

    // Reads run `run` into values (fields.size() numbers a row, read as TTableScan::ReadFloats
    // reads them; room for RunRowIds rows) and sets count to its rows, 0 for a run whose rows
    // were all deleted; false when the table has no such run. A value that is no number raises
    // EDatabaseError(Corrupt) with count set to the rows before it.
    bool ReadRunAt(qint64 run, double* values, int& count);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};
