#pragma once

// A dBase III file as a script's table: the records in file order (deleted ones skipped), one
// record changed at a time in edit or append state and written by Post; moving on posts a
// change, closing drops it. dBase III knows texts, numbers, dates and logicals: integers are
// numbers without decimals, floats numbers with six, date-times dates (the time of day is not
// stored), and there are no index files.

#include "platform/dbase/DbfFile.h"
#include "script/env/functions/ScriptTable.h"

#include <map>
#include <optional>

class TDbfTableCursor : public IScriptTableCursor {
public:
    // Opens the file; raises EDbfError when it is missing or not a dBase III table.
    explicit TDbfTableCursor(const QString& path);

    // Writes an empty table for the definitions; raises when a field does not fit dBase III
    // (a name beyond ten characters, a text of 0 or more than 254 characters) or the file exists.
    static void Create(const QString& path, const std::vector<TFieldDef>& defs);
    // The file's fields as definitions.
    std::vector<TFieldDef> FieldDefs() const;

    bool Active() const override { return file.has_value(); }
    void Close() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override { return eof; }
    bool Bof() const override { return bof; }
    TVariant Value(const QString& field) override;
    void SetValue(const QString& field, const TVariant& value) override;
    void Edit() override;
    void Append() override;
    void Post() override;
    bool Locate(const QStringList& fields, const TVariant& value, int options) override;

private:
    enum class TState { Browse, Edit, Append };
    std::optional<TDbfFile> file;
    std::vector<int> records; // the live records, in file order
    int position = 0;         // index into records
    bool bof = true;
    bool eof = true;
    TState state = TState::Browse;
    std::map<int, TVariant> changes; // by field index

    TDbfFile& Open();
    void ReadRecords();
    void CheckBrowseMode();
    int FieldIndexOf(const QString& field) const;
    TVariant Stored(int record, int field) const;
    bool Matches(int record, int field, const TVariant& value, int options) const;
};
