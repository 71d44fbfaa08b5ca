/*
 * Turns a sonde's raw log records into plain, printable or spreadsheet text and writes it to disk.
 * The header comes first, then each record is appended by its length as an annotation or a data
 * line; both take their columns from the same parameter rows, so number and order agree. The
 * caller carries the first-data flag from record to record. Saving either replaces an existing
 * file or refuses to touch it.
 */
#include "sonde/download/LogFileText.h"

#include "core/base/DateHelpers.h"
#include "core/series/ValueReaders.h"
#include "platform/files/FileReplace.h"
#include "sonde/protocol/SondeEncodings.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <cmath>

namespace {

// Inner quotes are doubled, as CSV readers expect: a"b becomes "a""b".
QString Quoted(const QString& text) { return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"'); }

QString HhNnSs(TDateTime t)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// Digits of value, zero-padded to the width, written from at.
void PutDigits(QChar* at, int value, int width)
{
    // Filled from the right: 7 at width 2 gives "07". Digits beyond the width are dropped, 12345
    // at width 4 giving "2345", so the caller checks the range first.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = QChar(u'0' + value % 10);
}

// "YYYYMMDD;hh:mm:ss", the plain style's date and time of a record, from one decoding without
// format parsing: a download writes one for every record.
QString PlainDateAndTime(TDateTime t)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    // The year has just four places below; other years take the slower formatting.
    if (y < 0 || y > 9999)
        return FormatYYYYMMDD(t) + QLatin1Char(';') + HhNnSs(t);
    // 8 digits, a semicolon and 8 characters of time make 17. The text starts uninitialized, so
    // every position from 0 to 16 has to be written.
    QString text(17, Qt::Uninitialized);
    QChar* at = text.data();
    PutDigits(at, y, 4);
    PutDigits(at + 4, mo, 2);
    PutDigits(at + 6, d, 2);
    at[8] = QLatin1Char(';');
    PutDigits(at + 9, h, 2);
    at[11] = QLatin1Char(':');
    PutDigits(at + 12, mi, 2);
    at[14] = QLatin1Char(':');
    PutDigits(at + 15, s, 2);
    return text;
}

QString OemField(const QByteArray& row, int offset, int width)
{
    QByteArray field = row.mid(offset, width);
    // Leading zero bytes go first, otherwise the cut at the first zero would empty the field. The
    // bytes 0, 0, "pH", 0, "x" give "pH".
    while (field.startsWith('\0'))
        field.remove(0, 1);
    if (const qsizetype zero = field.indexOf('\0'); zero >= 0)
        field.truncate(zero);
    return SondeOemText(field).trimmed();
}

// A setup row's value as a sonde time; 0 when the row is absent.
TDateTime SetupTime(const TQuorvaneSonde& sonde, int n, const QString& group)
{
    // Rows count from 1, so the test for a found row comes before the access at row - 1.
    const int row = sonde.FindLogSetupRow(n, group);
    const std::int32_t value = row > 0 ? std::int32_t(ReplyUInt32(sonde.LogFiles[size_t(n - 1)].SetupRows[row - 1], 66)) : 0;
    return SondeTimeToDateTime(value);
}

void AppendDateAndTime(QStringList& lines, int style, const QString& what, TDateTime t)
{
    if (style == LogStylePlain) {
        lines << what + QStringLiteral(" Date : ") + FormatYYYYMMDD(t) << what + QStringLiteral(" Time : ") + HhNnSs(t);
        return;
    }
    const QString date = what + QStringLiteral(" Date (") + GetUserDateFormat() + QStringLiteral(") : ") + FormatDateUser(t);
    const QString time = what + QStringLiteral(" Time (") + GetUserTimeFormat() + QStringLiteral(") : ") + FormatTimeUser(t);
    lines << (style == LogStyleSpreadsheet ? Quoted(date) : date) << (style == LogStyleSpreadsheet ? Quoted(time) : time);
}

void AppendDuration(QStringList& lines, int style, const QString& what, TDateTime t)
{
    if (style == LogStylePlain)
        lines << what + QStringLiteral(" : ") + HhNnSs(t);
    else
        lines << what + QStringLiteral(" (") + GetUserTimeFormat() + QStringLiteral(") : ") + FormatTimeUser(t);
}

QString ValueText(const QByteArray& row, const QByteArray& record, int k, int style)
{
    QString text = FormatSondeValue(ReplyText(row, 100, 9), LogRecordValue(record, k)).trimmed();
    // In the plain style a decimal comma may stay, since semicolons part its columns. The other
    // styles get a point: "7,25" becomes "7.25".
    if (style != LogStylePlain) {
        if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0)
            text[comma] = QLatin1Char('.');
    }
    return text;
}

