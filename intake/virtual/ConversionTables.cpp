/*
 * Turns a time and a key value into converted outputs. Once LoadValidityList has filled the list,
 * Begin or OpenAt picks the entry for a time and loads its table into memory, Advance moves to
 * later entries as a computation goes forward, and Lookup interpolates in the loaded rows. The
 * scans over the dates need them ascending and the search in Lookup needs the rows ordered by key,
 * so both loaders set the index field before reading.
 */
#include "intake/virtual/ConversionTables.h"

#include "core/base/DateHelpers.h"
#include "core/base/NumericHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <algorithm>

bool LoadValidityList(const QString& folder, const QString& tableName, int workspace, TValidityList& list)
{
    // Emptied first, so that a list that cannot be opened leaves no dates of an earlier load
    // behind.
    list = TValidityList();
    auto table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly, false);
    if (!table)
        return false;
    table->SetIndexFieldNames({QStringLiteral("VDATE")});
    for (table->First(); !table->Eof() && list.Count() < MaxValidityDates; table->Next()) {
        list.Dates.push_back(table->FieldByName(QStringLiteral("VDATE")).AsDateTime());
        list.Tables.push_back(table->FieldByName(QStringLiteral("INDEX")).AsInteger());
    }
    return true;
}

QString ConversionTableName(const QString& prefix, int number)
{
    return prefix + (number < 1000 ? IntToZeroPadded(number, 3) : QString::number(number));
}

bool TConversionTable::Load(const QString& folder, const QString& tableName, const QString& keyField,
                            const QStringList& outputFields, int workspace)
{
    rows.clear();
    // The rows are read in key order whether or not the table carries its key index.
    auto table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly, false);
    if (!table)
        return false;
    table->SetIndexFieldNames({keyField});
    for (table->First(); !table->Eof(); table->Next()) {
        TRow row;
        row.Key = table->FieldByName(keyField).AsFloat();
        for (const QString& field : outputFields)
            row.Outputs.push_back(table->FieldByName(field).AsFloat());
        rows.push_back(std::move(row));
    }
    // A table that opens but has no rows also counts as failed; after a success Lookup has at
    // least one row.
    return !rows.empty();
}

std::vector<double> TConversionTable::Lookup(double v) const
{
    if (rows.empty())
        return {};
    auto found = std::lower_bound(rows.begin(), rows.end(), v,
                                  [](const TRow& row, double key) { return row.Key < key; });
    if (found == rows.end())
        --found;
    // A single row has no neighbour to draw a line to, so its outputs hold whatever v is.
    if (float(found->Key) == float(v) || rows.size() == 1)
        return found->Outputs;
    // With keys 10, 20 and 30, v = 14 finds 20 and pairs it with 10. Outside the keys the end pair
    // is extended: v = 5 uses 10 and 20, v = 35 uses 30 and 20.
    const TRow& other = found == rows.begin() ? *(found + 1) : *(found - 1);
    std::vector<double> outputs(found->Outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i] = InterpolateLinear(found->Outputs[i], other.Outputs[i], found->Key, other.Key, v);
    return outputs;
}

TDatedConversion::TDatedConversion(const QString& folder, const QString& prefix, const QString& keyField,
                                   const QStringList& outputFields, int workspace)
    : folder(folder), prefix(prefix), keyField(keyField), outputFields(outputFields), workspace(workspace)
{
}

bool TDatedConversion::OpenIndex(int index)
{
    current = index;
    return Table.Load(folder, ConversionTableName(prefix, List.Tables[size_t(index - 1)]), keyField,
                      outputFields, workspace);
}

bool TDatedConversion::Begin(double& start, double end, bool moveStartToFirstDate)
{
    if (List.Count() == 0)
        return false;
    // The count of dates before start is also the 1-based position of the last of them: dates 10,
    // 20, 30 and start 25 give 2, the table from date 20.
    int before = 0;
    while (before < List.Count() && TimeBefore(List.Dates[size_t(before)], start))
        ++before;
    if (before == 0) {
        if (!TimeAfter(end, List.Dates[0]))
            return false;
        before = 1;
        if (moveStartToFirstDate)
            start = List.Dates[0];
    }
    return OpenIndex(before);
}

bool TDatedConversion::Advance(double stamp)
{
    int index = current;
    // As current is 1-based, it is also the vector index of the next entry. Several dates passed
    // at once load just the last one's table; none passed means no reload.
    while (index < List.Count() && !TimeAfter(List.Dates[size_t(index)], stamp))
        ++index;
    return index == current || OpenIndex(index);
}

bool TDatedConversion::OpenAt(double time)
{
    int index = 1;
    while (index < List.Count() && TimeBefore(List.Dates[size_t(index)], time))
        ++index;
    return List.Count() > 0 && OpenIndex(index);
}
