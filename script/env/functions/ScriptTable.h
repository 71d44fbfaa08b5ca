#pragma once

// The table behind a script's TTable object: a table of the platform's desktop-table stand-in or,
// for a ".DBF" file, a dBase III file. Both answer the same cursor calls; failures of either
// raise exceptions the script can catch.

#include "platform/table/Table.h"
#include "script/engine/base/Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// An open table as the script class moves through and changes it.
class IScriptTableCursor {
public:
    virtual ~IScriptTableCursor() = default;
    virtual bool Active() const = 0;
    virtual void Close() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    // The field's value in the current record; none for an empty value or an unknown field.
    virtual TVariant Value(const QString& field) = 0;
    // Sets a field of the record being edited or appended.
    virtual void SetValue(const QString& field, const TVariant& value) = 0;
    virtual void Edit() = 0;
    virtual void Append() = 0;
    virtual void Post() = 0;
    // Moves to the first record whose fields hold the values (TLocateOption bits).
    virtual bool Locate(const QStringList& fields, const TVariant& value, int options) = 0;
};

// A text longer than its String field is refused whole, with an error the script catches, rather
// than stored cut.
void CheckFieldFits(const TFieldDef& def, const QString& text);

class TScriptTable {
public:
    TScriptTable();
    ~TScriptTable();

    // What CreateTable makes; Open fills them from the table it opened.
    std::vector<TFieldDef> FieldDefs;
    std::vector<TIndexDef> IndexDefs;

    // Opens the file (a ".DBF" file as a dBase table); false on any failure, the table closed.
    bool Open(const QString& fileName);
    void Close();
    // Creates the table file from the definitions: a dBase table for the type "DBASE" (the
    // extension ".DBF" added to a name without one), else a table of the stand-in. An existing
    // table is never replaced.
    void CreateTable(const QString& fileName, const QString& tableType);

    // The open table, or a closed one that refuses to move and change.
    IScriptTableCursor& Cursor() { return *cursor; }

private:
    std::unique_ptr<IScriptTableCursor> cursor;
};
