/*
 * Loads the first worksheet of a zipped XML workbook into an ordered map of cells and writes that
 * map out again through TWorkbookWriter. Load finds the sheet by way of the workbook's relations,
 * reads the shared strings and then the sheet itself, holding them to bounds on unpacked size,
 * number of cells and size of texts. Row and column are packed into one key, so walking the map
 * yields the cells row by row, as Save needs them. Load and Save return an error text, empty on
 * success, and Load replaces the current cells only after the whole sheet has been read.
 */
#include "platform/sheet/SheetDocument.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <zip.h>

namespace {

// The last cell within these limits is XFD1048576. MaxColumns is also the factor in CellKey, so
// changing it changes each key.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

struct TZipCloser {
    // Discarding closes the archive without writing anything back to it.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

// The entries of an open archive, each inflated in pieces and never beyond the bound: the size an
// entry declares is believed only to refuse it early, never to size a buffer. The first entry
// found too large is kept as the error.
class TArchiveReader {
public:
    // The archive is borrowed: the caller keeps it open for as long as the reader is in use.
    TArchiveReader(zip_t* zip, qint64 maxBytes) : zip(zip), maxBytes(maxBytes) {}

    // The entry's bytes; nothing when it is missing, cannot be read or is too large.
    std::optional<QByteArray> Entry(const QString& name)
    {
        zip_stat_t stat;
        if (zip_stat(zip, name.toUtf8().constData(), 0, &stat) != 0)
            return std::nullopt;
        // The declared size may be absent or wrong, so the loop below checks the bound again on
        // the bytes that really come out.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
            return TooLarge(name);
        zip_file_t* file = zip_fopen(zip, name.toUtf8().constData(), 0);
        if (!file)
            return std::nullopt;
        constexpr qint64 Piece = 1 << 16;
        QByteArray bytes;
        zip_int64_t read = 0;
        // Each turn adds 64 KB of room, reads into it and cuts the array back to what arrived. The
        // loop stops at the end, on a failure or once the bound is passed, so the array never
        // grows beyond maxBytes by more than one piece.
        do {
            const qint64 at = bytes.size();
            bytes.resize(at + Piece);
            read = zip_fread(file, bytes.data() + at, zip_uint64_t(Piece));
            // A failed read returns -1, which must not shorten the bytes already there.
            bytes.resize(at + std::max<zip_int64_t>(read, 0));
        } while (read > 0 && bytes.size() <= maxBytes);
        zip_fclose(file);
        if (bytes.size() > maxBytes)
            return TooLarge(name);
        if (read < 0)
            return std::nullopt;
        return bytes;
    }

    const QString& Error() const { return error; }

private:
    // Entry returns nothing for a missing entry and for one that is too large; Error tells the two
    // apart. The message counts in units of 1048576 bytes, so a bound of 104857600 is shown as 100
    // MB.
    std::optional<QByteArray> TooLarge(const QString& name)
    {
        if (error.isEmpty())
            error =
                QStringLiteral("%1 unpacks to more than %2 MB").arg(name).arg(double(maxBytes) / (1 << 20));
        return std::nullopt;
    }