// The cell is seven characters wide, six for the value and one for the quality. "7.25" without a
// code becomes "  7.25 ", and "1234.567" is cut to "1234.5". A code longer than one character
// replaces the value with a dash and keeps only its first letter.
QString PrintableCell(const QString& value, const QString& quality)
{
    if (quality.size() > 1)
        return QStringLiteral("-").rightJustified(6) + quality.left(1);
    return value.left(6).rightJustified(6) + (quality.isEmpty() ? QStringLiteral(" ") : quality);
}

}  // namespace

// A log file number out of range gives an empty list, which leaves the header without parameter
// columns.
QList<TLogParameterText> LogParameterTexts(const TQuorvaneSonde& sonde, int n)
{
    QList<TLogParameterText> texts;
    if (n >= 1 && n <= SondeMaxLogFiles)
        for (const QByteArray& row : sonde.LogFiles[size_t(n - 1)].ParameterRows)
            texts << TLogParameterText{OemField(row, 41, 9), OemField(row, 50, 9), ReplyText(row, 100, 9)};
    return texts;
}

QStringList LogFileHeaderLines(const TQuorvaneSonde& sonde, int n, int style)
{
    // Raw and unknown styles are written as plain, settled here so that the helpers and switches
    // below see one of the three text styles.
    if (style <= LogStyleRaw || style > LogStylePlain)
        style = LogStylePlain;
    QStringList lines;
    const TModBusKomObj& link = sonde.Link;
    if (style == LogStylePlain)
        lines << QStringLiteral("Device : ") + link.Model + QStringLiteral(" (Serial No. ") + link.SerialNumber + QLatin1Char(')');
    else
        lines << link.Model + QLatin1Char(' ') + link.SerialNumber;
    const QString name = QStringLiteral("Log File Name : ") + sonde.LogFileName(n).trimmed();
    lines << (style == LogStyleSpreadsheet ? Quoted(name) : name);
    AppendDateAndTime(lines, style, QStringLiteral("Setup"), sonde.LogFileCreated(n));
    // A setup row that is absent still gives its lines, from time 0, so the header has 15 lines in
    // every style.
    AppendDateAndTime(lines, style, QStringLiteral("Starting"), SetupTime(sonde, n, QStringLiteral("Start DT")));
    AppendDateAndTime(lines, style, QStringLiteral("Stopping"), SetupTime(sonde, n, QStringLiteral("Stop DT")));
    AppendDuration(lines, style, QStringLiteral("Interval"), SetupTime(sonde, n, QStringLiteral("Interval")));
    AppendDuration(lines, style, QStringLiteral("Sensor warmup"), SetupTime(sonde, n, QStringLiteral("Sensor")));
    AppendDuration(lines, style, QStringLiteral("Circltr warmup"), SetupTime(sonde, n, QStringLiteral("Circltr")));
    lines << QString();
    QString heading, units;
    switch (style) {
    case LogStylePrintable:
        heading = QStringLiteral("  Time   ");
        units = GetUserTimeFormat().leftJustified(9);
        break;
    case LogStyleSpreadsheet:
        // The empty third column matches the one in each data line, and each parameter takes two
        // columns, value and quality: two parameters make 3 + 2 * 2 = 7.
        heading = QStringLiteral("\"Date\",\"Time\",\"\"");
        units = Quoted(GetUserDateFormat()) + QLatin1Char(',') + Quoted(GetUserTimeFormat()) + QStringLiteral(",\"\"");
        break;
    default:
        heading = QStringLiteral("Date;Time");
        units = QStringLiteral("YYYYMMDD;hh:mm:ss");
        break;
    }
    for (const TLogParameterText& parameter : LogParameterTexts(sonde, n)) {
        switch (style) {
        case LogStylePrintable:
            heading += parameter.Name.rightJustified(7);
            units += parameter.Unit.rightJustified(7);
            break;
        case LogStyleSpreadsheet:
            heading += QLatin1Char(',') + Quoted(parameter.Name) + QStringLiteral(",\"\"");
            units += QLatin1Char(',') + Quoted(parameter.Unit) + QStringLiteral(",\"\"");
            break;
        default:
            heading += QLatin1Char(';') + parameter.Name;
            units += QLatin1Char(';') + parameter.Unit;
            break;
        }
    }
    lines << heading << units << QString();
    return lines;
}

