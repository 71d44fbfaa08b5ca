/*
 * Reads and writes dBase III tables: a 32-byte header, one 32-byte descriptor per field, then
 * records of fixed length that begin with a deletion mark. ReadHeader works out the lengths and
 * field offsets from which later file positions are calculated. No file stays open between calls,
 * so the record count held here can lag behind the file; Append and Pack read it again. Delete
 * only marks a record, and Pack rewrites the table without the marked ones.
 */
#include "platform/dbase/DbfFile.h"

#include "platform/files/FileReplace.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>

namespace {

constexpr char EndOfFile = 0x1A;
constexpr char HeaderTerminator = 0x0D;
// Day numbers passed in and out as dates count from this day.
const QDate DayZero(1899, 12, 30);

void PutLE(QByteArray& bytes, int offset, quint32 value, int size)
{
    // Lowest byte first: 300 in two bytes becomes 2C 01.
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

quint32 GetLE(const QByteArray& bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint32(quint8(bytes.at(offset + i))) << (8 * i);
    // Going through quint8 keeps a byte above 7F from spreading its sign over the higher bytes.
    return value;
}

void StampDate(QByteArray& header)
{
    const QDate today = QDate::currentDate();
    // One byte holds the years since 1900, so 2024 is stored as 124.
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
}

QByteArray Encode1252(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

// The number with the field's decimals, or with as many as the field's width leaves room for,
// so a reader gets the number back; a number whose integer part is wider than the field cannot be
// kept and is refused.
QByteArray NumericCell(const TDbfField& field, double number)
{
    // With length 6 and 3 decimals, 1234.5 is tried as 1234.500 and 1234.50 before 1234.5 fits.
    for (int decimals = field.Decimals; decimals >= 0; --decimals) {
        const QByteArray cell = QByteArray::number(number, 'f', decimals);
        if (cell.size() <= field.Length)
            return cell;
    }
    throw EDbfError(QStringLiteral("The number %1 does not fit the %2 characters of field %3")
                        .arg(number)
                        .arg(field.Length)
                        .arg(field.Name));
}

QByteArray FormatValue(const TDbfField& field, const QVariant& value)
{
    QByteArray cell;
    if (value.isValid() && !value.isNull()) {
        switch (field.Type) {
        case TDbfFieldType::Character:
            cell = Encode1252(value.toString()).left(field.Length);
            break;
        case TDbfFieldType::Numeric:
            cell = NumericCell(field, value.toDouble()).rightJustified(field.Length, ' ');
            break;
        case TDbfFieldType::Date: {
            // Rounding down drops the time of day, before day zero as well: 1.75 gives 1899-12-31
            // and -0.5 gives 1899-12-29.
            const QDate date = DayZero.addDays(qint64(std::floor(value.toDouble())));
            cell = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            break;
        }
        case TDbfFieldType::Logical:
            cell = value.toBool() ? "T" : "F";
            break;
        }
    }
    // Gives exactly the field's length, since a longer or shorter cell would shift the fields
    // behind it. A null value becomes all blanks, whatever the type.
    return cell.leftJustified(field.Length, ' ', true);
}

}  // namespace

EDbfError::EDbfError(const QString& message) : std::runtime_error(message.toStdString()) {}

void TDbfFile::Create(const QString& path, const std::vector<TDbfField>& fields)
{
    // Starts at 1 for the deletion mark: fields of 10 and 8 characters make records of 19 bytes
    // and a header of 97.
    int recordLength = 1;
    for (const TDbfField& field : fields) {
        // Ten characters leave a zero byte in the 11-byte name slot, which is where ReadHeader
        // sees the name end.
        if (field.Name.isEmpty() || field.Name.size() > 10 || field.Length < 1 || field.Length > 254)
            throw EDbfError(QStringLiteral("Invalid dBase field %1").arg(field.Name));
        recordLength += field.Length;
    }
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    StampDate(bytes);
    PutLE(bytes, 4, 0, 4);
    PutLE(bytes, 8, quint32(headerLength), 2);
    PutLE(bytes, 10, quint32(recordLength), 2);
    for (const TDbfField& field : fields) {
        QByteArray descriptor(32, '\0');
        const QByteArray name = field.Name.toUpper().toLatin1();
        descriptor.replace(0, name.size(), name);
        descriptor[11] = char(field.Type);
        descriptor[16] = char(field.Length);
        descriptor[17] = char(field.Decimals);
        bytes += descriptor;
    }
    bytes += HeaderTerminator;
    bytes += EndOfFile;
    if (const QString error = ReplaceFileContents(path, bytes); !error.isEmpty())
        throw EDbfError(QStringLiteral("Cannot write %1: %2").arg(path, error));
}

TDbfFile::TDbfFile(const QString& path) : path(path)
{
    ReadHeader();
}

void TDbfFile::ReadHeader()
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDbfError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray head = file.read(32);
    // Only the low three bits are compared, so 0x83 is accepted like 0x03.
    if (head.size() < 32 || (quint8(head.at(0)) & 0x07) != 0x03)
        throw EDbfError(QStringLiteral("%1 is not a dBase III table").arg(path));
    recordCount = int(GetLE(head, 4, 4));
    headerLength = int(GetLE(head, 8, 2));
    recordLength = int(GetLE(head, 10, 2));
    // 33 is the fixed part plus the terminator; a header of 97 bytes gives two fields.
    const int fieldCount = (headerLength - 33) / 32;
    const QByteArray descriptors = file.read(qint64(fieldCount) * 32);
    if (fieldCount < 0 || descriptors.size() < fieldCount * 32)
        throw EDbfError(QStringLiteral("%1 has a damaged header").arg(path));
    fields.clear();
    offsets.clear();
    int offset = 1;
    for (int i = 0; i < fieldCount; ++i) {
        const QByteArray d = descriptors.mid(i * 32, 32);
        // A header can be longer than its list of fields; the terminator then ends the list early.
        if (d.at(0) == HeaderTerminator)
            break;
        TDbfField field;
        const int nameEnd = d.indexOf('\0');
        field.Name = QString::fromLatin1(d.left(nameEnd < 0 || nameEnd > 11 ? 11 : nameEnd));
        field.Type = TDbfFieldType(d.at(11));
        field.Length = quint8(d.at(16));
        field.Decimals = quint8(d.at(17));
        fields.push_back(field);
        offsets.push_back(offset);
        offset += field.Length;
    }
    // The offset is now the mark plus all field lengths. It may be less than the record length but
    // not more, or a field would reach into the next record.
    if (offset > recordLength)
        throw EDbfError(QStringLiteral("%1 has a damaged header").arg(path));
    // The header's count is cut to the whole records the file has room for: with a 97-byte header,
    // 19-byte records and a size of 147, a count of 5 becomes 2.
    const qint64 available = (file.size() - headerLength) / qMax(1, recordLength);
    if (recordCount > available)
        recordCount = int(qMax<qint64>(0, available));
}

int TDbfFile::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QByteArray TDbfFile::RawRecord(int record) const
{
    if (record < 0 || record >= recordCount)
        throw EDbfError(QStringLiteral("Record %1 outside %2").arg(record).arg(path));
    QFile file(path);
    // Calculated in 64 bits, so that positions beyond 2 GB do not overflow.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(headerLength) + qint64(record) * recordLength))
        throw EDbfError(QStringLiteral("Cannot read %1").arg(path));
    return file.read(recordLength);
}

bool TDbfFile::IsDeleted(int record) const
{
    return RawRecord(record).startsWith('*');
}

QString TDbfFile::Text(int record, int field) const
{
    if (field < 0 || field >= int(fields.size()))
        throw EDbfError(QStringLiteral("Unknown field %1 in %2").arg(field).arg(path));
    const QByteArray raw = RawRecord(record).mid(offsets[size_t(field)], fields[size_t(field)].Length);
    QStringDecoder decoder("windows-1252");
    QString text = decoder.decode(raw);
    // Trailing blanks are padding from FormatValue, so blanks that ended the stored text are lost
    // too. Numbers are padded on the left and trimmed on both sides below.
    while (text.endsWith(' '))
        text.chop(1);
    if (fields[size_t(field)].Type == TDbfFieldType::Numeric)
        text = text.trimmed();
    return text;
}

QString TDbfFile::Text(int record, const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EDbfError(QStringLiteral("Unknown field %1 in %2").arg(name, path));
    return Text(record, index);
}

double TDbfFile::Number(int record, const QString& name) const
{
    return NumberOf(Text(record, name));
}

double TDbfFile::NumberOf(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

double TDbfFile::Date(int record, const QString& name) const
{
    const QDate date = QDate::fromString(Text(record, name), QStringLiteral("yyyyMMdd"));
    // 19000101 gives 2; a blank or invalid date gives 0.
    return date.isValid() ? double(DayZero.daysTo(date)) : 0.0;
}

void TDbfFile::Append(const QVariantList& values)
{
    QByteArray record(1, ' ');
    // Fields without a value are written blank, and surplus values are ignored.
    for (size_t i = 0; i < fields.size(); ++i)
        record += FormatValue(fields[i], int(i) < values.size() ? values.at(int(i)) : QVariant());
    record = record.leftJustified(recordLength, ' ', true);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw EDbfError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    QByteArray head = file.read(32);
    if (head.size() < 32)
        throw EDbfError(QStringLiteral("%1 is not a dBase III table").arg(path));
    // Taken from the file, not from recordCount, so that records another writer has appended are
    // not overwritten.
    const int count = int(GetLE(head, 4, 4));
    // The record goes over the old end mark and brings a new one. It is written before the count,
    // so if this write fails the header still gives the old number of records.
    if (!file.seek(qint64(headerLength) + qint64(count) * recordLength) || file.write(record + EndOfFile) < 0)
        throw EDbfError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    PutLE(head, 4, quint32(count + 1), 4);
    StampDate(head);
    if (!file.seek(0) || file.write(head) != 32 || !file.flush())
        throw EDbfError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    recordCount = count + 1;
}

void TDbfFile::WriteAt(qint64 offset, const QByteArray& bytes)
{
    // ReadWrite keeps the existing contents, where WriteOnly alone would empty the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || file.write(bytes) != bytes.size() ||
        !file.flush())
        throw EDbfError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

void TDbfFile::SetValue(int record, const QString& name, const QVariant& value)
{
    const int field = FieldIndex(name);
    if (field < 0)
        throw EDbfError(QStringLiteral("Unknown field %1 in %2").arg(name, path));
    RawRecord(record); // range check
    // The value is formatted before the file is opened for writing, so a number that does not fit
    // throws and leaves the record as it was.
    WriteAt(qint64(headerLength) + qint64(record) * recordLength + offsets[size_t(field)],
            FormatValue(fields[size_t(field)], value));
}

void TDbfFile::Delete(int record)
{
    RawRecord(record); // range check
    // Only the mark changes; the fields stay readable and the record keeps its number until Pack.
    WriteAt(qint64(headerLength) + qint64(record) * recordLength, QByteArray(1, '*'));
}

void TDbfFile::Pack()
{
    ReadHeader(); // records another writer appended since this object read the header stay
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw EDbfError(QStringLiteral("Cannot open %1: %2").arg(path, in.errorString()));
    // The field descriptors are carried over byte for byte; only the count and the date change.
    QByteArray head = in.read(headerLength);
    QByteArray records;
    int kept = 0;
    for (int record = 0; record < recordCount; ++record) {
        const QByteArray raw = in.read(recordLength);
        // A short read stops here, before the table on disk has been touched.
        if (raw.size() != recordLength)
            throw EDbfError(QStringLiteral("Cannot read %1").arg(path));
        if (raw.startsWith('*'))
            continue;
        records += raw;
        ++kept;
    }
    in.close();
    PutLE(head, 4, quint32(kept), 4);
    StampDate(head);
    // The packed table replaces the old one only once it is whole on disk.
    if (const QString error = ReplaceFileContents(path, head + records + EndOfFile); !error.isEmpty())
        throw EDbfError(QStringLiteral("Cannot write %1: %2").arg(path, error));
    // Later records have moved up: if record 1 was dropped, the former record 2 is now 1, so
    // record numbers kept from before no longer hold.
    recordCount = kept;
}
