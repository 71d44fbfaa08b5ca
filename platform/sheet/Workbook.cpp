/*
 * Builds an .xlsx workbook with libxlsxwriter under a temporary name and renames it over the
 * target once it is complete. Open makes the temporary file and the book, WriteRow turns cells
 * into library calls with formats shared through a cache, and Commit closes the book and renames
 * the file. A library error does not stop the writing: the first one is remembered and makes
 * Commit leave the target alone. The book pointer and the temporary path record what is still to
 * be cleaned up, which Discard does on reopening, on failure and on destruction.
 */
#include "platform/sheet/Workbook.h"

#include "platform/ReplacementMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <xlsxwriter.h>

namespace {

// The spreadsheet program's own short date and date-time formats, shown in the user's locale.
constexpr std::uint8_t BuiltInShortDate = 14;
constexpr std::uint8_t BuiltInDateTime = 22;

QString NumberFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
}

std::uint8_t BorderStyle(int weight)
{
    // Weights outside 1 to 4 mean no border, so 0 sets "none" explicitly where -1 leaves the
    // format untouched.
    switch (weight) {
    case 1: return LXW_BORDER_HAIR;
    case 2: return LXW_BORDER_THIN;
    case 3: return LXW_BORDER_MEDIUM;
    case 4: return LXW_BORDER_THICK;
    default: return LXW_BORDER_NONE;
    }
}

} // namespace

TSheetCell TSheetCell::NumberOf(double value, int decimals)
{
    // Printing and parsing back rounds the stored value itself, not just its display: 2.71828 with
    // 2 decimals is kept as 2.72.
    return {Number, QString::number(value, 'f', decimals).toDouble(), decimals, {}};
}

struct TWorkbookWriter::TImpl {
    ~TImpl() { Discard(); }

    // The format of a cell's kind, decimals and look; null for a plain cell. Formats are made once
    // per combination.
    lxw_format* FormatOf(const TSheetCell& cell)
    {
        // Decimals count for numbers alone: a text cell's 0 becomes -1 here, so it does not cost
        // the cell a format.
        const int shown = cell.Kind == TSheetCell::Number ? cell.Decimals : -1;
        const bool dated = cell.Kind == TSheetCell::Date || cell.Kind == TSheetCell::DateTime;
        if (!dated && shown < 0 && cell.FontColor < 0 && cell.Border < 0 && !cell.Centred)
            return nullptr;
        // The kind is part of the key because a date and a date-time of the same look need
        // different number formats.
        const std::tuple key{int(cell.Kind), shown, cell.FontColor, cell.Border, cell.Centred};
        auto found = formats.find(key);
        if (found != formats.end())
            return found->second;
        lxw_format* format = workbook_add_format(book);
        if (cell.Kind == TSheetCell::Date)
            format_set_num_format_index(format, BuiltInShortDate);
        else if (cell.Kind == TSheetCell::DateTime)
            format_set_num_format_index(format, BuiltInDateTime);
        else if (shown >= 0)
            format_set_num_format(format, NumberFormat(shown).toUtf8().constData());
        if (cell.FontColor >= 0)
            format_set_font_color(format, lxw_color_t(cell.FontColor));
        if (cell.Border >= 0)
            format_set_border(format, BorderStyle(cell.Border));
        if (cell.Centred)
            format_set_align(format, LXW_ALIGN_CENTER);
        formats.emplace(key, format);
        return format;
    }

    void Keep(lxw_error error)
    {
        if (error != LXW_NO_ERROR && firstError.isEmpty())
            firstError = QString::fromUtf8(lxw_strerror(error));
    }

    void Discard()
    {
        // Closing frees the book but also writes its file, so the removal has to come after it.
        if (book) {
            workbook_close(book);
            book = nullptr;
        }
        if (!partPath.isEmpty())
            QFile::remove(partPath);
        partPath.clear();
    }

    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::map<std::tuple<int, int, int, int, bool>, lxw_format*> formats;
    QString target;
    QString partPath;
    QString firstError;
};

