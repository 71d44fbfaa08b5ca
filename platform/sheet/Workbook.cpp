#include "platform/sheet/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <xlsxwriter.h>

namespace {

// The spreadsheet program's own short date and date-time formats, shown in the user's locale.
constexpr std::uint8_t BuiltInShortDate = 14;
constexpr std::uint8_t BuiltInDateTime = 22;

QString NumberFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
}

} // namespace

TSheetCell TSheetCell::NumberOf(double value, int decimals)
{
    return {Number, QString::number(value, 'f', decimals).toDouble(), decimals, {}};
}

struct TWorkbookWriter::TImpl {
    ~TImpl() { Discard(); }

    lxw_format* NumberFormatOf(int decimals)
    {
        auto found = numberFormats.find(decimals);
        if (found != numberFormats.end())
            return found->second;
        lxw_format* format = workbook_add_format(book);
        format_set_num_format(format, NumberFormat(decimals).toUtf8().constData());
        numberFormats.emplace(decimals, format);
        return format;
    }

    void Keep(lxw_error error)
    {
        if (error != LXW_NO_ERROR && firstError.isEmpty())
            firstError = QString::fromUtf8(lxw_strerror(error));
    }

    void Discard()
    {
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
    lxw_format* dateFormat = nullptr;
    lxw_format* dateTimeFormat = nullptr;
    std::map<int, lxw_format*> numberFormats;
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
    part.setAutoRemove(false);
    if (!part.open())
        return part.errorString();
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
    impl->dateFormat = workbook_add_format(impl->book);
    format_set_num_format_index(impl->dateFormat, BuiltInShortDate);
    impl->dateTimeFormat = workbook_add_format(impl->book);
    format_set_num_format_index(impl->dateTimeFormat, BuiltInDateTime);
    impl->numberFormats.clear();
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
        const auto c = lxw_col_t(column);
        switch (cell.Kind) {
        case TSheetCell::Empty:
            break;
        case TSheetCell::Date:
            impl->Keep(worksheet_write_number(impl->sheet, lxw_row_t(row), c, cell.Value, impl->dateFormat));
            break;
        case TSheetCell::DateTime:
            impl->Keep(worksheet_write_number(impl->sheet, lxw_row_t(row), c, cell.Value, impl->dateTimeFormat));
            break;
        case TSheetCell::Number:
            impl->Keep(worksheet_write_number(impl->sheet, lxw_row_t(row), c, cell.Value,
                                              impl->NumberFormatOf(cell.Decimals)));
            break;
        case TSheetCell::Text:
            impl->Keep(worksheet_write_string(impl->sheet, lxw_row_t(row), c, cell.Content.toUtf8().constData(),
                                              nullptr));
            break;
        }
    }
}

QString TWorkbookWriter::Commit()
{
    if (!impl->book)
        return impl->firstError.isEmpty() ? QStringLiteral("No workbook open") : impl->firstError;
    const lxw_error closed = workbook_close(impl->book);
    impl->book = nullptr;
    impl->sheet = nullptr;
    impl->Keep(closed);
    if (impl->firstError.isEmpty() &&
        std::rename(QFile::encodeName(impl->partPath).constData(), QFile::encodeName(impl->target).constData()) != 0)
        impl->firstError = QString::fromLocal8Bit(std::strerror(errno));
    QString error = impl->firstError;
    if (error.isEmpty())
        impl->partPath.clear();
    impl->Discard();
    return error;
}
