#pragma once

// Minimal dBase III files (.dbf) for the tables this system exchanges with other programs:
// create with a field list, append, edit and delete records, pack, read records. Texts are Windows-1252, dates
// "YYYYMMDD", numbers right-aligned decimal text, logicals "T"/"F"; no memo fields, no index.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

class EDbfError : public std::runtime_error {
public:
    explicit EDbfError(const QString& message);
};

enum class TDbfFieldType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L' };

struct TDbfField {
    QString Name;  // at most 10 characters
    TDbfFieldType Type = TDbfFieldType::Character;
    int Length = 0;
    int Decimals = 0;
};

class TDbfFile {
public:
    // Writes an empty table (replacing a file of that name). Raises EDbfError.
    static void Create(const QString& path, const std::vector<TDbfField>& fields);

    // Reads the header; raises EDbfError when the file is missing or not a dBase III table.
    explicit TDbfFile(const QString& path);

    const std::vector<TDbfField>& Fields() const { return fields; }
    int FieldIndex(const QString& name) const;  // case-insensitive; -1 when unknown
    int RecordCount() const { return recordCount; }

    bool IsDeleted(int record) const;
    // The stored text of a field, trailing blanks removed (leading blanks of numbers too).
    QString Text(int record, int field) const;
    QString Text(int record, const QString& name) const;
    double Number(int record, const QString& name) const;
    // A numeric field's text as its number: 0 when it is empty or no finite number ("nan", "inf").
    static double NumberOf(const QString& text);
    // TDateTime of a date field; 0 when empty.
    double Date(int record, const QString& name) const;

    // Appends one record. Values by field: QString for C, double/int for N, TDateTime (double)
    // for D, bool for L; a null or missing value stores blanks. Raises EDbfError.
    void Append(const QVariantList& values);
    // Rewrites one field of a record, value as for Append. Raises EDbfError.
    void SetValue(int record, const QString& name, const QVariant& value);
    // Marks a record deleted; it stays in the file until Pack.
    void Delete(int record);
    // Removes the deleted records physically; the file is replaced only once the packed copy is
    // complete on disk. Raises EDbfError.
    void Pack();

private:
    QString path;
    std::vector<TDbfField> fields;
    std::vector<int> offsets;  // of each field inside a record, after the deletion flag
    int headerLength = 0;
    int recordLength = 0;
    int recordCount = 0;
    QByteArray RawRecord(int record) const;
    void WriteAt(qint64 offset, const QByteArray& bytes);
    void ReadHeader();
};