    zip_t* zip;
    qint64 maxBytes;
    QString error;
};

// Reads a part's XML through a device: the reader then decodes it a piece at a time, where given
// the bytes at once it would hold the whole part decoded, twice its size, beside them.
class TPartXml {
public:
    explicit TPartXml(const QByteArray& bytes)
    {
        buffer.setData(bytes); // shared, not copied
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    QXmlStreamReader& Reader() { return reader; }

private:
    // Declared before the reader, so that it is destroyed after the reader that points to it.
    QBuffer buffer;
    QXmlStreamReader reader;
};

// The attribute's value, valid while attributes lives; empty when it is missing.
QStringView AttributeNamed(const QXmlStreamAttributes& attributes, QStringView name)
{
    // name() leaves out the namespace prefix, so "id" also finds the attribute written as r:id.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}

// The archive path of the first worksheet, from the workbook and its relations.
QString FirstSheetPath(TArchiveReader& archive)
{
    // Used when the workbook or its relations cannot be read, or when they do not lead to a sheet.
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> workbook = archive.Entry(QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> relations = archive.Entry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !relations)
        return fallback;
    QString id;
    // Stops at the first sheet element that has an id; the order in the workbook decides, not the
    // names of the archive's entries.
    for (QXmlStreamReader xml(*workbook); !xml.atEnd() && id.isEmpty();) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            id = AttributeNamed(xml.attributes(), u"id").toString();
    }
    for (QXmlStreamReader xml(*relations); !xml.atEnd() && !id.isEmpty();) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
            AttributeNamed(xml.attributes(), u"Id") == id) {
            const QString target = AttributeNamed(xml.attributes(), u"Target").toString();
            // A target is relative to the folder xl unless it starts with a slash:
            // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml", while
            // "/xl/worksheets/sheet2.xml" only loses its slash, since archive entries have none in
            // front.
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

// What texts take in memory: two bytes a character.
qint64 TextBytes(const QString& text)
{
    return qint64(text.size()) * qint64(sizeof(QChar));
}

QString TextBytesError(const QString& part, qint64 maxBytes)
{
    return QStringLiteral("%1 holds more than %2 MB of texts").arg(part).arg(double(maxBytes) / (1 << 20));
}

// The texts of the shared string table, each the run texts of one item joined, and what they
// take (textBytes); an error when it holds more than maxCount texts or more than maxBytes.
QString ReadSharedStrings(TArchiveReader& archive, qsizetype maxCount, qint64 maxBytes, QStringList& strings,
                          qint64& textBytes)
{
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    const std::optional<QByteArray> bytes = archive.Entry(part);
    // A workbook without shared texts has no such part, which is no error. A part refused as too
    // large ends here as well, and Load learns of it from the archive's Error.
    if (!bytes)
        return {};
    TPartXml partXml(*bytes);
    QXmlStreamReader& xml = partXml.Reader();
    // Counts the open rPh elements. Their t elements hold the reading of a text, which must not be
    // mixed into the text itself.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            if (strings.size() >= maxCount)
                return QStringLiteral("%1 holds more than %2 texts").arg(part).arg(maxCount);
            // Each item gets an entry even when it holds no text, because cells refer to the table
            // by position.
            strings << QString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("rPh")) {
            ++phonetic;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("rPh")) {
            --phonetic;
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t") && phonetic == 0 &&
                   !strings.isEmpty()) {
            const QString run = xml.readElementText();
            textBytes += TextBytes(run);
            // Checked before the run is joined on, so the table's texts never exceed the bound.
            // Two runs "Net " and "price" of one item end up as "Net price".
            if (textBytes > maxBytes)
                return TextBytesError(part, maxBytes);
            strings.last() += run;
        }
    }
    return {};
}

// The cell of a worksheet's <c> element, its type attribute t, value v and inline text.
TSheetCell CellOf(const QString& type, const QString& value, const QString& inlineText, const QStringList& strings)
{
    if (type == QLatin1String("s")) {
        const int index = value.toInt();
        // The value is a position in the string table; one outside the table gives an empty text
        // and does not fail the load.
        return TSheetCell::TextOf(index >= 0 && index < strings.size() ? strings[index] : QString());
    }
    if (type == QLatin1String("inlineStr"))
        return TSheetCell::TextOf(inlineText);
    // The text result of a formula (str) and an error such as #N/A (e) both stand in the value
    // itself and are kept as text.
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return TSheetCell::TextOf(value);
    if (type == QLatin1String("b"))
        return TSheetCell::BooleanOf(value.trimmed() == QLatin1String("1"));
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? TSheetCell::PlainNumberOf(number) : TSheetCell{};
}

} // namespace

// Turns "$AB$3" into row 2 and column 27, both counted from 0: A is 1, then 1 * 26 + 2 = 28, less
// one. On failure row and column keep their values, which Load relies on.
bool ParseCellReference(QStringView reference, int& row, int& column)
{
    // By hand rather than by pattern: a worksheet's every cell comes through here.
    const QStringView text = reference.trimmed();
    qsizetype at = 0;
    const auto skipDollar = [&] {
        if (at < text.size() && text[at] == u'$')
            ++at;
    };
    skipDollar();
    int c = 0;
    const qsizetype lettersFrom = at;
    // Up to four letters are taken, one more than allowed, so that a fourth is noticed and refused
    // below while c stays small.
    for (; at < text.size() && at - lettersFrom < 4; ++at) {
        char16_t letter = text[at].unicode();
        if (letter >= u'a' && letter <= u'z')
            letter -= u'a' - u'A';
        if (letter < u'A' || letter > u'Z')
            break;
        c = c * 26 + (letter - u'A' + 1);
    }
    const qsizetype letters = at - lettersFrom;
    skipDollar();
    const qsizetype digits = text.size() - at;
    // With seven digits at most, r cannot exceed 9999999 and does not overflow before the range is
    // checked.
    if (letters < 1 || letters > 3 || digits < 1 || digits > 7)
        return false;
    int r = 0;
    for (; at < text.size(); ++at) {
        const char16_t digit = text[at].unicode();
        if (digit < u'0' || digit > u'9')
            return false;
        r = r * 10 + (digit - u'0');
    }
    if (r < 1 || r > MaxRows || c > MaxColumns)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

qint64 TSheetDocument::CellKey(int row, int column)
{
    // Row 2, column 3 gives 2 * 16384 + 3 = 32771, which RowOfKey and ColumnOfKey split again. The
    // row is widened first because the last rows exceed 32 bits. The column must stay below
    // MaxColumns: 16384 in row 0 would be the key of row 1, column 0.
    return qint64(row) * MaxColumns + column;
}

int TSheetDocument::RowOfKey(qint64 key)
{
    return int(key / MaxColumns);
}

int TSheetDocument::ColumnOfKey(qint64 key)
{
    return int(key % MaxColumns);
}

QString TSheetDocument::Load(const QString& path, qint64 maxEntryBytes)
{
    int code = 0;
    TZip zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!zip) {
        // At this point libzip has given only a code; its text is copied into a QString before the
        // error object is released.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return text;
    }
    TArchiveReader archive(zip.get(), maxEntryBytes);
    const QString sheetPath = FirstSheetPath(archive);
    // The string table's bytes are let go before the worksheet's are unpacked.
    QStringList strings;
    // One running sum for the string table and the cells' own texts, held against maxTextBytes in
    // both places.
    qint64 textBytes = 0;
    const QString stringsError = ReadSharedStrings(archive, maxCells, maxTextBytes, strings, textBytes);
    // Also covers a workbook or relations part that was too large: FirstSheetPath then went on
    // with its fallback without reporting it.
    if (!archive.Error().isEmpty())
        return QStringLiteral("%1: %2").arg(path, archive.Error());
    if (!stringsError.isEmpty())
        return QStringLiteral("%1: %2").arg(path, stringsError);
    const std::optional<QByteArray> sheet = archive.Entry(sheetPath);
    if (!archive.Error().isEmpty())
        return QStringLiteral("%1: %2").arg(path, archive.Error());
    if (!sheet)
        return QStringLiteral("No worksheet in %1").arg(path);

    // Cells are gathered apart from the document, so a return on an error below leaves the
    // document as it was.
    TCells read;
    TPartXml partXml(*sheet);
    QXmlStreamReader& xml = partXml.Reader();
    int row = -1;
    int column = -1;
    QString type, value, inlineText;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("row")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView number = AttributeNamed(attributes, u"r");
                // Row numbers in the file count from 1. A row without one follows the previous
                // row, and the first becomes 0 because row starts at -1.
                row = number.isEmpty() ? row + 1 : number.toInt() - 1;
                column = -1;
            } else if (xml.name() == QLatin1String("c")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // A cell without a usable reference stays in the current row and moves one column
                // on: after B2 it becomes C2, and at the start of a row it gets column 0.
                int r = row;
                if (!ParseCellReference(AttributeNamed(attributes, u"r"), r, column))
                    ++column;
                row = r;
                type = AttributeNamed(attributes, u"t").toString();
                value.clear();
                inlineText.clear();
            } else if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (xml.name() == QLatin1String("t")) {
                // Inline text may be split into several runs, which are joined here.
                inlineText += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c") && row >= 0 && column >= 0) {
            // Only at the end tag are the value and inline text complete, as both come from child
            // elements.
            TSheetCell cell = CellOf(type, value, inlineText, strings);
            if (cell.Kind == TSheetCell::Empty)
                continue;
            // A shared text was counted in the table; the cell holds a share of it.
            if (cell.Kind == TSheetCell::Text && type != QLatin1String("s")) {
                textBytes += TextBytes(cell.Content);
                if (textBytes > maxTextBytes)
                    return QStringLiteral("%1: %2").arg(path, TextBytesError(sheetPath, maxTextBytes));
            }
            const qint64 key = CellKey(row, column);
            // Cells mostly come in order: the end is tried first.
            const auto place =
                read.empty() || std::prev(read.end())->first < key ? read.end() : read.lower_bound(key);
            // When a cell occurs twice the later one wins, and it does not count again towards
            // maxCells.
            if (place != read.end() && place->first == key) {
                place->second = std::move(cell);
                continue;
            }
            if (qsizetype(read.size()) >= maxCells)
                return QStringLiteral("%1: %2 holds more than %3 cells").arg(path, sheetPath).arg(maxCells);
            read.emplace_hint(place, key, std::move(cell));
        }
    }
    // The loop also ends on malformed XML, so this test must come before the cells are taken over.
    if (xml.hasError())
        return QStringLiteral("%1: %2").arg(path, xml.errorString());
    cells = std::move(read);
    // Widths and heights are not read from the file, so those set for the former content are
    // dropped.
    columnWidths.clear();
    rowHeights.clear();
    return {};
}

