#pragma once

// The dated conversion tables of table and ETA sensors: a validity list (from each date on,
// table number n applies) and the tables themselves, read once into memory and looked up with
// linear interpolation between neighbouring rows (the two end rows extrapolate).

#include <QString>
#include <QStringList>
#include <vector>

// Dates in ascending order with their table numbers; at most 1000 are kept.
struct TValidityList {
    std::vector<double> Dates;
    std::vector<int> Tables;
    int Count() const { return int(Dates.size()); }
};

constexpr int MaxValidityDates = 1000;

// Reads VDATE and INDEX of the list table in the folder; false when it cannot be opened.
bool LoadValidityList(const QString& folder, const QString& tableName, int workspace, TValidityList& list);

// prefix + the table number with at least three digits ("STABT" 7 -> "STABT007").
QString ConversionTableName(const QString& prefix, int number);

class TConversionTable {
public:
    // Reads the key column and the output columns, ordered by key; false when the table cannot
    // be opened. Database errors other than a missing or locked table propagate.
    bool Load(const QString& folder, const QString& tableName, const QString& keyField,
              const QStringList& outputFields, int workspace);
    // The outputs at key v: the row whose key equals v (as single-precision numbers), else the
    // line through the first row with a key not below v and its neighbour.
    std::vector<double> Lookup(double v) const;

private:
    struct TRow {
        double Key = 0;
        std::vector<double> Outputs;
    };
    std::vector<TRow> rows;
};

// The table in force while a period is computed: chosen at its start, and advanced at each new
// day while a later validity date is not after the day's first stamp.
class TDatedConversion {
public:
    TDatedConversion(const QString& folder, const QString& prefix, const QString& keyField,
                     const QStringList& outputFields, int workspace);

    // Chooses and opens the table for start; false when nothing is to be computed (an empty
    // list, a period before the first date, or a table that cannot be opened). With
    // moveStartToFirstDate, a start before the first date becomes that date.
    bool Begin(double& start, double end, bool moveStartToFirstDate);
    // false when the table of a later date cannot be opened.
    bool Advance(double stamp);
    // The table in force at a time (the first one when every date is later); false when none
    // can be opened.
    bool OpenAt(double time);

    TValidityList List;
    TConversionTable Table;

private:
    bool OpenIndex(int index);

    QString folder;
    QString prefix;
    QString keyField;
    QStringList outputFields;
    int workspace;
    int current = 0; // 1-based index into the list; 0 none
};