// The log file number must be valid here, since it indexes LogFiles unchecked. The result tells
// what the record was; lines grow only for annotations and data.
TLogRecordKind AppendLogRecordLines(const TQuorvaneSonde& sonde, int n, int style, const QByteArray& record,
                                    bool& firstData, QStringList& lines)
{
    const int parameters = sonde.LogParameterCount(n);
    if (record.size() == AnnotationRecordLength) {
        if (!IsAnnotationRecord(record))
            return TLogRecordKind::Ignored;
        const QString text = AnnotationText(record);
        lines << (style == LogStyleSpreadsheet ? Quoted(text) : text);
        return TLogRecordKind::Annotation;
    }
    // The length is checked before any value is read, so a short record is never indexed past its
    // end.
    if (record.size() != DataRecordLength(parameters))
        return TLogRecordKind::Broken;
    const TDateTime t = LogRecordTime(record);
    // Printable data lines carry only the time, so the date is written once above the first of
    // them. Annotations return earlier and leave the flag set.
    if (firstData && style == LogStylePrintable)
        lines << QStringLiteral("Date (") + GetUserDateFormat() + QStringLiteral(") : ") + FormatDateUser(t);
    firstData = false;
    QString line;
    switch (style) {
    case LogStylePrintable: line = FormatTimeUser(t) + QStringLiteral("    "); break;
    case LogStyleSpreadsheet: line = FormatDateUser(t) + QLatin1Char(',') + FormatTimeUser(t) + QStringLiteral(",\"\""); break;
    default: line = PlainDateAndTime(t); break;
    }
    const QList<QByteArray>& rows = sonde.LogFiles[size_t(n - 1)].ParameterRows;
    line.reserve(line.size() + 16 * parameters);
    for (int k = 0; k < parameters; ++k) {
        // Relies on the parameter count not exceeding the parameter rows.
        const QString value = ValueText(rows[k], record, k, style);
        // The plain style writes values only; quality codes appear in the other two.
        if (style != LogStylePrintable && style != LogStyleSpreadsheet) {
            line += QLatin1Char(';');
            line += value;
            continue;
        }
        // Values are 5 bytes apart, so the quality byte of parameter 0 is at 14 and that of
        // parameter 2 at 24.
        const QString quality = QualityCodeText(ReplyByte(record, 14 + 5 * k));
        if (style == LogStylePrintable)
            line += PrintableCell(value, quality);
        else
            line += QLatin1Char(',') + Quoted(value) + QLatin1Char(',') + Quoted(quality);
    }
    lines << line;
    return TLogRecordKind::Data;
}

// Copies what the text functions read into a sonde object with a link of its own, so text can be
// made apart from the original. A field that the formatting starts to read has to be copied here
// too.
std::unique_ptr<TQuorvaneSonde> LogTextSnapshot(const TQuorvaneSonde& sonde)
{
    auto copy = std::make_unique<TQuorvaneSonde>(sonde.Link.Port, QString(), QString());
    copy->Link.Model = sonde.Link.Model;
    copy->Link.SerialNumber = sonde.Link.SerialNumber;
    copy->DirectoryRead = sonde.DirectoryRead;
    copy->Directory = sonde.Directory;
    copy->LogFileCount = sonde.LogFileCount;
    copy->LogFiles = sonde.LogFiles;
    return copy;
}

QStringList LogRecordsToText(const QList<QByteArray>& raw, const TQuorvaneSonde& sonde, int n, int style)
{
    QStringList lines = LogFileHeaderLines(sonde, n, style);
    bool firstData = true;
    // Empty entries are skipped, and the flag outlives the loop's steps so that only the first
    // data record gets the date line.
    for (const QByteArray& record : raw)
        if (!record.isEmpty())
            AppendLogRecordLines(sonde, n, style, record, firstData, lines);
    return lines;
}

QString LogTextFileName(const QString& logFileName, const QString& sondeText)
{
    // Slashes in the sonde text become dashes before the forbidden characters are removed, while
    // those in the log file name simply vanish: "Well/1" and "X 3/4" give "Well1 [X 3-4].txt". No
    // path separator is left, so the result can follow a folder.
    QString name = logFileName + QStringLiteral(" [") + QString(sondeText).replace(QLatin1Char('/'), QLatin1Char('-')).trimmed() +
                   QStringLiteral("].txt");
    static const QString forbidden = QStringLiteral("\"*/:<=>?\\|");
    for (const QChar c : forbidden)
        name.remove(c);
    return name.trimmed();
}

QString LogTextSaveName(const QString& fileName, int style)
{
    // Any suffix counts, so "pond.v2" stays as it is, while "pond" gets the style's extension.
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + (style == LogStyleSpreadsheet ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}

namespace {

bool WriteLogLines(QIODevice& file, const QStringList& lines)
{
    QStringEncoder ansi("windows-1252");
    // Line ends are written out because the devices are opened without text mode; with it, Windows
    // would turn each "\n" into a second "\r\n".
    for (const QString& line : lines)
        if (file.write(ansi.encode(line + QStringLiteral("\r\n"))) < 0)
            return false;
    return true;
}

} // namespace

bool SaveLogText(const QString& path, const QStringList& lines)
{
    // The whole text is built in memory first, so a failure while encoding never reaches the file
    // at path. An empty message from the replacement means success.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && WriteLogLines(buffer, lines) &&
           ReplaceFileContents(path, bytes).isEmpty();
}

bool SaveNewLogText(const QString& path, const QStringList& lines)
{
    QFile file(path);
    // NewOnly fails when the file exists, so an earlier one is kept, and the removal below can
    // only hit the file created here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The flush brings a write error, such as a full disk, to light while the file can still be
    // removed.
    if (WriteLogLines(file, lines) && file.flush())
        return true;
    file.remove(); // nothing torn is left in its place
    return false;
}
