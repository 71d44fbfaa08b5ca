/*
 * Tests the dBASE table class from both sides: tables are created and changed through TDbfFile,
 * then checked as raw bytes or read back through the same or a fresh object. The tables share the
 * fields of OdFields, so a header of 161 bytes and records of 40 recur in the offsets and sizes.
 * Misuse, or a file of another kind, has to end in EDbfError.
 */
#include "platform/dbase/DbfFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// With the deletion flag a record takes 1 + 10 + 8 + 20 + 1 = 40 bytes; a changed width shifts the
// offsets the tests spell out.
std::vector<TDbfField> OdFields()
{
    return {{"OD_MSNR", TDbfFieldType::Character, 10, 0}, {"OD_DATE", TDbfFieldType::Date, 8, 0},
            {"OD_WERT", TDbfFieldType::Numeric, 20, 6}, {"OD_OK", TDbfFieldType::Logical, 1, 0}};
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(DbfFile, EmptyTableHasTheDbase3Layout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PEGEL.dbf");
    TDbfFile::Create(path, OdFields());
    const QByteArray bytes = ReadAll(path);
    // 32 bytes of file header, 32 for each of the four fields, the byte that ends the field list
    // and the end-of-file byte: 162.
    ASSERT_EQ(bytes.size(), 32 + 4 * 32 + 1 + 1);
    EXPECT_EQ(quint8(bytes[0]), 0x03);
    EXPECT_EQ(bytes.mid(4, 4), QByteArray(4, '\0'));                  // no records
    EXPECT_EQ(quint8(bytes[8]) | quint8(bytes[9]) << 8, 161);          // header length
    EXPECT_EQ(quint8(bytes[10]) | quint8(bytes[11]) << 8, 1 + 10 + 8 + 20 + 1);
    EXPECT_EQ(bytes.mid(32, 11), QByteArray("OD_MSNR\0\0\0\0", 11));
    EXPECT_EQ(bytes[32 + 11], 'C');
    EXPECT_EQ(quint8(bytes[32 + 16]), 10);
    EXPECT_EQ(bytes[64 + 11], 'D');
    EXPECT_EQ(bytes[96 + 11], 'N');
    EXPECT_EQ(quint8(bytes[96 + 17]), 6);
    EXPECT_EQ(bytes[160], '\x0D');
    EXPECT_EQ(bytes[161], '\x1A');
}

TEST(DbfFile, AppendedRecordsReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    TDbfFile::Create(path, OdFields());
    {
        TDbfFile table(path);
        table.Append({QString::fromUtf8("Pegel \xc3\xa4"), 38413.0, 12.5, true});
        table.Append({QStringLiteral("0000000002"), QVariant(), -3.25, false});
    }
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), 161 + 2 * 40 + 1);
    // Header 161, deletion flag 1, six characters of "Pegel ": the umlaut, two bytes in UTF-8, is
    // one byte in the file.
    EXPECT_EQ(bytes.at(161 + 1 + 6), char(0xE4));  // Windows-1252
    // Days count from 1899-12-30, so 38413 is 2 March 2005; the date follows the flag and the ten
    // characters of text.
    EXPECT_EQ(bytes.mid(161 + 11, 8), "20050302");
    EXPECT_EQ(bytes.right(1), "\x1A");

    TDbfFile table(path);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Text(0, "od_msnr"), QString::fromUtf8("Pegel \xc3\xa4"));
    EXPECT_EQ(table.Date(0, "OD_DATE"), 38413.0);
    EXPECT_EQ(table.Text(0, "OD_WERT"), "12.500000");
    EXPECT_EQ(table.Text(0, "OD_OK"), "T");
    EXPECT_EQ(table.Date(1, "OD_DATE"), 0.0);
    EXPECT_DOUBLE_EQ(table.Number(1, "OD_WERT"), -3.25);
    EXPECT_FALSE(table.IsDeleted(1));
    EXPECT_THROW(table.Text(2, "OD_WERT"), EDbfError);
}

// A number wider than its field with all its decimals keeps as many as fit, so it reads back as
// the number; one whose integer part does not fit is refused, never written as stars.
TEST(DbfFile, NumbersWiderThanTheirFieldKeepTheirValueOrAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    TDbfFile::Create(path, OdFields());
    TDbfFile table(path);
    // With six decimals 1e13 needs 14 + 1 + 6 = 21 characters, one over the width, so one decimal
    // goes; the negative number takes exactly 20 with its sign.
    const struct {
        double Value;
        const char* Cell;
    } kept[] = {{1e13, "10000000000000.00000"}, {-123456789012.25, "-123456789012.250000"}};
    for (const auto& c : kept) {
        table.Append({QString("x"), QVariant(), c.Value, true});
        EXPECT_EQ(table.Text(table.RecordCount() - 1, "OD_WERT"), c.Cell);
        EXPECT_DOUBLE_EQ(table.Number(table.RecordCount() - 1, "OD_WERT"), c.Value);
    }
    // 1e20 has 21 digits, -1e19 has 20 and a sign: neither fits even without decimals.
    EXPECT_THROW(table.Append({QString("x"), QVariant(), 1e20, true}), EDbfError);
    EXPECT_THROW(table.SetValue(0, "OD_WERT", -1e19), EDbfError);
    EXPECT_EQ(table.Text(0, "OD_WERT"), "10000000000000.00000");
    EXPECT_EQ(TDbfFile(path).RecordCount(), 2);
}

TEST(DbfFile, RejectsFilesThatAreNotDbaseTables)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.dbf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    EXPECT_THROW(TDbfFile{path}, EDbfError);
    EXPECT_THROW(TDbfFile{dir.filePath("missing.dbf")}, EDbfError);
}

TEST(DbfFile, EditedAndDeletedRecordsAndPack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.dbf");
    TDbfFile::Create(path, OdFields());
    TDbfFile table(path);
    for (const char* name : {"A", "B", "C"})
        table.Append({QString(name), 38413.0, 1.0, true});
    table.SetValue(1, "OD_MSNR", QStringLiteral("BB"));
    table.SetValue(1, "OD_DATE", QVariant());
    // Deleting only marks the record; the others keep their indexes until Pack.
    table.Delete(0);
    EXPECT_TRUE(table.IsDeleted(0));
    EXPECT_EQ(table.Text(1, "OD_MSNR"), "BB");
    EXPECT_EQ(table.Date(1, "OD_DATE"), 0.0);
    EXPECT_THROW(table.SetValue(3, "OD_MSNR", QStringLiteral("X")), EDbfError);
    EXPECT_THROW(table.SetValue(1, "NOPE", QStringLiteral("X")), EDbfError);

    // A row another writer appended meanwhile survives the pack.
    TDbfFile(path).Append({QStringLiteral("D"), 38414.0, 2.0, false});
    // Pack drops A and moves the rest up: BB, C, D. D came through another object, so the row
    // count has to follow the file.
    table.Pack();
    ASSERT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.Text(0, "OD_MSNR"), "BB");
    EXPECT_EQ(table.Text(2, "OD_MSNR"), "D");
    EXPECT_FALSE(table.IsDeleted(0));
    EXPECT_EQ(ReadAll(path).size(), 161 + 3 * 40 + 1);
    EXPECT_EQ(TDbfFile(path).RecordCount(), 3);
}
