#pragma once

// The job tables EXP_JOBS, SCR_JOBS and BAT_JOBS in the program data folder: one row per
// configurable job, found by JOBINDEX; and the dependency table JOB_DEPS.

#include <QString>
#include <memory>

class TTable;

// Table name of a table-backed kind (2 SCR_JOBS, 3 EXP_JOBS, 5 BAT_JOBS); empty for others.
QString JobTableName(int kind);
// Whether a table of the program data folder is there, readable or not.
bool ProgramDataTableExists(const QString& name);
// Opens a table of the program data folder; null when it is missing or cannot be opened.
std::unique_ptr<TTable> OpenProgramDataTable(const QString& name);
// Opens the kind's table; null when it is missing or cannot be opened (reported by the opener).
std::unique_ptr<TTable> OpenJobTable(int kind);
// Moves to the row whose JOBINDEX is index; false when there is none.
bool LocateJobRow(TTable& table, int index);
// The smallest JOBINDEX 0..999 not in the kind's table; 10000 when the table cannot be opened
// or every index is taken.
int FindFreeJobIndex(int kind);
