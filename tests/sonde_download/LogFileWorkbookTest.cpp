/*
 * Checks the export of log records to an Excel workbook by a round trip. Hand-built records go
 * through ExportLogTableToExcel into a temporary file, and the sheet is then read back through
 * Python as lines of text to compare. The two record builders set just the bytes the test needs
 * and leave the others zero.
 */
#include "sonde/download/LogFileWorkbook.h"

#include "core/base/LangTexts.h"
#include "tests/support/SheetReadBack.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class LogFileWorkbook : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SheetReaderPython().isEmpty())
            GTEST_SKIP() << "python3 with openpyxl is needed to read workbooks back";
    }

    QString Path() const { return out.filePath(QStringLiteral("log.xlsx")); }
    QStringList Rows() const { return ReadSheetRows(Path()); }

    QTemporaryDir out;
};

// A data record of the sonde's log: framing, the time at byte 10, then per parameter a quality
// byte and a 4-byte float.
QByteArray LogDataRecord(qint32 sondeTime, const std::vector<float>& values)
{
    QByteArray record(16 + 5 * int(values.size()), '\0');
    // Two bytes follow the last value: with two values the record has 26 bytes, the floats at 15
    // and 20 and their quality bytes at 14 and 19.
    qToLittleEndian(sondeTime, record.data() + 10);
    for (size_t k = 0; k < values.size(); ++k)
        qToLittleEndian(values[k], record.data() + 15 + 5 * k);
    return record;
}

QByteArray LogRemarkRecord(const QByteArray& text)
{
    QByteArray record(96, '\0');
    record[8] = 0x40;
    record.replace(13, text.size(), text);
    return record;
}

TEST_F(LogFileWorkbook, ValuesInTheirFormatsAndARemark)
{
    const std::vector<TLogTableColumn> columns = {{"Temp", "°C", "%6.2f"}, {"Cond", "mS/cm", "%5.1f"}};
    const qint32 noon = 1588420800; // 2020-05-02 12:00:00
    // The empty record and the 20 zero bytes give no row, so five records make three rows under
    // the header. 7.04 in "%5.1f" comes back as 7 because the value itself is rounded, not just
    // its display.
    const QList<QByteArray> records = {LogDataRecord(noon, {12.25f, 7.04f}), QByteArray(),
                                       LogRemarkRecord("Sonde gereinigt"),
                                       LogDataRecord(noon + 900, {-1.5f, 0.f}), QByteArray(20, '\0')};
    EXPECT_EQ(ExportLogTableToExcel(records, columns, Path()), "");
    EXPECT_EQ(Rows().join('\n').toStdString(),
              QStringList({LangText(956) + " | Temp [°C] | Cond [mS/cm]",
                           "2020-05-02 12:00:00 | 12.25{0.00} | 7{0.0}", "Sonde gereinigt",
                           "2020-05-02 12:15:00 | -1.5{0.00} | 0{0.0}"})
                  .join('\n')
                  .toStdString());
}

} // namespace
