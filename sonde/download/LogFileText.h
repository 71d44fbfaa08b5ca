#pragma once

// A sonde log file as text, in one of three styles: 1 printable (fixed-width columns), 2
// spreadsheet (comma-separated, quoted), 3 plain (semicolons, fixed date and time formats). Style
// 0 keeps the records raw; above 3 counts as 3.

#include "sonde/download/LogRecords.h"
#include "sonde/protocol/QuorvaneSonde.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <memory>

enum TLogStyle : int { LogStyleRaw = 0, LogStylePrintable = 1, LogStyleSpreadsheet = 2, LogStylePlain = 3 };

inline int ClampLogStyle(int style) { return style > LogStylePlain ? LogStylePlain : style; }
// 5 bytes a parameter after 16 bytes of time and framing.
inline int DataRecordLength(int parameters) { return 5 * parameters + 16; }

// The short name, unit and value format of each parameter row of log file n.
struct TLogParameterText {
    QString Name, Unit, Format;
};
QList<TLogParameterText> LogParameterTexts(const TQuorvaneSonde& sonde, int n);

// The heading lines of log file n (0 and above 3 count as 3).
QStringList LogFileHeaderLines(const TQuorvaneSonde& sonde, int n, int style);

enum class TLogRecordKind { Data, Annotation, Ignored, Broken };

// Turns one record of log file n into its lines (styles 1 to 3). firstData is cleared by the
// first data record, before which style 1 writes the date line.
TLogRecordKind AppendLogRecordLines(const TQuorvaneSonde& sonde, int n, int style, const QByteArray& record,
                                    bool& firstData, QStringList& lines);

// A sonde object holding only what the texts of its log files need (identity, directory, the
// files' information and rows), for a view that outlives the sonde's later exchanges. No port.
std::unique_ptr<TQuorvaneSonde> LogTextSnapshot(const TQuorvaneSonde& sonde);

// The heading and every raw record (96 bytes an annotation, any other non-empty a data record).
QStringList LogRecordsToText(const QList<QByteArray>& raw, const TQuorvaneSonde& sonde, int n, int style);

// "Test:1" of "Fathomer / 0123" gives "Test1 [Fathomer - 0123].txt": characters that cannot
// stand in a file name are removed.
QString LogTextFileName(const QString& logFileName, const QString& sondeText);
// A name the user chose for a log text: without an extension ".txt" (printable) or ".csv"
// (spreadsheet) is added; any extension is kept.
QString LogTextSaveName(const QString& fileName, int style);
// Writes the lines (each ending CR LF) beside the target and renames it, so an earlier file is
// replaced only by a complete one. False when it could not be written.
bool SaveLogText(const QString& path, const QStringList& lines);
// Writes the lines only where no file of that name is yet, so that an incomplete text never
// takes the place of an earlier, perhaps complete one. False when it was not written.
bool SaveNewLogText(const QString& path, const QStringList& lines);
