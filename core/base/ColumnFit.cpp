/*
 * Measures a text's length in QString's UTF-16 units against a column width; one function returns
 * an empty string or the refusal message, the other throws that same message as an exception.
 */
#include "core/base/ColumnFit.h"

#include "core/base/LangTexts.h"

#include <stdexcept>

namespace {

constexpr int DoesNotFitColumnText = 9450;

} // namespace

QString ColumnFitRefusal(const QString& column, const QString& text, int width)
{
    if (text.size() <= width)
        return {};
    return LangText3(DoesNotFitColumnText, column, QString::number(width), QString::number(text.size()));
}

void RequireColumnFit(const QString& column, const QString& text, int width)
{
    if (const QString refusal = ColumnFitRefusal(column, text, width); !refusal.isEmpty())
        throw std::invalid_argument(refusal.toStdString());
}
