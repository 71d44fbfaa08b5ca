#include "platform/sheet/SheetDocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <optional>
#include <zip.h>

namespace {

constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

struct TZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

// The entries of an open archive, each inflated in pieces and never beyond the bound: the size an
// entry declares is believed only to refuse it early, never to size a buffer. The first entry
// found too large is kept as the error.
class TArchiveReader {
public:
    TArchiveReader(zip_t* zip, qint64 maxBytes) : zip(zip), maxBytes(maxBytes) {}

    // The entry's bytes; nothing when it is missing, cannot be read or is too large.
    std::optional<QByteArray> Entry(const QString& name)
    {
        zip_stat_t stat;
        if (zip_stat(zip, name.toUtf8().constData(), 0, &stat) != 0)
            return std::nullopt;
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
            return TooLarge(name);
        zip_file_t* file = zip_fopen(zip, name.toUtf8().constData(), 0);
        if (!file)
            return std::nullopt;
        constexpr qint64 Piece = 1 << 16;
        QByteArray bytes;
        zip_int64_t read = 0;
        do {
            const qint64 at = bytes.size();
            bytes.resize(at + Piece);
            read = zip_fread(file, bytes.data() + at, zip_uint64_t(Piece));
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

QString AttributeNamed(const QXmlStreamAttributes& attributes, QStringView name)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value().toString();
    return {};
}

// The archive path of the first worksheet, from the workbook and its relations.
QString FirstSheetPath(TArchiveReader& archive)
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    const std::optional<QByteArray> workbook = archive.Entry(QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> relations = archive.Entry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !relations)
        return fallback;
    QString id;
    for (QXmlStreamReader xml(*workbook); !xml.atEnd() && id.isEmpty();) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            id = AttributeNamed(xml.attributes(), u"id");
    }
    for (QXmlStreamReader xml(*relations); !xml.atEnd() && !id.isEmpty();) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship") &&
            AttributeNamed(xml.attributes(), u"Id") == id) {
            const QString target = AttributeNamed(xml.attributes(), u"Target");
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return fallback;
}

// The texts of the shared string table, each the run texts of one item joined.
QStringList SharedStrings(TArchiveReader& archive)
{
    QStringList strings;
    const std::optional<QByteArray> bytes = archive.Entry(QStringLiteral("xl/sharedStrings.xml"));
    if (!bytes)
        return strings;
    QXmlStreamReader xml(*bytes);
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << QString();
        else if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
            ++phonetic;
        else if (xml.isEndElement() && xml.name() == QLatin1String("rPh"))
            --phonetic;
        else if (xml.isStartElement() && xml.name() == QLatin1String("t") && phonetic == 0 && !strings.isEmpty())
            strings.last() += xml.readElementText();
    }
    return strings;
}

// The cell of a worksheet's <c> element, its type attribute t, value v and inline text.
TSheetCell CellOf(const QString& type, const QString& value, const QString& inlineText, const QStringList& strings)
{
    if (type == QLatin1String("s")) {
        const int index = value.toInt();
        return TSheetCell::TextOf(index >= 0 && index < strings.size() ? strings[index] : QString());
    }
    if (type == QLatin1String("inlineStr"))
        return TSheetCell::TextOf(inlineText);
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return TSheetCell::TextOf(value);
    if (type == QLatin1String("b"))
        return TSheetCell::BooleanOf(value.trimmed() == QLatin1String("1"));
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? TSheetCell::PlainNumberOf(number) : TSheetCell{};
}

} // namespace

bool ParseCellReference(const QString& reference, int& row, int& column)
{
    static const QRegularExpression pattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([0-9]{1,7})$"));
    const QRegularExpressionMatch match = pattern.match(reference.trimmed());
    if (!match.hasMatch())
        return false;
    int c = 0;
    for (const QChar letter : match.captured(1).toUpper())
        c = c * 26 + (letter.unicode() - 'A' + 1);
    const int r = match.captured(2).toInt();
    if (r < 1 || r > MaxRows || c > MaxColumns)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

QString TSheetDocument::Load(const QString& path, qint64 maxEntryBytes)
{
    int code = 0;
    TZip zip(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return text;
    }
    TArchiveReader archive(zip.get(), maxEntryBytes);
    const QString sheetPath = FirstSheetPath(archive);
    const std::optional<QByteArray> sheet = archive.Entry(sheetPath);
    const QStringList strings = sheet ? SharedStrings(archive) : QStringList();
    if (!archive.Error().isEmpty())
        return QStringLiteral("%1: %2").arg(path, archive.Error());
    if (!sheet)
        return QStringLiteral("No worksheet in %1").arg(path);

    std::map<std::pair<int, int>, TSheetCell> read;
    QXmlStreamReader xml(*sheet);
    int row = -1;
    int column = -1;
    QString type, value, inlineText;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("row")) {
                const QString number = AttributeNamed(xml.attributes(), u"r");
                row = number.isEmpty() ? row + 1 : number.toInt() - 1;
                column = -1;
            } else if (xml.name() == QLatin1String("c")) {
                int r = row;
                if (!ParseCellReference(AttributeNamed(xml.attributes(), u"r"), r, column))
                    ++column;
                row = r;
                type = AttributeNamed(xml.attributes(), u"t");
                value.clear();
                inlineText.clear();
            } else if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (xml.name() == QLatin1String("t")) {
                inlineText += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c") && row >= 0 && column >= 0) {
            const TSheetCell cell = CellOf(type, value, inlineText, strings);
            if (cell.Kind != TSheetCell::Empty)
                read[{row, column}] = cell;
        }
    }
    if (xml.hasError())
        return QStringLiteral("%1: %2").arg(path, xml.errorString());
    cells = std::move(read);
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
    std::map<int, TSheetRow> rows;
    for (const auto& [at, cell] : cells) {
        TSheetRow& cellsOfRow = rows[at.first];
        if (cellsOfRow.size() <= size_t(at.second))
            cellsOfRow.resize(size_t(at.second) + 1);
        cellsOfRow[size_t(at.second)] = cell;
    }
    for (const auto& [row, height] : rowHeights)
        rows.try_emplace(row);
    for (const auto& [row, cellsOfRow] : rows) {
        if (const auto height = rowHeights.find(row); height != rowHeights.end())
            book.SetRowHeight(row, height->second);
        book.WriteRow(row, cellsOfRow);
    }
    return book.Commit();
}

TSheetCell& TSheetDocument::Cell(int row, int column)
{
    return cells[{row, column}];
}

TSheetCell TSheetDocument::CellAt(int row, int column) const
{
    const auto found = cells.find({row, column});
    return found == cells.end() ? TSheetCell{} : found->second;
}

void TSheetDocument::SetColumnWidth(int column, double width)
{
    columnWidths[column] = width;
}

void TSheetDocument::SetRowHeight(int row, double height)
{
    rowHeights[row] = height;
}