TWorkbookWriter::TWorkbookWriter() : impl(std::make_unique<TImpl>()) {}

TWorkbookWriter::~TWorkbookWriter() = default;

QString TWorkbookWriter::Open(const QString& path)
{
    impl->Discard();
    impl->firstError.clear();
    impl->target = path;
    const QFileInfo info(path);
    // A unique name in the target's folder, so the final rename stays on one file system.
    QTemporaryFile part(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    // Removal becomes Discard's work, since the file must outlive this object until Commit renames
    // it.
    part.setAutoRemove(false);
    if (!part.open())
        return part.errorString();
    // Not the temporary file's owner-only rights: the workbook is shared like any other export.
    ::fchmod(part.handle(), ReplacementFileMode(path));
    impl->partPath = part.fileName();
    part.close();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go straight to disk, so long series need little memory
    impl->book = workbook_new_opt(QFile::encodeName(impl->partPath).constData(), &options);
    impl->sheet = impl->book ? workbook_add_worksheet(impl->book, nullptr) : nullptr;
    if (!impl->sheet) {
        impl->Discard();
        return QStringLiteral("Memory error");
    }
    // The formats belonged to the previous book and went with it; a cached pointer must not reach
    // the new one.
    impl->formats.clear();
    return {};
}

void TWorkbookWriter::WriteRow(int row, const TSheetRow& cells)
{
    if (!impl->sheet) {
        impl->Keep(LXW_ERROR_NULL_PARAMETER_IGNORED);
        return;
    }
    for (size_t column = 0; column < cells.size(); ++column) {
        const TSheetCell& cell = cells[column];
        const auto r = lxw_row_t(row);
        const auto c = lxw_col_t(column);
        lxw_format* format = impl->FormatOf(cell);
        switch (cell.Kind) {
        case TSheetCell::Empty:
            // An empty cell is written for its look, such as a border; without one it is skipped.
            if (format)
                impl->Keep(worksheet_write_blank(impl->sheet, r, c, format));
            break;
        case TSheetCell::Date:
        case TSheetCell::DateTime:
        case TSheetCell::Number:
            // Dates go in as bare day numbers; the format from FormatOf is what shows them as
            // dates.
            impl->Keep(worksheet_write_number(impl->sheet, r, c, cell.Value, format));
            break;
        case TSheetCell::Text:
            impl->Keep(worksheet_write_string(impl->sheet, r, c, cell.Content.toUtf8().constData(), format));
            break;
        case TSheetCell::Boolean:
            impl->Keep(worksheet_write_boolean(impl->sheet, r, c, cell.Value != 0, format));
            break;
        }
    }
}

void TWorkbookWriter::SetColumnWidth(int column, double width)
{
    if (impl->sheet)
        impl->Keep(worksheet_set_column(impl->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr));
}

void TWorkbookWriter::SetRowHeight(int row, double height)
{
    if (impl->sheet)
        impl->Keep(worksheet_set_row(impl->sheet, lxw_row_t(row), height, nullptr));
}

QString TWorkbookWriter::Commit()
{
    if (!impl->book)
        return impl->firstError.isEmpty() ? QStringLiteral("No workbook open") : impl->firstError;
    // The close writes the file and frees the book even when it fails, so both pointers are
    // dropped before its result is looked at.
    const lxw_error closed = workbook_close(impl->book);
    impl->book = nullptr;
    impl->sheet = nullptr;
    impl->Keep(closed);
    // An error kept from a row or from the close skips the rename, so an older target file
    // remains.
    if (impl->firstError.isEmpty() &&
        std::rename(QFile::encodeName(impl->partPath).constData(), QFile::encodeName(impl->target).constData()) != 0)
        impl->firstError = QString::fromLocal8Bit(std::strerror(errno));
    QString error = impl->firstError;
    // After the rename the temporary name is gone and Discard has nothing to remove; on an error
    // the path stays set and the file is deleted.
    if (error.isEmpty())
        impl->partPath.clear();
    impl->Discard();
    return error;
}
