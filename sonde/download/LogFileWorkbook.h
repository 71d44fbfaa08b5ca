#pragma once

// A sonde log file's records as a spreadsheet workbook (.xlsx), beside its text styles.

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// One parameter of a sonde log file: its short name, its unit (already in the system's character
// set) and the format field its values are written with ("%6.2f").
struct TLogTableColumn {
    QString Name;
    QString Unit;
    QString Format;
};

// The records as a table: row 1 "Date / Time" and each parameter as "name [unit]", then record i
// in row i + 2. A remark record (96 bytes, byte 8 with bit 0x40) gives its text in column A; a
// data record its time and each parameter's value as a number in the format's decimals. An empty
// record, or one too short for the parameters, leaves its row empty. Returns the error text,
// empty on success; on an error the workbook is absent (an older file of that name stays).
QString ExportLogTableToExcel(const QList<QByteArray>& records, const std::vector<TLogTableColumn>& columns,
                              const QString& path);
