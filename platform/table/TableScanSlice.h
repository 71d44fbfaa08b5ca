#pragma once

// One share of a table's rows for readers on several threads at once: a table held exclusively
// and walked in row-id order is cut into runs of consecutive row ids, run j holding the rows whose
// row ids lie in the j-th stretch of RunRowIds ids from the first row's on. Slice `slice` of
// `slices` reads the runs slice, slice + slices, slice + 2 × slices, ..., so the slices together
// hand over every row once and a reader that takes run j from slice j mod slices gets the table's
// order. Each slice reads through a read-only connection of its own (the table's holder keeps its
// lock), opened on the thread that reads; nothing may write the table while slices read it.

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
    TTableScanSlice(TTable& table, const QStringList& fields, int slice, int slices);
    ~TTableScanSlice();
    TTableScanSlice(const TTableScanSlice&) = delete;
    TTableScanSlice& operator=(const TTableScanSlice&) = delete;

    // Reads this slice's next run into values (fields.size() numbers a row, read as
    // TTableScan::ReadFloats reads them; room for RunRowIds rows) and sets count to its rows, 0
    // for a run whose rows were all deleted; false after the last run. A value that is no number
    // raises EDatabaseError(Corrupt) with count set to the rows before it.
    bool ReadRun(double* values, int& count);
    // Reads run `run` of the whole table, whichever slice it belongs to, as ReadRun reads one;
    // false when the table has no such run.
    bool ReadRunAt(qint64 run, double* values, int& count);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl;
};