QString TSheetDocument::Save(const QString& path) const
{
    TWorkbookWriter book;
    if (QString error = book.Open(path); !error.isEmpty())
        return error;
    for (const auto& [column, width] : columnWidths)
        book.SetColumnWidth(column, width);
    // The rows with cells and those with only a height, in ascending order.
    auto cell = cells.cbegin();
    auto withHeight = rowHeights.cbegin();
    while (cell != cells.cend() || withHeight != rowHeights.cend()) {
        // Takes the lower of the two next rows. With cells in rows 0 and 5 and heights for rows 3
        // and 5, rows 0, 3 and 5 are written once each: row 3 without cells, row 5 with both.
        const int row = withHeight == rowHeights.cend() ||
                                (cell != cells.cend() && RowOfKey(cell->first) < withHeight->first)
                            ? RowOfKey(cell->first)
                            : withHeight->first;
        if (withHeight != rowHeights.cend() && withHeight->first == row)
            book.SetRowHeight(row, (withHeight++)->second);
        TSheetRow cellsOfRow;
        for (; cell != cells.cend() && RowOfKey(cell->first) == row; ++cell) {
            const auto column = size_t(ColumnOfKey(cell->first));
            // Columns without a cell are filled with empty ones: cells in columns 0 and 3 give a
            // row of four.
            if (cellsOfRow.size() <= column)
                cellsOfRow.resize(column + 1);
            cellsOfRow[column] = cell->second;
        }
        book.WriteRow(row, cellsOfRow);
    }
    return book.Commit();
}

// Returns the cell for changing and creates an empty one when there is none, which counts towards
// maxCells. Once that many exist the result is null for a new place, while existing cells are
// still found.
TSheetCell* TSheetDocument::Cell(int row, int column)
{
    const qint64 key = CellKey(row, column);
    const auto place = cells.lower_bound(key);
    if (place != cells.end() && place->first == key)
        return &place->second;
    if (qsizetype(cells.size()) >= maxCells)
        return nullptr;
    return &cells.emplace_hint(place, key, TSheetCell{})->second;
}

// Looks without creating: a place without a cell gives an empty one and leaves the map as it is.
TSheetCell TSheetDocument::CellAt(int row, int column) const
{
    const auto found = cells.find(CellKey(row, column));
    return found != cells.end() ? found->second : TSheetCell{};
}

void TSheetDocument::SetColumnWidth(int column, double width)
{
    columnWidths[column] = width;
}

void TSheetDocument::SetRowHeight(int row, double height)
{
    // A height alone is enough for Save to write the row, even when it has no cells.
    rowHeights[row] = height;
}
